// SPDX-License-Identifier: GPL-3.0-or-later
#include "log/log_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "log/local_time.h"
#include "support/english.h"

namespace logcore {
namespace {

using Cells = std::array<std::optional<std::string>, kLogColumns>;
// An empty optional in an expected cell means the builder gives that column no value at all,
// unlike "", which is an empty text; the Multi cases expect this for the time and mark columns,
// and cases with both tolerances off expect it for the mark column.
constexpr auto kKept = std::nullopt;

// Baseline reading that every case starts from, through Changed. Nothing sets position or a
// tolerance here, and the expected cells show what the builder then defaults to: column 0 reads
// "1" and no tolerance counts as on.
TLogRowInput Reading() {
    TLogRowInput in;
    // The builder joins each name with its value by a blank, so the value's own leading blank
    // gives the double space in "L  15,915 мГн".
    in.shown = {"L", " 15,915 мГн", "D", "1,0000"};
    in.settings.Series() = 1;
    in.settings.FreqIndex() = 3;
    // Column 5 shows the first text and column 6 the second while FreqIndex is non-zero; with
    // FreqIndex 0, column 5 reads "A" instead.
    in.memory = {"1кГц", "1.0Вскз"};
    // Deviations print with two decimals: 2.004 gives "2,00" and -0.5 gives "-0,50", using a comma
    // unless decimalSeparator says otherwise.
    in.primaryDeviation = 2.004;
    in.secondaryDeviation = -0.5;
    // Copied into column 1 in Single mode; Multi rows leave column 1 without a value.
    in.timeText = "10.12.26 14:03:05";
    return in;
}

// One parameterised case: its name becomes the test name and expected lists all kLogColumns cells.
struct RowCase {
    const char* name;
    TLogRowInput input;
    Cells expected;
};

// Lets gtest print a failing parameter by its name instead of as raw bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

// Applies one change to a fresh baseline, so each case differs from Reading() only in what its
// lambda sets.
template <typename F>
TLogRowInput Changed(F change) {
    TLogRowInput in = Reading();
    change(in);
    return in;
}

class LogRow : public ::testing::TestWithParam<RowCase> {};

// Default-constructed lexicons supply the texts the expected cells use, such as "S"/"P" and the
// "+"/"-" marks.
TEST_P(LogRow, CellsOfAnAppend) {
    i18n::TLexicons lexicons;
    const RowCase& c = GetParam();
    EXPECT_EQ(BuildLogRowCells(c.input, lexicons).cells, c.expected);
}

// Traced over the cases: column 7 gets "+" when a tolerance is on and the verdict is PrimaryOut,
// BothOut or InvalidInput, and "-" when a tolerance is on and the check passed. Columns 8 and 9
// show a deviation only while its own tolerance is on and a value exists.
INSTANTIATE_TEST_SUITE_P(
    Rows, LogRow,
    ::testing::Values(RowCase{"SingleBothTolerancesOff", Reading(),
                              Cells{"1", "10.12.26 14:03:05", "L  15,915 мГн", "D 1,0000", "S",
                                    "1кГц", "1.0Вскз", kKept, "", ""}},
                      RowCase{"SinglePrimaryOnRejected", Changed([](TLogRowInput& in) {
                                  // Column 0 follows the position, here "40" instead of the
                                  // default "1".
                                  in.position = 40;
                                  in.primaryOn = true;
                                  in.verdict = protocol::verdict::PrimaryOut;
                              }),
                              Cells{"40", "10.12.26 14:03:05", "L  15,915 мГн", "D 1,0000", "S",
                                    "1кГц", "1.0Вскз", "+", "2,00", ""}},
                      RowCase{"SingleSecondaryOnPassed", Changed([](TLogRowInput& in) {
                                  in.secondaryOn = true;
                                  // Only the separator changes, so the secondary deviation reads
                                  // "-0.50" instead of "-0,50".
                                  in.decimalSeparator = ".";
                              }),
                              Cells{"1", "10.12.26 14:03:05", "L  15,915 мГн", "D 1,0000", "S",
                                    "1кГц", "1.0Вскз", "-", "", "-0.50"}},
                      RowCase{"SingleBothOnBothOut", Changed([](TLogRowInput& in) {
                                  // Both tolerances on with BothOut fill both deviation columns
                                  // and mark the row "+".
                                  in.primaryOn = in.secondaryOn = true;
                                  in.verdict = protocol::verdict::BothOut;
                              }),
                              Cells{"1", "10.12.26 14:03:05", "L  15,915 мГн", "D 1,0000", "S",
                                    "1кГц", "1.0Вскз", "+", "2,00", "-0,50"}},
                      RowCase{"InvalidInputMarksAReject", Changed([](TLogRowInput& in) {
                                  // InvalidInput counts as a reject in the mark column, the same
                                  // as an out-of-tolerance verdict.
                                  in.primaryOn = true;
                                  in.verdict = protocol::verdict::InvalidInput;
                              }),
                              Cells{"1", "10.12.26 14:03:05", "L  15,915 мГн", "D 1,0000", "S",
                                    "1кГц", "1.0Вскз", "+", "2,00", ""}},
                      // A reference that could not be used gives no deviation to show.
                      RowCase{"InvalidInputWithoutDeviations", Changed([](TLogRowInput& in) {
                                  // Tolerances are on but both deviations are cleared, so columns
                                  // 8 and 9 come out as empty texts while the mark still reads
                                  // "+".
                                  in.primaryOn = in.secondaryOn = true;
                                  in.verdict = protocol::verdict::InvalidInput;
                                  in.primaryDeviation.reset();
                                  in.secondaryDeviation.reset();
                              }),
                              Cells{"1", "10.12.26 14:03:05", "L  15,915 мГн", "D 1,0000", "S",
                                    "1кГц", "1.0Вскз", "+", "", ""}},
                      RowCase{"MultiBothOffKeepsNameAndMark", Changed([](TLogRowInput& in) {
                                  // In Multi mode the time and mark columns get no value even with
                                  // both tolerances off, so only the other columns are rewritten.
                                  in.mode = TLogMode::Multi;
                                  in.position = 3;
                              }),
                              Cells{"3", kKept, "L  15,915 мГн", "D 1,0000", "S", "1кГц", "1.0Вскз",
                                    kKept, "", ""}},
                      RowCase{"MultiPrimaryOn", Changed([](TLogRowInput& in) {
                                  // A Multi row with a tolerance on and the default verdict still
                                  // gets the "-" mark and its primary deviation, but no time.
                                  in.mode = TLogMode::Multi;
                                  in.position = 2;
                                  in.primaryOn = true;
                              }),
                              Cells{"2", kKept, "L  15,915 мГн", "D 1,0000", "S", "1кГц", "1.0Вскз",
                                    "-", "2,00", ""}},
                      RowCase{"ParallelAndDcFrequency", Changed([](TLogRowInput& in) {
                                  // Series 0 gives "P" in column 4, and frequency index 0 gives
                                  // "A" in column 5 instead of the first memory text; the second
                                  // memory text is unaffected.
                                  in.settings.Series() = 0;
                                  in.settings.FreqIndex() = 0;
                              }),
                              Cells{"1", "10.12.26 14:03:05", "L  15,915 мГн", "D 1,0000", "P", "A",
                                    "1.0Вскз", kKept, "", ""}}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// Overriding entry 3 of "Form1.Dlang2" and entry 4 of "Form1.D3" after switching to English shows
// that the circuit text for Series 0 and the pass mark are read from those lexicon entries.
TEST(LogRow, EnglishLexiconsGiveTheCircuitAndMarks) {
    i18n::TLexicons lexicons;
    lexicons.SetLanguage(testing_support::English());
    lexicons.language.Set("Form1.Dlang2", 3, "Par");
    lexicons.language.Set("Form1.D3", 4, "ok");
    TLogRowInput in = Reading();
    in.settings.Series() = 0;
    in.primaryOn = true;
    const Cells cells = BuildLogRowCells(in, lexicons).cells;
    EXPECT_EQ(cells[4], "Par");
    // The primary tolerance is on and the verdict keeps its default, so column 7 takes the pass
    // mark, here "ok".
    EXPECT_EQ(cells[7], "ok");
}

// column7 is the mark text already in the grid; rowVerdict is the code stored with that row; the
// rest are the expected colours.
struct PaintCase {
    const char* name;
    const char* column7;
    std::int32_t rowVerdict;
    TRowPaint::TFill column7Fill;
    bool column8Red;
    bool column9Red;
};

void PrintTo(const PaintCase& c, std::ostream* os) {
    *os << c.name;
}

class RejectColours : public ::testing::TestWithParam<PaintCase> {};

// Each row is painted from the verdict it was written with, whatever the
// latest check said.
TEST_P(RejectColours, FromTheRowsOwnVerdict) {
    i18n::TLexicons lexicons;
    const PaintCase& c = GetParam();
    // RowPaint gets only the cell text and the stored code, so the colours never depend on a newer
    // check.
    const TRowPaint paint = RowPaint(c.column7, c.rowVerdict, lexicons);
    EXPECT_EQ(paint.column7, c.column7Fill);
    EXPECT_EQ(paint.column8Red, c.column8Red);
    EXPECT_EQ(paint.column9Red, c.column9Red);
}

using Fill = TRowPaint::TFill;
// Traced: the mark text alone picks the fill ("+" red, "-" green, anything else normal, even with
// code 0). The deviation columns turn red only under "+": code 1 reddens column 8, 2 column 9, 3
// both, 20 neither, and "NoMark" with code 1 stays plain.
INSTANTIATE_TEST_SUITE_P(
    Rows, RejectColours,
    ::testing::Values(PaintCase{"PrimaryOut", "+", 1, Fill::Red, true, false},
                      PaintCase{"SecondaryOut", "+", 2, Fill::Red, false, true},
                      PaintCase{"BothOut", "+", 3, Fill::Red, true, true},
                      PaintCase{"InvalidInput", "+", 20, Fill::Red, false, false},
                      PaintCase{"MarkKeptFromAnOlderAppend", "+", 0, Fill::Red, false, false},
                      PaintCase{"Passed", "-", 0, Fill::Green, false, false},
                      PaintCase{"NoMark", "", 1, Fill::Normal, false, false},
                      PaintCase{"HeaderText", "Брак", 3, Fill::Normal, false, false}),
    [](const ::testing::TestParamInfo<PaintCase>& info) { return std::string(info.param.name); });

// primIndex and secIndex are the meter's parameter codes; an empty expected value means
// ShownSiValues must give nothing for that slot.
struct ValueCase {
    const char* name;
    int primIndex;
    int secIndex;
    bool series;
    bool negative;
    bool dc;
    std::optional<double> primary;
    std::optional<double> secondary;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ShownValues : public ::testing::TestWithParam<ValueCase> {};

// Rs = 100, Xs = 100 at 1 kHz: Rp = Xp = 200, Z = 141.42, phase 45°.
TEST_P(ShownValues, InSiUnits) {
    const ValueCase& c = GetParam();
    protocol::TMeterState st;
    // A self-consistent meter state: series Rs = Xs = 100 converts to parallel (R² + X²)/R = 200
    // for both, and |Z| = sqrt(100² + 100²) ≈ 141.42.
    st.Rs = st.Xs = 100;
    st.Rp = st.Xp = 200;
    st.Z = std::sqrt(20000.0);
    st.PhaseDeg = 45;
    st.FrequencyHz = 1000;
    st.DcMode = c.dc;
    protocol::TMeterSettings set;
    // The settings fields are single bytes, hence the narrowing casts from the int case fields.
    set.PrimIndex() = static_cast<std::uint8_t>(c.primIndex);
    set.SecIndex() = static_cast<std::uint8_t>(c.secIndex);
    set.Series() = c.series ? 1 : 0;
    set.Negative() = c.negative ? 1 : 0;
    const TShownValues v = ShownSiValues(st, set);
    // ASSERT so the optional is dereferenced below only when both sides agree it exists.
    ASSERT_EQ(v.primary.has_value(), c.primary.has_value());
    if (c.primary) {
        EXPECT_NEAR(*v.primary / *c.primary, 1.0, 1e-9);
    }
    ASSERT_EQ(v.secondary.has_value(), c.secondary.has_value());
    if (c.secondary) {
        EXPECT_NEAR(*v.secondary / *c.secondary, 1.0, 1e-9);
    }
}

// Angular frequency 2π·1000 rad/s for the 1 kHz state, used to derive the expected L and C.
constexpr double kOmega = 6.283185307179586477 * 1000;
// Traced: L = Xs/ω = 100/6283.19 ≈ 15.915 mH, D = Rs/Xs = 1, Q = Xs/Rs = 1, parallel C = 1/(ω·Xp)
// = 1/(6283.19·200) ≈ 0.796 µF. Secondary code 4 gives the 45° phase. In DC mode codes 4 and 2
// give nothing while code 1 still gives 100 Ω. Codes 0 and 7 give nothing.
INSTANTIATE_TEST_SUITE_P(
    Frames, ShownValues,
    ::testing::Values(
        ValueCase{"SeriesRAndQ", 1, 2, true, false, false, 100.0, 1.0},
        ValueCase{"ParallelRAndR", 1, 1, false, false, false, 200.0, 200.0},
        ValueCase{"SeriesLAndD", 3, 3, true, false, false, 100 / kOmega, 1.0},
        ValueCase{"NegativeL", 3, 0, true, true, false, -100 / kOmega, std::nullopt},
        ValueCase{"ParallelC", 2, 4, false, false, false, 1 / (kOmega * 200), 45.0},
        ValueCase{"Impedance", 4, 0, true, false, false, std::sqrt(20000.0), std::nullopt},
        ValueCase{"DcHasNoImpedanceNorRatios", 4, 2, true, false, true, std::nullopt, std::nullopt},
        ValueCase{"DcResistance", 1, 4, true, false, true, 100.0, std::nullopt},
        ValueCase{"UnknownCodes", 0, 7, true, false, false, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Only Rs is set, so the capacitance 1/(ωX) and D = R/X would divide by zero; both slots are
// expected to be empty rather than infinite.
TEST(ShownValues, ZeroReactanceGivesNoCapacitance) {
    protocol::TMeterState st;
    st.Rs = 1;
    st.FrequencyHz = 1000;
    protocol::TMeterSettings set;
    set.PrimIndex() = 2;
    set.SecIndex() = 3;
    set.Series() = 1;
    const TShownValues v = ShownSiValues(st, set);
    EXPECT_FALSE(v.primary);
    EXPECT_FALSE(v.secondary);
}

// TLocalTime holds year, month, day, hour, minute, second, milliseconds and the UTC offset in
// minutes: 60 prints as +01:00, -330 as -05:30, and 6 ms as ".006". The log text uses a two-digit
// year and the given time separator; the file form uses only dashes and an underscore.
TEST(LogTime, Texts) {
    const TLocalTime t{2026, 12, 10, 14, 3, 5, 123, 60};
    EXPECT_EQ(LogTimeText(t, ":"), "10.12.26 14:03:05");
    EXPECT_EQ(LogTimeText(t, "."), "10.12.26 14.03.05");
    EXPECT_EQ(IsoTimeText(t), "2026-12-10T14:03:05.123+01:00");
    EXPECT_EQ(FileTimeText(t), "2026-12-10_14-03-05");
    const TLocalTime west{2007, 1, 2, 3, 4, 5, 6, -330};
    EXPECT_EQ(LogTimeText(west, ":"), "02.01.07 03:04:05");
    EXPECT_EQ(IsoTimeText(west), "2007-01-02T03:04:05.006-05:30");
}

// Sets or (without a value) removes a variable of this process.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
    // With the MSVC runtime an empty value removes the variable, so a null value restores "not
    // set".
    _putenv_s(name, value ? value : "");
#else
    // The third argument 1 overwrites any existing value.
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
#endif
}

// Makes the C library re-read TZ; it must follow every SetVariable or local-time conversion keeps
// the old zone.
void ReadTimeZone() {
#ifdef _WIN32
    _tzset();
#else
    ::tzset();
#endif
}

// The offset comes out right across a year end that follows a leap year.
TEST(LogTime, LocalClockWithOffset) {
    // The value is copied at once, because the pointer from getenv may not stay valid once setenv
    // changes the environment.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // POSIX TZ signs are inverted: "-03" means UTC+3.
    SetVariable("TZ", "XYZ-03");  // three hours east of UTC
    ReadTimeZone();
    using namespace std::chrono;
    // 2024-12-31T22:00:00.250Z
    const sys_days day = year{2024} / December / 31;
    // 22:00:00.250 UTC on the last day of leap year 2024, plus 3 hours, is 01:00:00.250 local on
    // 2025-01-01, with a +180 minute offset.
    const auto when = system_clock::time_point(day) + hours(22) + milliseconds(250);
    const TLocalTime t = LocalTimeAt(when);
    // TZ is restored before the check so a failure cannot leave the zone changed for later tests;
    // it is unset again if it was not set before.
    SetVariable("TZ", old ? saved.c_str() : nullptr);
    ReadTimeZone();
    EXPECT_EQ(t, (TLocalTime{2025, 1, 1, 1, 0, 0, 250, 180}));
}

}  // namespace
}  // namespace logcore
