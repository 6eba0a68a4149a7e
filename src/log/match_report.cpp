// SPDX-License-Identifier: GPL-3.0-or-later
#include "log/match_report.h"

#include <algorithm>
#include <cmath>

#include "log/journal.h"

namespace logcore {
namespace {

const TMatchPart& PartOfRow(const std::vector<TMatchPart>& parts, long row) {
    return *std::lower_bound(parts.begin(), parts.end(), row,
                             [](const TMatchPart& p, long r) { return p.row < r; });
}

}  // namespace

std::string MatchSetsText(const TMatchResult& result, const std::vector<TMatchPart>& parts,
                          const std::vector<TMatchRowInfo>& info, const i18n::TLexicons& lexicons,
                          const std::function<std::string(double)>& number) {
    using namespace i18n::bintext;
    const auto text = [&number](double v) { return number ? number(v) : JournalNumber(v); };
    const auto& d = lexicons.Dbins;
    auto rowLine = [&](long row) {
        const TMatchPart& p = PartOfRow(parts, row);
        const TMatchRowInfo& i = info[static_cast<std::size_t>(row - 1)];
        std::string line = "  " + d.GetItem(Row) + " " + std::to_string(row) + ", " +
                           d.GetItem(Position) + " " + std::to_string(i.position);
        if (!i.name.empty()) line += ", " + i.name;
        line += ": " + (std::isfinite(p.value) ? text(p.value)
                                               : lexicons.Dstat.GetItem(i18n::stat::NotDefined));
        if (p.value2) line += "; " + text(*p.value2);
        return line + "\n";
    };
    std::string out;
    for (std::size_t s = 0; s < result.sets.size(); ++s) {
        double sum = 0;
        for (long row : result.sets[s]) sum += PartOfRow(parts, row).value;
        out += d.GetItem(Set) + " " + std::to_string(s + 1) + " (" + d.GetItem(Mean) + " " +
               text(sum / static_cast<double>(result.sets[s].size())) + "):\n";
        for (long row : result.sets[s]) out += rowLine(row);
    }
    out += d.GetItem(LeftOver) + ": " + std::to_string(result.left.size()) + "\n";
    for (long row : result.left) out += rowLine(row);
    return out;
}

}  // namespace logcore
