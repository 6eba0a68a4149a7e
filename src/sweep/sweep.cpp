// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep/sweep.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sweep {

// Indices 1..maxFreqIndex are ordered by ascending frequency for this model. The stable sort keeps
// index order where two indices share a frequency.
std::vector<int> DefaultFrequencyIndices(protocol::TMeterModel model) {
    std::vector<int> indices;
    for (int i = 1; i <= protocol::ModelInfo(model).maxFreqIndex; ++i) indices.push_back(i);
    std::stable_sort(indices.begin(), indices.end(), [model](int a, int b) {
        return protocol::TableFrequencyHz(a, model) < protocol::TableFrequencyHz(b, model);
    });
    return indices;
}

// Report interval for the rate code: 1 gives 2 s, 3 gives 0.5 s, and any other code 1 s.
double ReportSeconds(std::uint8_t rate) {
    return rate == 1 ? 2.0 : rate == 3 ? 0.5 : 1.0;
}

// Allows the readings plus four more reports, but never less than `least`. For example, 5 readings
// at rate 3 give (5+4)·0.5 = 4.5 s.
double PointTimeoutSeconds(double least, int readings, std::uint8_t rate) {
    return std::max(least, (readings + 4) * ReportSeconds(rate));
}

// Derived values are set only where the phase allows. Reactance is unresolved within
// kPhaseResolutionDeg of 0°, and resistance within that of 90° or 180°. For example, rs 100 and xs
// -100 at 1 kHz give Z ≈ 141.4, θ = -45°, Rp 200, Xp -200, about 1.59 µF, and D = Q = 1.
TSweepPoint PointFrom(double rs, double xs, int frequencyHz) {
    TSweepPoint p;
    p.frequencyHz = frequencyHz;
    p.Rs = rs;
    p.Xs = xs;
    p.esr = rs;
    p.Z = std::hypot(rs, xs);
    p.thetaDeg = std::atan2(xs, rs) * 180.0 / std::numbers::pi;
    const double angle = std::abs(p.thetaDeg);
    p.reactanceResolved = xs != 0 && !(angle < kPhaseResolutionDeg);
    p.resistanceResolved = rs != 0 && !(std::abs(180.0 - angle) < kPhaseResolutionDeg) &&
                           !(std::abs(90.0 - angle) < kPhaseResolutionDeg);
    const double z2 = rs * rs + xs * xs;
    if (p.resistanceResolved) p.Rp = z2 / rs;
    if (p.reactanceResolved) {
        p.Xp = z2 / xs;
        const double omega = 2 * std::numbers::pi * frequencyHz;
        if (xs > 0)
            p.henry = xs / omega;
        else
            p.farad = -1 / (omega * xs);
    }
    if (p.reactanceResolved && p.resistanceResolved) {
        p.D = rs / std::abs(xs);
        p.Q = std::abs(xs) / rs;
    }
    return p;
}

// An empty index list falls back to the model's default list, and `readings` is raised to at least
// 1. If the list is still empty, the sweep is done at once and never sends a command or a restore.
TSweep::TSweep(TSweepPlan plan, const protocol::TMeterSettings& before)
    : plan_(std::move(plan)), before_(before) {
    if (plan_.frequencyIndices.empty())
        plan_.frequencyIndices = DefaultFrequencyIndices(plan_.model);
    plan_.readings = std::max(plan_.readings, 1);
    if (plan_.frequencyIndices.empty()) {
        done_ = true;
        commandDue_ = false;
    }
}

// Starts from the settings in effect before the sweep so untouched fields stay as they were, then
// fixes frequency, level and circuit with auto off.
protocol::TMeterSettings TSweep::SettingsFor(int frequencyIndex) const {
    protocol::TMeterSettings s = before_;
    s.FreqAuto() = 0;
    s.FreqIndex() = static_cast<std::uint8_t>(frequencyIndex);
    s.LevelAuto() = 0;
    s.LevelIndex() = static_cast<std::uint8_t>(plan_.levelIndex);
    s.CircuitAuto() = 0;
    s.Series() = plan_.series ? 1 : 0;
    s.Hold() = 0;  // a held reading would stand for every frequency
    return s;
}

