// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace sweep {
namespace {

using protocol::TMeterModel;
using protocol::TMeterSettings;
using protocol::TMeterState;

// The list rises by frequency, not by index. Going by the Ks15's offered texts, index 5 is 100
// kHz, after index 13 (90 kHz) and before 14 (150 kHz).
TEST(SweepFrequencies, EveryFrequencyOfTheModelInRisingOrder) {
    EXPECT_EQ(DefaultFrequencyIndices(TMeterModel::Ks15),
              (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 5, 14}));
    // The КС16's index 6 is 250 kHz, above its 100 kHz.
    EXPECT_EQ(DefaultFrequencyIndices(TMeterModel::Ks16), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

struct PartCase {
    const char* name;
    double rs;
    // xs is signed: negative for a capacitive reactance, positive for an inductive one.
    double xs;  // signed
    int hz;
    std::optional<double> henry;
    std::optional<double> farad;
    std::optional<double> d;
};

class SweepPointFigures : public ::testing::TestWithParam<PartCase> {};

TEST_P(SweepPointFigures, FollowFromSeriesResistanceAndReactance) {
    const PartCase& c = GetParam();
    const TSweepPoint p = PointFrom(c.rs, c.xs, c.hz);
    EXPECT_DOUBLE_EQ(p.Z, std::hypot(c.rs, c.xs));
    EXPECT_DOUBLE_EQ(p.esr, c.rs);
    // The sign of xs chooses farads or henries, and zero reactance gives neither.
    EXPECT_EQ(p.henry.has_value(), c.henry.has_value());
    EXPECT_EQ(p.farad.has_value(), c.farad.has_value());
    if (c.henry) {
        EXPECT_NEAR(*p.henry, *c.henry, *c.henry * 1e-9);
    }
    if (c.farad) {
        EXPECT_NEAR(*p.farad, *c.farad, *c.farad * 1e-9);
    }
    EXPECT_EQ(p.D.has_value(), c.d.has_value());
    if (c.d) {
        // D = rs/|xs|, e.g. 0.5 / 159.15 ≈ 0.00314 for the capacitor.
        EXPECT_NEAR(*p.D, *c.d, 1e-12);
    }
    // The phase angle takes its sign from the reactance.
    EXPECT_EQ(p.thetaDeg < 0, c.xs < 0);
}

const double kOneMicrofaradAt1k = -1 / (2 * std::numbers::pi * 1000 * 1e-6);
// 10 mH at 10 kHz gives 2π·10000·0.01 ≈ 628.3 Ω.
const double kTenMillihenryAt10k = 2 * std::numbers::pi * 10000 * 0.01;

INSTANTIATE_TEST_SUITE_P(
    Parts, SweepPointFigures,
    ::testing::Values(PartCase{"Capacitor", 0.5, kOneMicrofaradAt1k, 1000, std::nullopt, 1e-6,
                               0.5 / -kOneMicrofaradAt1k},
                      PartCase{"Inductor", 2, kTenMillihenryAt10k, 10000, 0.01, std::nullopt,
                               2 / kTenMillihenryAt10k},
                      // No reactance: neither L nor C, and no D (it would be infinite).
                      PartCase{"PureResistor", 100, 0, 1000, std::nullopt, std::nullopt,
                               std::nullopt}),
    [](const ::testing::TestParamInfo<PartCase>& info) { return std::string(info.param.name); });

// Figures that rest on a part of the impedance the meter does not resolve (a
// phase within the read-out's last digit, 0.0001°, of 0° or ±90°) are left
// out instead of shown as 28 F or D = 1.8e7.
struct ResolutionCase {
    const char* name;
    double rs;
    double xs;
    // lc: L or C and Xp present; rp: Rp present; ratios: D and Q present.
    bool lc;  // L or C, and Xp
    bool rp;
    bool ratios;  // D and Q
};

class SweepPointResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(SweepPointResolution, LeavesOutWhatTheMeterDoesNotResolve) {
    const ResolutionCase& c = GetParam();
    const TSweepPoint p = PointFrom(c.rs, c.xs, 1000);
    EXPECT_EQ(p.henry.has_value() || p.farad.has_value(), c.lc);
    EXPECT_EQ(p.Xp.has_value(), c.lc);
    EXPECT_EQ(p.reactanceResolved, c.lc);
    EXPECT_EQ(p.Rp.has_value(), c.rp);
    EXPECT_EQ(p.resistanceResolved, c.rp);
    EXPECT_EQ(p.D.has_value(), c.ratios);
    EXPECT_EQ(p.Q.has_value(), c.ratios);
    EXPECT_DOUBLE_EQ(p.Z, std::hypot(c.rs, c.xs)) << "what was measured stays";
}

// ReactanceAt returns the reactance that gives the stated phase angle in degrees for resistance
// rs.
double ReactanceAt(double rs, double degrees) {
    return rs * std::tan(degrees * std::numbers::pi / 180);
}

// For 1000 Ω with −5.7e-6 Ω, 1/(2π·1000·5.7e-6) ≈ 27.9 F, the 28 F of the header comment. Phases
// of 0.9e-4° and 1.1e-4° fall just below and just above the last digit. A 1e-9 Ω capacitor sits
// within that digit of −90°, so C stays but Rp, D and Q go.
INSTANTIATE_TEST_SUITE_P(
    Parts, SweepPointResolution,
    ::testing::Values(
        ResolutionCase{"ResistorReadAs28Farad", 1000, -5.7e-6, false, true, false},
        ResolutionCase{"ResistorWithStrayInductance", 1000, 1e-6, false, true, false},
        ResolutionCase{"JustBelowTheLastDigit", 1000, ReactanceAt(1000, 0.9e-4), false, true,
                       false},
        ResolutionCase{"AtTheLastDigit", 1000, ReactanceAt(1000, 1.1e-4), true, true, true},
        ResolutionCase{"LosslessCapacitor", 1e-9, kOneMicrofaradAt1k, true, false, false},
        ResolutionCase{"LossyCapacitor", 0.5, kOneMicrofaradAt1k, true, true, true}),
    [](const ::testing::TestParamInfo<ResolutionCase>& info) {
        return std::string(info.param.name);
    });

// A meter as the sweep sees it: frames that report a frequency index and level.
struct Meter {
    TMeterSettings reported;
    double now = 0;

    void Report(TSweep& s, int freqIndex, double rs, double xs, int level = 1) {
        reported.FreqAuto() = 0;
        reported.FreqIndex() = static_cast<std::uint8_t>(freqIndex);
        reported.LevelIndex() = static_cast<std::uint8_t>(level);
        TMeterState st;
        st.Rs = rs;
        // The state carries the reactance as a magnitude; its sign travels only in PhaseDeg, from
        // atan2.
        st.Xs = std::abs(xs);
        st.PhaseDeg = std::atan2(xs, rs) * 180 / std::numbers::pi;
        now += 0.1;
        s.Feed(reported, st, now);
    }
};

TSweepPlan TwoPoints() {
    TSweepPlan plan;
    plan.frequencyIndices = {3, 4};  // 1 kHz, 10 kHz
    // Three agreeing readings are needed for a point to settle.
    plan.readings = 3;
    return plan;
}

TEST(Sweep, DropsOldAndFirstReadingsThenSettlesOnAgreeingOnes) {
    TMeterSettings before;
    before.FreqIndex() = 5;
    before.Series() = 0;
    TSweep s(TwoPoints(), before);
    Meter m;
    const auto first = s.TakeCommand(m.now);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->FreqIndex(), 3);
    // The first command switches to index 3 and sets Series to 1, where the settings before had 0.
    EXPECT_EQ(first->Series(), 1);
    EXPECT_FALSE(s.TakeCommand(m.now)) << "one command a point";

    m.Report(s, 5, 999, 0);    // still the old frequency: ignored
    m.Report(s, 3, 50, -100);  // the first after the change: dropped
    m.Report(s, 3, 10, -160);  // then drifting ...
    m.Report(s, 3, 10, -159);
    m.Report(s, 3, 10, -159.2);
    ASSERT_TRUE(s.Points().empty()) << "the drifting reading spreads the first three";
    // The last three readings, −159, −159.2 and −159.1, agree, so the point settles with 3
    // readings.
    m.Report(s, 3, 10, -159.1);
    ASSERT_EQ(s.Points().size(), 1u);
    const TSweepPoint& p = s.Points()[0];
    EXPECT_TRUE(p.settled);
    EXPECT_EQ(p.readingsUsed, 3);
    EXPECT_EQ(p.frequencyHz, 1000);
    EXPECT_NEAR(p.Xs, -159.1, 1e-9);
    EXPECT_TRUE(p.farad);

    const auto second = s.TakeCommand(m.now);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->FreqIndex(), 4);
    // Of four frames, the first is dropped and the other three agree, giving the second point.
    for (int i = 0; i < 4; ++i) m.Report(s, 4, 10, -15.9);
    ASSERT_EQ(s.Points().size(), 2u);
    // The sweep is not done until the restoring command has been taken.
    EXPECT_FALSE(s.Done());
    const auto restore = s.TakeCommand(m.now);
    ASSERT_TRUE(restore);
    EXPECT_EQ(*restore, before) << "the meter is put back as it was";
    EXPECT_TRUE(s.Done());
    EXPECT_FALSE(s.TakeCommand(m.now));
}

