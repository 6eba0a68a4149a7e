// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display/format.h"
#include "i18n/lexicon.h"
#include "log/matching.h"

// Matched sets as text for a person (lexicon Dbins): each set with its mean
// and parts, then the parts left over.
namespace logcore {

// What a journal row shows beside its values.
struct TMatchRowInfo {
    long position = 0;
    std::string name;
    // The parameters shown, by their codes in the settings record: primary
    // 1 R, 2 C, 3 L, 4 Z (5, 6 C); secondary 1 R, 2 Q, 3 D, 4 phase. 0: not known.
    int primaryCode = 0;
    int secondaryCode = 0;
};

// A value as the log grid shows a reading of that parameter, unit included:
// "9,4871 мГн", "1,0012 кОм", "-45,123°". Q, D and a parameter not known are
// the number alone with six significant digits (the meter's own ratio text
// keeps too few for matching: 0.71631 would read 0,7200).
std::string ShownValueText(double value, int code, bool primary, const display::TTextContext& ctx);

// `parts` in ascending row order (rows that could not be read may be
// missing); `info` indexed by row - 1. Values are written as the grid shows
// them with `shown` separators (the window's), else in the journal's own form.
std::string MatchSetsText(const TMatchResult& result, const std::vector<TMatchPart>& parts,
                          const std::vector<TMatchRowInfo>& info, const i18n::TLexicons& lexicons,
                          const std::optional<display::TSeparators>& shown = {});

}  // namespace logcore
