// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "fit/sweep_points.h"
#include "sweep/sweep_format.h"

namespace fit {
namespace {

using TProblem = TSweepCsv::TProblem;

// One table row: the CSV text, the problem and line the reader should report, and the frequencies
// of the points it should keep, in file order.
struct CsvCase {
    const char* name;
    std::string text;
    TProblem problem;
    int line;
    std::vector<double> hz;  // of the points read
};

class SweepCsv : public ::testing::TestWithParam<CsvCase> {};

// Only the frequencies of the points read are compared here; resistance and reactance values are
// checked in ReadsWhatTheSweepWrites.
TEST_P(SweepCsv, ReadsThePointsByColumnName) {
    const CsvCase& c = GetParam();
    const TSweepCsv got = ReadSweepCsv(c.text);
    EXPECT_EQ(got.problem, c.problem);
    EXPECT_EQ(got.line, c.line);
    std::vector<double> hz;
    for (const auto& p : got.points) hz.push_back(p.hz);
    EXPECT_EQ(hz, c.hz);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SweepCsv,
    ::testing::Values(
        CsvCase{"ColumnsInAnyOrder",
                "xs_ohm;frequency_hz;rs_ohm\r\n-10;100;1\r\n-1;1000;1\r\n",
                TProblem::None,
                0,
                {100, 1000}},
        CsvCase{"RenamedSpreadColumnIgnored",
                "frequency_hz;rs_ohm;xs_ohm;spread_percent\n100;1;-10;0.1\n",
                TProblem::None,
                0,
                {100}},
        CsvCase{"PointWithoutReadingLeftOut",
                "frequency_hz;rs_ohm;xs_ohm\n100;1;-10\n1000;;\n10000;1;-0.1\n",
                TProblem::None,
                0,
                {100, 10000}},
        CsvCase{"FitBlockAfterEmptyLineNotRead",
                "frequency_hz;rs_ohm;xs_ohm\r\n100;1;-10\r\n\r\nmodel;capacitor\r\n",
                TProblem::None,
                0,
                {100}},
        CsvCase{"ByteOrderMark",
                "\xEF\xBB\xBF"
                "frequency_hz;rs_ohm;xs_ohm\n100;1;-10\n",
                TProblem::None,
                0,
                {100}},
        CsvCase{"Empty", "", TProblem::NoHeader, 0, {}},
        CsvCase{"Journal", "Дата;Время;R\r\n2026-01-01;10:00;1\r\n", TProblem::NoHeader, 0, {}},
        CsvCase{"NoReactanceColumn", "frequency_hz;rs_ohm\n100;1\n", TProblem::NoHeader, 0, {}},
        CsvCase{"TextForFrequency",
                "frequency_hz;rs_ohm;xs_ohm\n100;1;-10\nabc;1;-1\n",
                TProblem::BadLine,
                3,
                {100}},
        CsvCase{
            "CommaDecimal", "frequency_hz;rs_ohm;xs_ohm\n100;1,5;-10\n", TProblem::BadLine, 2, {}},
        CsvCase{"ShortRow", "frequency_hz;rs_ohm;xs_ohm\n100\n", TProblem::None, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the sweep writes, the fit reads back.
TEST(SweepCsv, ReadsWhatTheSweepWrites) {
    // The header and lines come from the sweep module's own writer, so this test pins the two
    // formats to each other.
    std::string text = sweep::CsvHeader();
    for (int hz : {100, 1000, 10000}) {
        // Reactance is -1e5/hz. At 1000 Hz that gives -100, which is the x checked below for
        // points[1].
        sweep::TSweepPoint p = sweep::PointFrom(0.5, -1e5 / hz, hz);
        p.readingsUsed = 3;
        text += sweep::CsvLine(p);
    }
    // A point with only a frequency set and no readings. The expected count of 3 shows that its
    // line yields no point.
    sweep::TSweepPoint unmeasured;
    unmeasured.frequencyHz = 20000;
    text += sweep::CsvLine(unmeasured);
    const TSweepCsv got = ReadSweepCsv(text);
    ASSERT_EQ(got.problem, TProblem::None);
    ASSERT_EQ(got.points.size(), 3u);
    EXPECT_DOUBLE_EQ(got.points[1].hz, 1000);
    EXPECT_NEAR(got.points[1].r, 0.5, 1e-9);
    EXPECT_NEAR(got.points[1].x, -100, 1e-6);
}

}  // namespace
}  // namespace fit