TEST(Sweep, ReleasesHoldWhileSweepingAndPutsItBackAtTheEnd) {
    TMeterSettings before;
    before.Hold() = 1;
    TSweep s(TwoPoints(), before);
    Meter m;
    const auto first = s.TakeCommand(m.now);
    ASSERT_TRUE(first);
    // Hold is cleared in the first command and set again in the restoring one.
    EXPECT_EQ(first->Hold(), 0) << "a held reading would be taken at every frequency";
    s.Stop();
    const auto restore = s.TakeCommand(m.now);
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->Hold(), 1);
}

TEST(Sweep, APointThatNeverSettlesIsKeptAsUnsettledAndTheSweepGoesOn) {
    TSweep s(TwoPoints(), TMeterSettings{});
    Meter m;
    ASSERT_TRUE(s.TakeCommand(m.now));
    // Readings alternating between −100 and −200 never agree; twenty frames bring the clock to 2
    // s.
    for (int i = 0; i < 20; ++i) m.Report(s, 3, 10, i % 2 ? -100 : -200);  // 2 s of noise
    EXPECT_TRUE(s.Points().empty());
    // Ten seconds later the point times out and is kept unsettled with its last 3 readings and a
    // spread above 0.3. The sweep then moves to index 4.
    s.Tick(m.now + 10);
    ASSERT_EQ(s.Points().size(), 1u);
    EXPECT_FALSE(s.Points()[0].settled);
    EXPECT_EQ(s.Points()[0].readingsUsed, 3);
    EXPECT_GT(s.Points()[0].spread, 0.3);
    const auto next = s.TakeCommand(m.now + 10);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->FreqIndex(), 4);
}

