// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep/sweep_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace sweep {
namespace {

using protocol::TMeterModel;

// Every separator ends an item, so "a;;b" gives three items and an empty text gives one empty
// item. i runs up to size() inclusive to emit the last item.
std::vector<std::string> Split(std::string s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// "key" -> raw value text of a flat JSON object of numbers, booleans and nulls.
std::map<std::string, std::string> JsonFields(std::string line) {
    // The line must be a single object ending "}\n"; size() − 3 drops "{" and "}\n". Items are
    // split at commas, so this works only for flat objects whose values hold no comma.
    EXPECT_TRUE(line.starts_with("{") && line.ends_with("}\n")) << line;
    line = line.substr(1, line.size() - 3);
    std::map<std::string, std::string> fields;
    for (const std::string& pair : Split(line, ',')) {
        const std::size_t colon = pair.find("\":");
        // The key is the text between the opening quote and the `":` after it, and the value is
        // everything after that pair.
        fields[pair.substr(1, colon - 1)] = pair.substr(colon + 2);
    }
    return fields;
}

// nullKeys are the header fields expected as empty CSV cells and as JSON null. Every other field
// must hold a value.
struct PointCase {
    const char* name;
    TSweepPoint point;
    std::vector<std::string> nullKeys;
};

// The point is built by PointFrom and then given 3 readings, a spread of 0.0012 (0.12 %) and the
// settled flag.
TSweepPoint Measured(double rs, double xs, int hz, bool settled) {
    TSweepPoint p = PointFrom(rs, xs, hz);
    p.readingsUsed = 3;
    p.spread = 0.0012;
    p.settled = settled;
    return p;
}

// Only the frequency is set, so every measured figure is expected to be absent.
TSweepPoint NothingSeen() {
    TSweepPoint p;
    p.frequencyHz = 150000;
    return p;
}

class SweepLine : public ::testing::TestWithParam<PointCase> {};

// Both formats carry the same fields in the header's order, a number that
// reads back as the point's own, and nothing where a figure does not apply.
TEST_P(SweepLine, CsvAndJsonAgreeWithTheHeader) {
    const PointCase& c = GetParam();
    const std::string csv = CsvLine(c.point);
    // CSV lines, like the header, end in "\r\n"; both are cut by 2 before splitting.
    ASSERT_TRUE(csv.ends_with("\r\n"));
    const std::vector<std::string> header =
        Split(CsvHeader().substr(0, CsvHeader().size() - 2), ';');
    const std::vector<std::string> cells = Split(csv.substr(0, csv.size() - 2), ';');
    ASSERT_EQ(cells.size(), header.size());
    const auto json = JsonFields(JsonLine(c.point));
    ASSERT_EQ(json.size(), header.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string& key = header[i];
        ASSERT_TRUE(json.count(key)) << key;
        const bool isNull =
            std::find(c.nullKeys.begin(), c.nullKeys.end(), key) != c.nullKeys.end();
        // A field is null in JSON exactly when its CSV cell is empty.
        EXPECT_EQ(json.at(key) == "null", isNull) << key << " = " << json.at(key);
        EXPECT_EQ(cells[i].empty(), isNull) << key;
        // settled is the one field written differently, true/false in JSON and 1/0 in CSV; every
        // other present cell is the same text in both.
        if (key == "settled") {
            EXPECT_EQ(json.at(key), c.point.settled ? "true" : "false");
            EXPECT_EQ(cells[i], c.point.settled ? "1" : "0");
        } else if (!isNull) {
            EXPECT_EQ(cells[i], json.at(key)) << key;
        }
    }
    EXPECT_EQ(std::stoi(json.at("frequency_hz")), c.point.frequencyHz);
    if (c.point.readingsUsed > 0) {
        // EXPECT_EQ on doubles requires the printed number to parse back to the very same double,
        // not just a close one.
        EXPECT_EQ(std::stod(json.at("z_ohm")), c.point.Z) << "the number reads back exactly";
        EXPECT_EQ(std::stod(json.at("esr_ohm")), c.point.Rs);
        EXPECT_EQ(std::stod(json.at("theta_deg")), c.point.thetaDeg);
    }
}

// 1 µF at 1 kHz gives Xc = −1/(2π·1000·1e-6) ≈ −159.15 Ω.
const double kXcOf1uAt1k = -1 / (2 * std::numbers::pi * 1000 * 1e-6);

// The capacitor case has no inductance, and the 628.3 Ω inductor at 10 kHz (about 10 mH) has no
// capacitance. Zero reactance leaves out L, C, D, Q and Xp. With no readings only the frequency
// and settled remain.
INSTANTIATE_TEST_SUITE_P(
    Points, SweepLine,
    ::testing::Values(PointCase{"Capacitor", Measured(0.31, kXcOf1uAt1k, 1000, true), {"l_henry"}},
                      PointCase{"Inductor", Measured(2, 628.3, 10000, false), {"c_farad"}},
                      PointCase{"Resistor",
                                Measured(1000, 0, 100, true),
                                {"l_henry", "c_farad", "d", "q", "xp_ohm"}},
                      // A reactance below what the meter resolves gives no L, C, D or Q:
                      // 1 µΩ beside 1 kΩ would read 1.6 nH, Q = 1e-9 and D = 1e9.
                      PointCase{"ResistorWithUnresolvedReactance",
                                Measured(1000, 1e-6, 100000, true),
                                {"l_henry", "c_farad", "d", "q", "xp_ohm"}},
                      PointCase{"NoReadingBeforeTheTimeOut",
                                NothingSeen(),
                                {"rs_ohm", "xs_ohm", "z_ohm", "theta_deg", "rp_ohm", "xp_ohm",
                                 "l_henry", "c_farad", "d", "q", "esr_ohm", "spread_percent"}}),
    [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

// The spread is a percentage, and its name says so, in both formats.
TEST(SweepLine, SpreadIsAPercentageNamedSo) {
    TSweepPoint p = Measured(100, -50, 1000, true);
    // A spread of 0.0017 as a fraction is written as 0.17 percent.
    p.spread = 0.0017;
    const std::string header = CsvHeader();
    // The semicolons on both sides show spread_percent is neither the first nor the last column.
    EXPECT_NE(header.find(";spread_percent;"), std::string::npos) << header;
    const auto json = JsonFields(JsonLine(p));
    ASSERT_TRUE(json.count("spread_percent"));
    EXPECT_DOUBLE_EQ(std::stod(json.at("spread_percent")), 0.17);
    const std::vector<std::string> names = Split(header.substr(0, header.size() - 2), ';');
    // The line keeps its "\r\n", which only touches the last cell, and spread_percent is not the
    // last cell.
    const std::vector<std::string> cells = Split(CsvLine(p), ';');
    const auto at = std::find(names.begin(), names.end(), "spread_percent") - names.begin();
    EXPECT_DOUBLE_EQ(std::stod(cells[static_cast<std::size_t>(at)]), 0.17);
}

TEST(SweepFrequencyText, NamesFrequenciesAsThePickersDo) {
    // Whole kilohertz are written with "k", other multiples of 100 Hz with one decimal (1500 →
    // "1.5k"), and values below 1000 as plain hertz.
    EXPECT_EQ(FrequencyText(100), "100");
    EXPECT_EQ(FrequencyText(120), "120");
    EXPECT_EQ(FrequencyText(1000), "1k");
    EXPECT_EQ(FrequencyText(250000), "250k");
    EXPECT_EQ(FrequencyText(1500), "1.5k");
    // The Ks15 offers these 14 texts in rising frequency order.
    EXPECT_EQ(OfferedFrequencyTexts(TMeterModel::Ks15),
              (std::vector<std::string>{"100", "120", "1k", "10k", "20k", "30k", "40k", "50k",
                                        "60k", "70k", "80k", "90k", "100k", "150k"}));
}

struct ListCase {
    const char* name;
    const char* text;
    TMeterModel model;
    TFrequencyList::TProblem problem;
    // indices are meter frequency indices in the order the text gave them.
    std::vector<int> indices;  // when accepted
    const char* item;          // the refused item otherwise
};

class SweepFrequencyList : public ::testing::TestWithParam<ListCase> {};

TEST_P(SweepFrequencyList, AcceptsHertzAndKilohertzTheModelOffers) {
    const ListCase& c = GetParam();
    const TFrequencyList list = ParseFrequencyList(c.text, c.model);
    EXPECT_EQ(list.problem, c.problem);
    if (c.problem == TFrequencyList::TProblem::None)
        EXPECT_EQ(list.indices, c.indices);
    else
        EXPECT_EQ(list.item, c.item);
}

using P = TFrequencyList::TProblem;
// "1 kHz, 100Hz,0.12k" shows spaces, a Hz unit and a fractional k are all accepted; 0.12k = 120 Hz
// is index 2. Repeats keep their first place. An empty item is refused with an empty item text. A
// blank text gives Empty.
INSTANTIATE_TEST_SUITE_P(
    Lists, SweepFrequencyList,
    ::testing::Values(
        ListCase{"KiloPrefix", "100,1k,10k", TMeterModel::Ks15, P::None, {1, 3, 4}, ""},
        ListCase{"UnitsAndBlanksInGivenOrder",
                 "1 kHz, 100Hz,0.12k",
                 TMeterModel::Ks15,
                 P::None,
                 {3, 1, 2},
                 ""},
        ListCase{"PlainHertz", "150000", TMeterModel::Ks15, P::None, {14}, ""},
        ListCase{"RepeatsDropped", "1k,1000,1kHz", TMeterModel::Ks15, P::None, {3}, ""},
        ListCase{"OnlyTheKs16Has250k", "250k", TMeterModel::Ks16, P::None, {6}, ""},
        ListCase{
            "250kIsNotAKs15Frequency", "1k,250k", TMeterModel::Ks15, P::NotOffered, {}, "250k"},
        ListCase{"150kIsNotAKs17Frequency", "150k", TMeterModel::Ks17, P::NotOffered, {}, "150k"},
        ListCase{"BetweenTheTableValues", "3k", TMeterModel::Ks15, P::NotOffered, {}, "3k"},
        ListCase{"NoNumber", "1k,fast", TMeterModel::Ks15, P::NotAFrequency, {}, "fast"},
        ListCase{"NotWholeHertz", "100.5", TMeterModel::Ks15, P::NotAFrequency, {}, "100.5"},
        ListCase{"EmptyItem", "100,,1k", TMeterModel::Ks15, P::NotAFrequency, {}, ""},
        ListCase{"TrailingComma", "100,", TMeterModel::Ks15, P::NotAFrequency, {}, ""},
        ListCase{"Negative", "-1k", TMeterModel::Ks15, P::NotAFrequency, {}, "-1k"},
        ListCase{"Nothing", " ", TMeterModel::Ks15, P::Empty, {}, ""}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sweep