// Each point begins here with one settings change, and Feed and Tick collect readings until
// FinishPoint asks for the next change. After the last point, or after Stop, one more call returns
// the saved settings and ends the sweep.
std::optional<protocol::TMeterSettings> TSweep::TakeCommand(double now) {
    if (restoreDue_) {
        restoreDue_ = false;
        done_ = true;
        return before_;
    }
    // The point's timer starts when its settings are handed out, and readings from the previous
    // point are dropped.
    if (!commandDue_ || done_) return std::nullopt;
    commandDue_ = false;
    pointStart_ = now;
    firstDropped_ = false;
    readings_.clear();
    return SettingsFor(plan_.frequencyIndices[static_cast<std::size_t>(current_)]);
}

void TSweep::Feed(const protocol::TMeterSettings& reported, const protocol::TMeterState& state,
                  double now) {
    // Frames are ignored while a command or the restore waits to be taken.
    if (done_ || commandDue_ || restoreDue_) return;
    const int index = plan_.frequencyIndices[static_cast<std::size_t>(current_)];
    // A frame from before the change still shows the old frequency or level.
    if (reported.FreqAuto() != 0 || reported.FreqIndex() != index ||
        reported.LevelIndex() != plan_.levelIndex) {
        Tick(now);
        return;
    }
    // The first matching frame is discarded; only the frames after it are collected.
    if (!firstDropped_) {  // measured while the meter was still switching
        firstDropped_ = true;
        Tick(now);
        return;
    }
    // The reactance is negated when the reported phase is negative.
    readings_.push_back({state.Rs, state.PhaseDeg < 0 ? -state.Xs : state.Xs});
    // The point settles when the range of the last `readings` magnitudes is within spread times
    // their mean, or within floorOhms. With readings 3, spread 0.01 and magnitudes 99, 100, 101,
    // the range 2 exceeds 1, so it settles only if floorOhms is at least 2.
    if (static_cast<int>(readings_.size()) >= plan_.readings) {
        const auto last = readings_.end() - plan_.readings;
        double lo = INFINITY, hi = -INFINITY, sum = 0;
        for (auto r = last; r != readings_.end(); ++r) {
            const double z = std::hypot(r->rs, r->xs);
            lo = std::min(lo, z);
            hi = std::max(hi, z);
            sum += z;
        }
        const double mean = sum / plan_.readings;
        if (hi - lo <= plan_.spread * std::abs(mean) || hi - lo <= plan_.floorOhms) {
            // Only the readings that settled are kept for averaging.
            readings_.erase(readings_.begin(), last);
            FinishPoint(true);
            return;
        }
    }
    Tick(now);
}

void TSweep::Tick(double now) {
    if (done_ || commandDue_ || restoreDue_) return;
    // Nothing happens until timeoutSeconds have passed since TakeCommand. Then the point ends
    // unsettled with whatever was gathered.
    if (now - pointStart_ < plan_.timeoutSeconds) return;
    // Keep what was seen: the last readings, however far apart.
    if (static_cast<int>(readings_.size()) > plan_.readings)
        readings_.erase(readings_.begin(), readings_.end() - plan_.readings);
    FinishPoint(false);
}

void TSweep::FinishPoint(bool settled) {
    const int index = plan_.frequencyIndices[static_cast<std::size_t>(current_)];
    TSweepPoint p;
    // R and X are averaged separately before deriving the point, and spread is the magnitude range
    // relative to the averaged |Z|. A point with no readings carries only its frequency.
    if (!readings_.empty()) {
        double rs = 0, xs = 0, lo = INFINITY, hi = -INFINITY;
        for (const TReading& r : readings_) {
            rs += r.rs;
            xs += r.xs;
            const double z = std::hypot(r.rs, r.xs);
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
        const double n = static_cast<double>(readings_.size());
        p = PointFrom(rs / n, xs / n, protocol::TableFrequencyHz(index, plan_.model));
        p.spread = p.Z != 0 ? (hi - lo) / p.Z : 0;
    } else {
        p.frequencyHz = protocol::TableFrequencyHz(index, plan_.model);
    }
    p.frequencyIndex = index;
    p.readingsUsed = static_cast<int>(readings_.size());
    p.settled = settled;
    points_.push_back(p);
    readings_.clear();
    // After the last point the restore is only scheduled; done_ becomes true when TakeCommand
    // hands out the saved settings.
    if (++current_ < PointCount())
        commandDue_ = true;
    else
        restoreDue_ = true;
}

// Stop skips the remaining points but still restores the saved settings through TakeCommand. Once
// done_ is set, it does nothing.
void TSweep::Stop() {
    if (done_) return;
    commandDue_ = false;
    restoreDue_ = true;
}

}  // namespace sweep