TEST(Sweep, AFrequencyNeverReportedTimesOutWithNoReadings) {
    TSweep s(TwoPoints(), TMeterSettings{});
    Meter m;
    ASSERT_TRUE(s.TakeCommand(0));
    // A frame at the old index 5 is not counted, so the timeout at 10.5 s leaves a point with no
    // readings.
    m.Report(s, 5, 10, -10);
    s.Tick(10.5);
    ASSERT_EQ(s.Points().size(), 1u);
    EXPECT_EQ(s.Points()[0].readingsUsed, 0);
    EXPECT_FALSE(s.Points()[0].settled);
}

TEST(Sweep, StopKeepsThePointsAndRestoresTheMeter) {
    TMeterSettings before;
    before.FreqIndex() = 7;
    TSweep s(TwoPoints(), before);
    Meter m;
    ASSERT_TRUE(s.TakeCommand(m.now));
    for (int i = 0; i < 4; ++i) m.Report(s, 3, 10, -159);
    ASSERT_EQ(s.Points().size(), 1u);
    s.Stop();  // before the second point's command went out
    const auto restore = s.TakeCommand(m.now);
    ASSERT_TRUE(restore);
    EXPECT_EQ(*restore, before);
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(s.Points().size(), 1u);
    m.Report(s, 4, 10, -15);  // frames after the end change nothing
    EXPECT_EQ(s.Points().size(), 1u);
}

// At the slowest report interval the dropped reading and three agreeing ones
// take 8 s; the time-out leaves room for them beyond the 10 s floor.
TEST(SweepTimeout, LeavesRoomForTheReadingsAtTheReportInterval) {
    // The third argument selects a report interval, given in the trailing comments. At 0.5 s the
    // 10 s floor is enough. At 2 s the four readings take 8 s and the result is 14. Twenty
    // readings at 1 s give 24.
    EXPECT_EQ(PointTimeoutSeconds(10, 3, 3), 10);   // 0.5 s
    EXPECT_EQ(PointTimeoutSeconds(10, 3, 1), 14);   // 2 s
    EXPECT_EQ(PointTimeoutSeconds(10, 20, 2), 24);  // 1 s, many readings
}

}  // namespace
}  // namespace sweep
