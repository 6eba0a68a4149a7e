// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep/sweep_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace sweep {
namespace {

// Checks the sweep view's text and axis helpers by calling them directly and comparing their
// output with fixed expectations. TableNumber is checked for decimal mark, rounding and exponent
// form. TableRow is checked for the texts it puts in each column of a point's row, and SweepName
// for how a sweep is named. LinearAxis and DecadeRange are checked for the plot ranges and ticks
// they choose. Most checks are parameterised, and each case's own name becomes the test's name.
struct NumberCase {
    const char* name;
    double value;
    const char* decimal;
    const char* text;
};

class SweepTableNumber : public ::testing::TestWithParam<NumberCase> {};

// Never grouped, whatever the system's locale; the window's decimal mark.
TEST_P(SweepTableNumber, FiveDigitsWithoutGrouping) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(TableNumber(c.value, c.decimal), c.text);
}

// These cases show up to five significant digits with trailing zeros dropped. 1591.5494 gives
// "1591,5", 1.0000023e-7 gives "1e-07" and 12345678 gives "1,2346e+07", while a value that isn't
// finite gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    Values, SweepTableNumber,
    ::testing::Values(NumberCase{"Thousands", 15960, ".", "15960"},
                      NumberCase{"ThousandsWithAFraction", 1000.1, ".", "1000.1"},
                      NumberCase{"DecimalComma", 1000.1, ",", "1000,1"},
                      NumberCase{"RoundedToFiveDigits", 1591.5494, ",", "1591,5"},
                      NumberCase{"Negative", -1591.5494, ",", "-1591,5"},
                      NumberCase{"Nanofarads", 1.0000023e-7, ",", "1e-07"},
                      NumberCase{"Picofarads", 4.7e-11, ",", "4,7e-11"},
                      NumberCase{"Megohms", 12345678, ",", "1,2346e+07"},
                      NumberCase{"NotFinite", INFINITY, ",", ""}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

// The texts are a decimal comma, a dash for figures that can't be resolved, and the words column
// 10 shows for settled and unsettled points.
const TTableTexts kTexts{",", "—", "да", "нет"};

TEST(SweepTableRow, UnresolvedFiguresReadAsADash) {
    TSweepPoint p = PointFrom(1000, -5.7e-6, 1000);  // a resistor: 28 F, D = 1.8e7
    p.readingsUsed = 3;
    p.settled = true;
    const TTableRow row = TableRow(p, kTexts);
    EXPECT_EQ(row[0], "1000");
    EXPECT_EQ(row[1], "1000");
    EXPECT_EQ(row[3], "1000");
    // Columns 5 to 8 show the dash rather than an empty text when the readings can't resolve them.
    for (const int column : {5, 6, 7, 8}) EXPECT_EQ(row[static_cast<std::size_t>(column)], "—");
    EXPECT_EQ(row[10], "да");
}

TEST(SweepTableRow, ResolvedFiguresAndTheOtherPartsEmptyColumn) {
    // Here X = -1/(2π·1000·1e-6) = -159.15494, so D = 0.5/159.15494 = 0,0031416 and the phase is
    // atan2(-159.15494, 0.5) = -89,82°.
    TSweepPoint p = PointFrom(0.5, -159.15494, 1000);  // 1 µF
    p.readingsUsed = 3;
    p.spread = 0.0017;
    const TTableRow row = TableRow(p, kTexts);
    EXPECT_EQ(row[2], "-89,82");
    EXPECT_EQ(row[5], "") << "a capacitor has no L";
    EXPECT_EQ(row[6], "1e-06");
    EXPECT_EQ(row[7], "0,0031416");
    // A spread of 0.0017 shows as "0,170", so it is scaled by 100 and printed with three decimals.
    EXPECT_EQ(row[9], "0,170");
    EXPECT_EQ(row[10], "нет");
}

TEST(SweepTableRow, AFrequencyWithoutReadingsShowsOnlyItself) {
    TSweepPoint p;
    p.frequencyHz = 150000;
    const TTableRow row = TableRow(p, kTexts);
    EXPECT_EQ(row[0], "150000");
    // A point without readings leaves every column from 1 to 9 empty, with no dash.
    for (std::size_t c = 1; c < 10; ++c) EXPECT_EQ(row[c], "") << c;
    EXPECT_EQ(row[10], "нет");
}

struct NameCase {
    const char* name;
    const char* entry;
    const char* reading;
    const char* time;
    const char* expected;
};

class SweepNaming : public ::testing::TestWithParam<NameCase> {};

TEST_P(SweepNaming, ByTheGivenEntryElseByReadingAndTime) {
    const NameCase& c = GetParam();
    EXPECT_EQ(SweepName(c.entry, c.reading, c.time), c.expected);
}

// A non-blank entry wins once trimmed. Otherwise the reading is trimmed, its doubled spaces are
// collapsed, and it is joined to the time by ", ". A blank reading leaves the time alone.
INSTANTIATE_TEST_SUITE_P(
    Names, SweepNaming,
    ::testing::Values(NameCase{"Entry", "C7", "C  100,00 нФ", "12:03", "C7"},
                      NameCase{"EntryTrimmed", "  C7 ", "C 100,00 нФ", "12:03", "C7"},
                      NameCase{"Reading", "", "C  100,00 нФ", "12:03", "C 100,00 нФ, 12:03"},
                      NameCase{"BlankEntry", "   ", "L -1,0000 мГн ", "09:15",
                               "L -1,0000 мГн, 09:15"},
                      NameCase{"NoReading", "", "   ", "12:03", "12:03"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// 1, 2 or 5 times a power of ten.
bool Round(double step) {
    // The 1e-9 nudge keeps an exact power such as 1000 from flooring a decade low. If it still
    // does, m comes out near 10, which is also accepted. For a step of 0.2, the floor is -1 and m
    // is 2.
    const double m = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    return std::abs(m - 1) < 1e-9 || std::abs(m - 2) < 1e-9 || std::abs(m - 5) < 1e-9 ||
           std::abs(m - 10) < 1e-9;
}

struct AxisCase {
    const char* name;
    double low;
    double high;
};

class SweepLinearAxis : public ::testing::TestWithParam<AxisCase> {};

// Round steps (never 25.9), ticks covering the values, and room beyond the
// outermost values so no point sits on the border.
TEST_P(SweepLinearAxis, RoundTicksAndRoomAroundThePoints) {
    const AxisCase& c = GetParam();
    const TLinearAxis a = LinearAxis(c.low, c.high);
    // The ticks and axis ends are in units of 10^exponent, so the raw values are divided by scale
    // before they are compared.
    const double scale = std::pow(10.0, a.ticks.exponent);
    EXPECT_TRUE(Round(a.ticks.step)) << a.ticks.step;
    EXPECT_LE(a.ticks.count, 7);
    EXPECT_LE(a.ticks.Tick(0), c.low / scale);
    EXPECT_GE(a.ticks.Last(), c.high / scale);
    EXPECT_LT(a.low, c.low / scale);
    EXPECT_GT(a.high, c.high / scale);
    EXPECT_LE(a.low, a.ticks.Tick(0));
    EXPECT_GE(a.high, a.ticks.Last());
    const double span = a.high - a.low;
    // The 1e-300 keeps the bound above zero should low equal high.
    EXPECT_LT(span, 3 * (c.high - c.low) / scale + 1e-300) << "the points fill the plot";
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SweepLinearAxis,
    ::testing::Values(AxisCase{"PhaseBothWays", -90, 90}, AxisCase{"PhaseCapacitive", -90, -45},
                      AxisCase{"D", 0, 77.7}, AxisCase{"SmallD", 0.0012, 0.0031},
                      AxisCase{"LargeQ", 12, 1.9e7}, AxisCase{"TinyD", 1e-9, 3e-9}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

TEST(SweepDecadeRange, ValuesOnADecadeEdgeGetRoom) {
    // A single value on a decade edge gets a full decade of room on each side.
    EXPECT_EQ(DecadeRange(1000, 1000), (std::pair<double, double>{100, 10000}));
    EXPECT_EQ(DecadeRange(150, 8000), (std::pair<double, double>{100, 10000}));
    EXPECT_EQ(DecadeRange(0, 10), (std::pair<double, double>{1, 10})) << "no positive values";
}

}  // namespace
}  // namespace sweep
