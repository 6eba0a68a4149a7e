// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep/sweep_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sweep {
namespace {

// Room beyond the outermost value, as a share of the ticks' span.
constexpr double kMargin = 0.04;

// Only the first '.' is replaced, which is enough because to_chars writes at most one.
std::string WithDecimal(std::string text, const std::string& decimal) {
    if (const std::size_t point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, decimal);
    return text;
}

std::string Fixed(double value, int decimals, const std::string& decimal) {
    // The fixed form of a very large double can run to over 300 digits, so the buffer is this
    // large.
    char buf[400];
    // The value is rounded to `decimals` places: 12.3456 with 2 decimals gives "12.35" before the
    // mark is swapped.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc{}) return {};
    return WithDecimal(std::string(buf, r.ptr), decimal);
}

}  // namespace

std::string TableNumber(double value, const std::string& decimal) {
    if (!std::isfinite(value)) return {};
    char buf[64];
    // The general format with precision 5 drops trailing zeros and uses exponent form only when
    // the decimal exponent is below -4 or at least 5, so 15960 stays "15960" while 123456 becomes
    // "1.2346e+05".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 5);
    if (r.ec != std::errc{}) return {};
    return WithDecimal(std::string(buf, r.ptr), decimal);
}

TTableRow TableRow(const TSweepPoint& p, const TTableTexts& t) {
    TTableRow row;
    // The frequency and the settled cell are filled even for a point that took no reading.
    row[0] = std::to_string(p.frequencyHz);
    row[10] = p.settled ? t.yes : t.no;
    if (p.readingsUsed == 0) return row;  // nothing was seen at that frequency
    auto number = [&t](const std::optional<double>& v) {
        return v ? TableNumber(*v, t.decimal) : std::string();
    };
    row[1] = TableNumber(p.Z, t.decimal);
    row[2] = Fixed(p.thetaDeg, 2, t.decimal);
    row[3] = TableNumber(p.Rs, t.decimal);
    row[4] = TableNumber(p.Xs, t.decimal);
    // D and Q are ratios of resistance and reactance, so they need both to be resolved, whereas L
    // and C need only the reactance.
    const bool ratios = p.reactanceResolved && p.resistanceResolved;
    row[5] = p.reactanceResolved ? number(p.henry) : t.unresolved;
    row[6] = p.reactanceResolved ? number(p.farad) : t.unresolved;
    row[7] = ratios ? number(p.D) : t.unresolved;
    row[8] = ratios ? number(p.Q) : t.unresolved;
    row[9] = Fixed(p.spread * 100, 3, t.decimal);
    return row;
}

std::string SweepName(std::string_view entry, std::string_view reading, std::string_view time) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto trimmed = [&blank](std::string_view s) {
        while (!s.empty() && blank(s.front())) s.remove_prefix(1);
        while (!s.empty() && blank(s.back())) s.remove_suffix(1);
        return s;
    };
    entry = trimmed(entry);
    if (!entry.empty()) return std::string(entry);
    std::string name;
    for (const char c : trimmed(reading))
        if (!blank(c) || name.empty() || name.back() != ' ') name += blank(c) ? ' ' : c;
    // The comma goes in only when there is both a reading and a time.
    if (!name.empty() && !time.empty()) name += ", ";
    return name + std::string(time);
}

TLinearAxis LinearAxis(double low, double high) {
    TLinearAxis axis;
    // A reversed range, NaN or an infinite value falls back to ticks over 0 to 1.
    if (!(low <= high) || !std::isfinite(low) || !std::isfinite(high)) {
        axis.ticks = logcore::ValueTicks(0, 1, 5, /*prefixes=*/false);
        axis.low = axis.ticks.Tick(0);
        axis.high = axis.ticks.Last();
        return axis;
    }
    axis.ticks = logcore::ValueTicks(low, high, 5, /*prefixes=*/false);
    const logcore::TAxisTicks& t = axis.ticks;
    // Ticks count in units of 10^exponent, so the values are divided the same way before they are
    // compared with the ticks.
    const double scale = std::pow(10.0, t.exponent);
    const double margin = (t.Last() - t.Tick(0)) * kMargin;
    // The range goes past the outer tick only when a value lies beyond it or within the margin of
    // it: with ticks from 0 to 10 the margin is 0.4, and a low of 0.2 gives -0.2.
    axis.low = std::min(t.Tick(0), low / scale - margin);
    axis.high = std::max(t.Last(), high / scale + margin);
    return axis;
}

std::pair<double, double> DecadeRange(double low, double high) {
    // A low value of zero or below has no logarithm; such input, like reversed or infinite input,
    // gets the decade from 1 to 10.
    if (!(low > 0) || !(high >= low) || !std::isfinite(high)) return {1, 10};
    double bottom = std::pow(10.0, std::floor(std::log10(low)));
    double top = std::pow(10.0, std::ceil(std::log10(high)));
    // A value on a decade's edge would sit on the border.
    if (low / bottom < 1.05) bottom /= 10;
    if (top / high < 1.05) top *= 10;
    return {bottom, top};
}

}  // namespace sweep
