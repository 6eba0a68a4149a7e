// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/fit_text.h"

#include <gtest/gtest.h>

#include <string>

namespace fit {
namespace {

// ESL is a 3 nH bound with zero sigma. No resonance is set, so resonanceInRange keeps its default,
// false.
TFit Capacitor() {
    TFit f;
    f.model = TModel::Capacitor;
    f.elements = {TFittedElement{TElement::C, 100e-6, 0.05e-6, false},
                  TFittedElement{TElement::Esr, 0.05, 0.001, false},
                  TFittedElement{TElement::Esl, 3e-9, 0, true}};
    f.rmsPercent = 0.08;
    f.points = 14;
    return f;
}

// The bound element is null in params and uncertainty, and its value appears only under bounds.
// Numbers use the shortest form: 100e-6 prints as 0.0001 and 0.05e-6 as 5e-08.
TEST(FitJson, BoundIsNullInParamsAndGivenInBounds) {
    EXPECT_EQ(FitJson(Capacitor()),
              "{\"model\": \"capacitor\", \"params\": {\"c_farad\": 0.0001, \"esr_ohm\": 0.05, "
              "\"esl_henry\": null}, \"uncertainty\": {\"c_farad\": 5e-08, \"esr_ohm\": 0.001, "
              "\"esl_henry\": null}, \"bounds\": {\"esl_henry\": 3e-09}, \"srf_hz\": null, "
              "\"srf_in_range\": false, \"rms_error_percent\": 0.08, \"points\": 14}");
}

TEST(FitJson, InductorKeysAndResonance) {
    TFit f;
    f.model = TModel::Inductor;
    f.elements = {TFittedElement{TElement::L, 0.01, 1e-5, false},
                  TFittedElement{TElement::Rs, 2, 0.01, false},
                  TFittedElement{TElement::Cp, 2e-10, 1e-12, false}};
    f.resonanceHz = 112540;
    f.resonanceInRange = true;
    const std::string j = FitJson(f);
    EXPECT_NE(j.find("\"params\": {\"l_henry\": 0.01, \"rs_ohm\": 2, \"cp_farad\": 2e-10}"),
              std::string::npos)
        << j;
    // With no bound element, bounds is an empty object rather than missing.
    EXPECT_NE(j.find("\"bounds\": {}"), std::string::npos) << j;
    // A set resonance is written as a number, followed by its in-range flag.
    EXPECT_NE(j.find("\"srf_hz\": 112540, \"srf_in_range\": true"), std::string::npos) << j;
}

TEST(FitText, ElementsWithUncertaintyAndBoundsInTheirUnits) {
    // Each value gets an SI prefix, and its uncertainty uses the same prefix: 0.05 µF, 1 mΩ. A
    // bound is shown as "< 3 nH", and a missing resonance as "none".
    EXPECT_EQ(FitText(Capacitor()),
              "model: capacitor, 14 points\n"
              "C    100 µF ± 0.05 µF\n"
              "ESR  50 mΩ ± 1 mΩ\n"
              "ESL  < 3 nH\n"
              "self-resonance: none\n"
              "RMS error: 0.08 %\n");
}

struct SiCase {
    const char* name;
    double value;
    const char* unit;
    const char* text;
};

class Si : public ::testing::TestWithParam<SiCase> {};

TEST_P(Si, PicksThePrefix) {
    // The prefix keeps the number between 1 and 1000. 999.9 therefore stays in Ω, 71176 Hz becomes
    // 71.18 kHz, zero takes no prefix, and a negative value keeps its sign while the prefix
    // follows its magnitude.
    EXPECT_EQ(SiText(GetParam().value, GetParam().unit), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, Si,
                         ::testing::Values(SiCase{"Nano", 1.5e-9, "H", "1.5 nH"},
                                           SiCase{"Kilo", 71176, "Hz", "71.18 kHz"},
                                           SiCase{"Unit", 2, "Ω", "2 Ω"},
                                           SiCase{"JustBelowThousand", 999.9, "Ω", "999.9 Ω"},
                                           SiCase{"Zero", 0, "F", "0 F"},
                                           SiCase{"Pico", 200e-12, "F", "200 pF"},
                                           SiCase{"Negative", -0.05, "Ω", "-50 mΩ"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fit
