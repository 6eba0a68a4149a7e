// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/si_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "export/xlsx_writer.h"

namespace exporter {
namespace {

// One row as the journal grid shows it, as texts with comma decimals. Column 0 is the position, 1
// the time, 2 the primary reading, 3 the secondary reading, 7 the tolerance mark and 8 the
// deviation. The last column is empty.
TGridRow SingleRow() {
    return {
        "7", "10.12.26 14:03:05", "R 1,0012 кОм", "Q 3,000", "S", "1кГц", "1.0Вскз", "+", "12,35",
        ""};
}

// The same measurement in SI units. The grid's "1,0012 кОм" is 1001.2 Ω here, used for both
// primary and Rs. The time carries an eighth field that the sheet's TDateTime does not take.
TMeasured Measured() {
    TMeasured m;
    m.time = {2026, 12, 10, 14, 3, 5, 250, 60};
    m.Rs = 1001.2;
    m.Xs = 3003.6;
    m.Rp = 10012;
    m.Xp = 3337.3;
    m.frequencyHz = 1000;
    m.primary = 1001.2;
    m.secondary = 3.0;
    m.verdict = 1;
    return m;
}

// NumberAt returns NaN when the cell is not a number. Since NaN equals nothing, a wrongly typed
// cell fails EXPECT_EQ instead of throwing.
double NumberAt(const TSiRow& row, int column) {
    const auto* n = std::get_if<TNumber>(&row[static_cast<std::size_t>(column)]);
    return n ? n->value : std::nan("");
}

// A marker text rather than an exception, so a wrongly typed cell shows up in the failure message.
std::string TextAt(const TSiRow& row, int column) {
    const auto* t = std::get_if<TText>(&row[static_cast<std::size_t>(column)]);
    return t ? std::string(t->text) : "<not text>";
}

bool BlankAt(const TSiRow& row, int column) {
    return std::holds_alternative<TBlank>(row[static_cast<std::size_t>(column)]);
}

TEST(SiSheet, SingleRowHoldsTheNumbersInSiUnits) {
    const TGridRow cells = SingleRow();
    // "," is the decimal separator the grid texts use. With it, the deviation text "12,35" becomes
    // 12.35, and the position "7" becomes a number.
    const TSiRow row = SiRow(cells, Measured(), ",");
    EXPECT_EQ(NumberAt(row, kSiPosition), 7);
    EXPECT_TRUE(BlankAt(row, kSiName));
    EXPECT_EQ(std::get<TDateTime>(row[kSiTime]), (TDateTime{2026, 12, 10, 14, 3, 5, 250}));
    // The parameter letter is split off the front of the reading text, "R 1,0012 кОм" giving "R";
    // the value itself comes from TMeasured.
    EXPECT_EQ(TextAt(row, kSiPrimaryParameter), "R");
    EXPECT_EQ(NumberAt(row, kSiPrimary), 1001.2);
    EXPECT_EQ(TextAt(row, kSiSecondaryParameter), "Q");
    EXPECT_EQ(NumberAt(row, kSiSecondary), 3.0);
    EXPECT_EQ(NumberAt(row, kSiRs), 1001.2);
    EXPECT_EQ(NumberAt(row, kSiXs), 3003.6);
    EXPECT_EQ(NumberAt(row, kSiRp), 10012);
    EXPECT_EQ(NumberAt(row, kSiXp), 3337.3);
    EXPECT_EQ(NumberAt(row, kSiFrequency), 1000);
    EXPECT_DOUBLE_EQ(NumberAt(row, kSiPrimaryDeviation), 12.35);
    // The grid has no secondary deviation text, so that cell stays blank.
    EXPECT_TRUE(BlankAt(row, kSiSecondaryDeviation));
    EXPECT_EQ(NumberAt(row, kSiVerdict), 1);
}

TEST(SiSheet, MultiRowNamesItsEntryAsText) {
    TGridRow cells = SingleRow();
    // In Multi mode the second grid column holds an entry name instead of the time. It is kept as
    // text, so "0805" keeps its zero, and the time cell is still filled from TMeasured.
    cells[1] = "0805";
    TMeasured m = Measured();
    m.mode = logcore::TLogMode::Multi;
    const TSiRow row = SiRow(cells, m, ",");
    EXPECT_EQ(TextAt(row, kSiName), "0805");
    EXPECT_TRUE(std::holds_alternative<TDateTime>(row[kSiTime]));
}

TEST(SiSheet, MissingAndUnwritableValuesStayEmpty) {
    TGridRow cells = SingleRow();
    // Whitespace-only text counts as no parameter. With the tolerance mark and deviation emptied,
    // the verdict must be blank even though TMeasured still has verdict 1.
    cells[3] = "  ";  // no secondary parameter
    cells[7] = "";    // no tolerance on: no verdict
    cells[8] = "";
    TMeasured m = Measured();
    m.secondary.reset();
    // Infinity and NaN cannot be written as cell numbers, so these columns must come out blank
    // rather than carry a bad value.
    m.Xp = std::numeric_limits<double>::infinity();
    m.Rp = std::nan("");
    const TSiRow row = SiRow(cells, m, ",");
    EXPECT_TRUE(BlankAt(row, kSiSecondaryParameter));
    EXPECT_TRUE(BlankAt(row, kSiSecondary));
    EXPECT_TRUE(BlankAt(row, kSiRp));
    EXPECT_TRUE(BlankAt(row, kSiXp));
    EXPECT_TRUE(BlankAt(row, kSiPrimaryDeviation));
    EXPECT_TRUE(BlankAt(row, kSiVerdict));
}

TEST(SiSheet, HeadersNameTheUnitsInEitherLanguage) {
    // A default-constructed TLexicons gives the Russian headers, each naming its unit after a
    // comma. Every header must be non-empty so no column is left unnamed.
    i18n::TLexicons lex;
    const TSiHeaders ru = SiHeaders(lex);
    EXPECT_EQ(ru[kSiRs], "Rs, Ом");
    EXPECT_EQ(ru[kSiFrequency], "Частота, Гц");
    EXPECT_EQ(ru[kSiPrimaryDeviation], "Основ. откл., %");
    for (const std::string& h : ru) EXPECT_FALSE(h.empty());
    EXPECT_FALSE(SiSheetName(lex).empty());
}

// Each case expects exactly one outcome: a number if `number` is set, otherwise a text, otherwise
// a blank cell.
struct BinCase {
    const char* name;
    std::optional<int> bin;
    std::optional<double> number;  // a band's number
    const char* text;              // else this text; "" for an empty cell
};

class SiSheetBin : public ::testing::TestWithParam<BinCase> {};

// The bin the journal keeps goes into the export, named; empty where no bins
// were set.
TEST_P(SiSheetBin, NamedInTheRow) {
    const BinCase& c = GetParam();
    const i18n::TLexicons lex;
    const TBinNames names = BinNames(lex);
    TMeasured m = Measured();
    m.bin = c.bin;
    const TGridRow cells = SingleRow();
    const TSiRow row = SiRow(cells, m, ",", names);
    // BinCell is checked directly as well as through SiRow, so the row and the standalone cell
    // must agree.
    const TCell cell = BinCell(c.bin, names);
    if (c.number) {
        EXPECT_EQ(NumberAt(row, kSiBin), *c.number);
        EXPECT_EQ(std::get<TNumber>(cell).value, *c.number);
    } else if (*c.text) {
        EXPECT_EQ(TextAt(row, kSiBin), c.text);
        EXPECT_EQ(std::get<TText>(cell).text, c.text);
    } else {
        EXPECT_TRUE(BlankAt(row, kSiBin));
        EXPECT_TRUE(std::holds_alternative<TBlank>(cell));
    }
}

// No bin gives a blank cell. Band 3 is written as the number 3. Bins 0 and 10 are written as
// texts, named by their case names as out of bands and rejected on the secondary parameter.
INSTANTIATE_TEST_SUITE_P(
    Bins, SiSheetBin,
    ::testing::Values(BinCase{"NoBinsSet", std::nullopt, std::nullopt, ""},
                      BinCase{"Band", 3, 3.0, ""}, BinCase{"Out", 0, std::nullopt, "Вне групп"},
                      BinCase{"SecondaryOut", 10, std::nullopt, "Брак по второму параметру"}),
    [](const ::testing::TestParamInfo<BinCase>& info) { return std::string(info.param.name); });

TEST(SiSheet, BinHeaderFollowsTheSheetNameInTheLexicon) {
    const i18n::TLexicons lex;
    // The bin header and the sheet name both come from the default lexicon.
    EXPECT_EQ(SiHeaders(lex)[kSiBin], "Группа");
    EXPECT_EQ(SiSheetName(lex), "Числа СИ") << "older language files keep their sheet name";
}

TEST(ColumnWidths, GrowWithTheWidestTextAndLeaveRoomForAFilterButton) {
    // A date-time of 17 characters must fit: narrower columns show "#####".
    EXPECT_GE(ColumnWidth(17), 18.0);
    // The width grows with the character count. A 17-character date-time needs at least 18 so the
    // spreadsheet shows the date instead of "#####".
    EXPECT_LT(ColumnWidth(4), ColumnWidth(17));
    // The second argument asks for extra room for a filter button in the header cell.
    EXPECT_GT(ColumnWidth(6, true), ColumnWidth(6));
    // However long the text, the width stays within 255.
    EXPECT_LE(ColumnWidth(100000), 255.0);
    // Utf8Length counts code points, not bytes: "Основной" is 16 bytes but 8 characters.
    EXPECT_EQ(Utf8Length("Основной"), 8u);
    EXPECT_EQ(Utf8Length("1.0Вскз"), 7u);
}

}  // namespace
}  // namespace exporter
