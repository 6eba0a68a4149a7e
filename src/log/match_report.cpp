// SPDX-License-Identifier: GPL-3.0-or-later
#include "log/match_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "log/journal.h"

namespace logcore {
namespace {

// Binary search over the row numbers, so `parts` must be in ascending row order; it returns the
// first part whose row is not below `row`.
const TMatchPart& PartOfRow(const std::vector<TMatchPart>& parts, long row) {
    return *std::lower_bound(parts.begin(), parts.end(), row,
                             [](const TMatchPart& p, long r) { return p.row < r; });
}

// Six significant digits in general form, then the first '.' becomes the window's decimal mark:
// 0.71631 with "," gives "0,71631", and 1234567 gives "1,23457e+06".
std::string Plain(double value, const std::string& decimal) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    std::string text(buf, r.ptr);
    if (const std::size_t point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, decimal);
    return text;
}

}  // namespace

std::string ShownValueText(double value, int code, bool primary, const display::TTextContext& ctx) {
    using namespace i18n;
    // NaN and infinities show the lexicon's not-defined text, with no unit.
    if (!std::isfinite(value)) return ctx.lexicons.Dstat.GetItem(stat::NotDefined);
    const display::TSeparators& sep = ctx.separators;
    // The sign is kept apart and the magnitude `x` is formatted, so the range and SI helpers only
    // ever see non-negative values.
    const std::string sign = value < 0 ? "-" : "";
    const double x = std::fabs(value);
    const std::string& ohm = display::OhmSymbol(ctx.lexicons);
    const std::string& farad = ctx.lexicons.Dlang3.GetItem(unit::Farad);
    if (primary) {
        switch (code) {
            case 1:
            case 4:
                return sign + display::FormatRange(x, ctx) + ohm;
            case 2:
            case 5:
            case 6:
                // Capacitances of 1 mF or more are scaled to microfarads and written as a plain
                // number with the micro prefix (0.0022 F gives 2200 µF); smaller ones take an SI
                // prefix.
                if (x >= 0.001)
                    return sign + display::FormatNumber(x * 1e6, 7, 0, sep) + " " +
                           display::MicroPrefix(ctx.lexicons) + farad;
                return sign + display::FormatSiValue(x, false, 0, ctx) + farad;
            case 3:
                return sign + display::FormatSiValue(x, true, 0, ctx) +
                       ctx.lexicons.Dlang3.GetItem(unit::Henry);
            default:
                break;
        }
    } else {
        switch (code) {
            case 1:
                return sign + display::FormatRange(x, ctx) + ohm;
            case 4:
                // A secondary of code 4 is the phase: the plain number with a degree sign and no
                // space.
                return Plain(value, sep.decimal) + "°";
            default:
                break;
        }
    }
    // Codes not handled above (Q, D, 0 or unknown) fall through to the bare number.
    return Plain(value, sep.decimal);
}

std::string MatchSetsText(const TMatchResult& result, const std::vector<TMatchPart>& parts,
                          const std::vector<TMatchRowInfo>& info, const i18n::TLexicons& lexicons,
                          const std::optional<display::TSeparators>& shown) {
    using namespace i18n::bintext;
    // A value of a row's primary (or secondary), by that row's parameter.
    const auto text = [&](double v, int code, bool primary) {
        // Without window separators the value is written in the journal's own number form, with no
        // unit.
        if (!shown) return JournalNumber(v);
        return ShownValueText(v, code, primary, display::TTextContext{lexicons, *shown});
    };
    const auto& d = lexicons.Dbins;
    auto rowLine = [&](long row) {
        const TMatchPart& p = PartOfRow(parts, row);
        // `info` is indexed from zero while rows count from one, so row 1 reads info[0].
        const TMatchRowInfo& i = info[static_cast<std::size_t>(row - 1)];
        std::string line = "  " + d.GetItem(Row) + " " + std::to_string(row) + ", " +
                           d.GetItem(Position) + " " + std::to_string(i.position);
        if (!i.name.empty()) line += ", " + i.name;
        // A part whose primary value is not finite shows the not-defined text instead of a number.
        line += ": " + (std::isfinite(p.value) ? text(p.value, i.primaryCode, true)
                                               : lexicons.Dstat.GetItem(i18n::stat::NotDefined));
        if (p.value2) line += "; " + text(*p.value2, i.secondaryCode, false);
        return line + "\n";
    };
    std::string out;
    for (std::size_t s = 0; s < result.sets.size(); ++s) {
        double sum = 0;
        // The mean is of the set's parameter when its rows share one.
        int code = info[static_cast<std::size_t>(result.sets[s].front() - 1)].primaryCode;
        for (long row : result.sets[s]) {
            sum += PartOfRow(parts, row).value;
            if (info[static_cast<std::size_t>(row - 1)].primaryCode != code) code = 0;
        }
        out += d.GetItem(Set) + " " + std::to_string(s + 1) + " (" + d.GetItem(Mean) + " " +
               text(sum / static_cast<double>(result.sets[s].size()), code, true) + "):\n";
        for (long row : result.sets[s]) out += rowLine(row);
    }
    // The left-over count is written even when it is zero, followed by one line per left-over row.
    out += d.GetItem(LeftOver) + ": " + std::to_string(result.left.size()) + "\n";
    for (long row : result.left) out += rowLine(row);
    return out;
}

}  // namespace logcore
