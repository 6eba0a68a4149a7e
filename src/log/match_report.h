// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "i18n/lexicon.h"
#include "log/matching.h"

// Matched sets as text for a person (lexicon Dbins): each set with its mean
// and parts, then the parts left over.
namespace logcore {

// What a journal row shows beside its values.
struct TMatchRowInfo {
    long position = 0;
    std::string name;
};

// `parts` in ascending row order (rows that could not be read may be
// missing); `info` indexed by row - 1. Values are written by `number`, the
// journal's own form unless given.
std::string MatchSetsText(const TMatchResult& result, const std::vector<TMatchPart>& parts,
                          const std::vector<TMatchRowInfo>& info, const i18n::TLexicons& lexicons,
                          const std::function<std::string(double)>& number = {});

}  // namespace logcore
