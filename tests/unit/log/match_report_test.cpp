// SPDX-License-Identifier: GPL-3.0-or-later
#include "log/match_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logcore {
namespace {

// A function-local static, so every test shares one default lexicon set, which is the source of
// the Russian texts expected below.
const i18n::TLexicons& Russian() {
    static const i18n::TLexicons lexicons;
    return lexicons;
}

const display::TSeparators kComma{",", "\u00A0"};

struct ValueCase {
    const char* name;
    double value;
    int code;
    bool primary;
    const char* text;
};

// Traced: code 3 with primary gives mH with five significant digits (0.00948714 → "9,4871 мГн"),
// 0.0022 F becomes a grouped "2 200 мкФ", secondary code 2 prints a plain number and 4 adds "°".
// Code 0 keeps the raw digits, "0,00948714".
class ShownValue : public ::testing::TestWithParam<ValueCase> {};

// The value as the grid shows a reading of its parameter, unit included.
TEST_P(ShownValue, AsTheGridShowsIt) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(ShownValueText(c.value, c.code, c.primary, {Russian(), kComma}), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, ShownValue,
    ::testing::Values(ValueCase{"Inductance", 0.00948714, 3, true, "9,4871 мГн"},
                      ValueCase{"Capacitance", 1.0001e-7, 2, true, "100,01 нФ"},
                      ValueCase{"NegativeCapacitance", -4.7e-9, 2, true, "-4,7000 нФ"},
                      ValueCase{"LargeCapacitance", 0.0022, 2, true, "2\u00A0200 мкФ"},
                      ValueCase{"Resistance", 1001.2, 1, true, "1,0012 кОм"},
                      ValueCase{"SmallResistance", 0.5, 1, true, "0,5000 Ом"},
                      ValueCase{"Impedance", 141.42, 4, true, "141,42 Ом"},
                      ValueCase{"Q", 0.71631, 2, false, "0,71631"},
                      ValueCase{"D", 12.5, 3, false, "12,5"},
                      ValueCase{"Phase", -45.123, 4, false, "-45,123°"},
                      ValueCase{"SecondaryResistance", 0.31, 1, false, "0,3100 Ом"},
                      ValueCase{"UnknownParameter", 0.00948714, 0, true, "0,00948714"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Matched sets read as the grid: units and the window's decimal mark, no
// bare SI numbers; the command line keeps the journal's form.
TEST(MatchSetsText, ShowsValuesWithTheirUnits) {
    // Two parts of rows 1 and 2 with primary and secondary values; both row infos carry codes 3
    // and 2, so the lines take mH and a plain Q-style number.
    const std::vector<TMatchPart> parts{{1, 0.00948714, 0.71631}, {2, 0.00949, 0.7201}};
    const std::vector<TMatchRowInfo> info{{1, "", 3, 2}, {2, "", 3, 2}};
    // A result with one matched set holding rows 1 and 2 and an empty second member.
    const TMatchResult result{{{1, 2}}, {}};
    const std::string shown = MatchSetsText(result, parts, info, Russian(), kComma);
    // The mean (0.00948714 + 0.00949)/2 = 0.00948857 is shown as "9,4886 мГн".
    EXPECT_NE(shown.find("(среднее 9,4886 мГн)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("строка 1, позиция 1: 9,4871 мГн; 0,71631\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("0.00948714"), std::string::npos) << shown;
    // Without separators the text keeps raw SI numbers with a dot, as in the journal.
    const std::string journal = MatchSetsText(result, parts, info, Russian());
    EXPECT_NE(journal.find(": 0.00948714; 0.71631\n"), std::string::npos) << journal;
}

TEST(MatchSetsText, AMeanOfMixedParametersIsANumberAlone) {
    const std::vector<TMatchPart> parts{{1, 100, std::nullopt}, {2, 100.5, std::nullopt}};
    // The two rows carry different primary codes, 1 and 4, so the set has no common unit.
    const std::vector<TMatchRowInfo> info{{1, "", 1, 0}, {2, "", 4, 0}};
    // The mean (100 + 100.5)/2 = 100.25 is printed bare, while each row line keeps its own unit:
    // 100.5 with code 4 reads "100,50 Ом".
    const std::string shown = MatchSetsText({{{1, 2}}, {}}, parts, info, Russian(), kComma);
    EXPECT_NE(shown.find("(среднее 100,25)"), std::string::npos) << shown;
    EXPECT_NE(shown.find(": 100,50 Ом\n"), std::string::npos) << shown;
}

}  // namespace
}  // namespace logcore
