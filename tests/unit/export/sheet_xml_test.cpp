// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/sheet_xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace exporter::xml {
namespace {

// ColumnName appends to an empty string so each case compares the whole column name; the column
// index is zero-based, so 0 gives "A".
std::string ColumnName(int column) {
    std::string out;
    AppendColumnName(out, column);
    return out;
}

TEST(SheetXml, ColumnNames) {
    // The letters count in base 26 with no zero digit. 25 is the last single letter. 26 rolls over
    // to "AA". "ZZ" is 26*26+26 = 702 one-based, which is 701 here, so 702 becomes "AAA". "XFD" is
    // 24*676+6*26+4 = 16384 one-based, the 16384th column.
    const std::pair<int, const char*> cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto& [column, name] : cases) EXPECT_EQ(ColumnName(column), name) << column;
}

TEST(SheetXml, TextsAreEscapedAsSpreadsheetsReadThem) {
    // Tab and newline pass through unchanged. NUL, BEL and CR become _xHHHH_ escapes with four
    // uppercase hex digits. Cyrillic UTF-8 bytes are left as they are. The NUL case is built with
    // an explicit length of 9 so the embedded zero byte is not cut off.
    const std::pair<std::string, std::string> cases[] = {
        {"R 1,000 кОм", "R 1,000 кОм"},
        {"a<b & c>\"d\"", "a&lt;b &amp; c&gt;&quot;d&quot;"},
        {"tab\tand\nline", "tab\tand\nline"},
        {std::string("nul\0bell\x07", 9), "nul_x0000_bell_x0007_"},
        {"cr\r", "cr_x000D_"},
        {"", ""},
    };
    for (const auto& [text, xml] : cases) {
        // The buffer starts with "<", so the test also checks that AppendEscaped appends rather
        // than overwrites, and that it escapes only the text it is given.
        std::string out = "<";
        AppendEscaped(out, text);
        EXPECT_EQ(out, "<" + xml) << text;
    }
}

TEST(SheetXml, NumbersAreShortestAndExact) {
    // Each number is written in the shortest form that reads back to the same double. For example,
    // 0.1 is written as "0.1", not seventeen digits, while 1/3 needs all sixteen. Exponents keep
    // two digits, as in "1.5e-07".
    const std::pair<double, const char*> cases[] = {{0, "0"},
                                                    {1, "1"},
                                                    {-0.5, "-0.5"},
                                                    {0.1, "0.1"},
                                                    {1001.2, "1001.2"},
                                                    {1.5e-7, "1.5e-07"},
                                                    {1.0 / 3, "0.3333333333333333"}};
    for (const auto& [value, text] : cases) {
        std::string out;
        EXPECT_TRUE(AppendNumber(out, value));
        EXPECT_EQ(out, text);
        // Round-trip check: parsing the written text must give back exactly the same double.
        EXPECT_EQ(std::stod(out), value);
    }
    // Infinity and NaN have no number form in the sheet, so AppendNumber returns false and must
    // leave the buffer untouched.
    for (const double bad :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        std::string out;
        EXPECT_FALSE(AppendNumber(out, bad));
        EXPECT_EQ(out, "");
    }
}

TEST(SheetXml, DatesCountDaysFromTheSpreadsheetsEpoch) {
    // Serial 61 for 1 March 1900 follows the spreadsheet convention that counts a 29 February
    // 1900. 1 January 1970 is day 25569, and noon adds 0.5. In the third case the seventh field is
    // milliseconds: 14:03:05.123 is 50585.123 s, or 0.58547596 of a day.
    EXPECT_DOUBLE_EQ(SpreadsheetSerial({1900, 3, 1, 0, 0, 0, 0}), 61);
    EXPECT_DOUBLE_EQ(SpreadsheetSerial({1970, 1, 1, 12, 0, 0, 0}), 25569.5);
    EXPECT_NEAR(SpreadsheetSerial({2026, 12, 10, 14, 3, 5, 123}), 46366.58547596065, 1e-10);
    // 2028 is a leap year, so its 29 February is exactly one serial day before 1 March.
    EXPECT_DOUBLE_EQ(SpreadsheetSerial({2028, 2, 29, 0, 0, 0, 0}),
                     SpreadsheetSerial({2028, 3, 1, 0, 0, 0, 0}) - 1);
}

TEST(SheetXml, CellsOfEveryKind) {
    struct Case {
        const char* name;
        TCell cell;
        std::string xml;
    };
    // Blank cells and non-finite numbers both produce no XML, yet AppendCell still returns true
    // for them. Dates are written as a day serial with style 1. Text is written inline, so "0805"
    // keeps its leading zero. xml:space="preserve" appears only when spaces sit at the ends and
    // would otherwise be dropped.
    const Case cases[] = {
        {"blank", TBlank{}, ""},
        {"number", TNumber{12.35}, "<c r=\"C5\"><v>12.35</v></c>"},
        {"not finite", TNumber{std::numeric_limits<double>::infinity()}, ""},
        {"date", TDateTime{1970, 1, 1, 12, 0, 0, 0}, "<c r=\"C5\" s=\"1\"><v>25569.5</v></c>"},
        {"text", TText{"0805"}, "<c r=\"C5\" t=\"inlineStr\"><is><t>0805</t></is></c>"},
        {"text with spaces at its ends", TText{" x "},
         "<c r=\"C5\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> x </t></is></c>"},
    };
    for (const Case& c : cases) {
        std::string out;
        // Row 4 and column 2, both zero-based, give the reference C5.
        EXPECT_TRUE(AppendCell(out, 4, 2, c.cell)) << c.name;
        EXPECT_EQ(out, c.xml) << c.name;
    }
}

TEST(SheetXml, TextLongerThanACellHoldsIsRefusedAndLeavesNothing) {
    // The limit counts characters. "fits" is exactly kMaxTextCharacters ASCII letters, and the
    // Cyrillic string has the same count at two bytes each. Both are accepted, while one character
    // more is refused.
    const std::string fits(kMaxTextCharacters, 'x');
    std::string cyrillic;
    for (std::size_t i = 0; i < kMaxTextCharacters; ++i) cyrillic += "ж";
    std::string out = "<row>";
    EXPECT_TRUE(AppendCell(out, 0, 0, TText{fits}));
    EXPECT_TRUE(AppendCell(out, 0, 1, TText{cyrillic})) << "characters, not bytes";
    const std::size_t before = out.size();
    EXPECT_FALSE(AppendCell(out, 0, 2, TText{fits + "x"}));
    // A refused cell must not leave a partly written element behind in the row's buffer.
    EXPECT_EQ(out.size(), before);
}

TEST(SheetXml, StoredWidthAddsTheCellPadding) {
    // A zero width stays zero. A width as the program gives it is stored larger to allow for cell
    // padding, for example 8.43 becomes 9.140625, and it is never stored below what was asked.
    EXPECT_DOUBLE_EQ(StoredColumnWidth(0), 0);
    EXPECT_NEAR(StoredColumnWidth(8.43), 9.140625, 1e-9);
    EXPECT_GE(StoredColumnWidth(20), 20);
}

}  // namespace
}  // namespace exporter::xml
