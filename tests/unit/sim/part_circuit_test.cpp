// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "sim/part.h"

namespace sim {
namespace {

using Z = std::complex<double>;

// Textbook impedances of the three circuits, written out independently. The
// simulated capacitor leaks through 1 GΩ across it.
Z CapacitorCircuit(double c, double esr, double esl, double w) {
    // The ESR and ESL are in series with the capacitance. The capacitance carries a 1e-9 S
    // conductance (1 GΩ) across it, so its branch is the inverse of the admittance G + jωC.
    return Z(esr, w * esl) + 1.0 / Z(1e-9, w * c);
}
// Z / (1 + Z·jωCp) is the same as 1 / (1/Z + jωCp): the branch in parallel with the capacitance.
Z WithCapacitanceAcross(Z branch, double cp, double w) {
    const Z yc(0, w * cp);
    return branch / (1.0 + branch * yc);
}

// One case: the text given to ParsePart, and the expected complex impedance as a function of
// angular frequency ω.
struct CircuitCase {
    const char* name;
    const char* text;
    Z (*expected)(double w);
};

class PartCircuit : public ::testing::TestWithParam<CircuitCase> {};

// The series equivalent follows the circuit at every frequency the meters
// use, through the self-resonance where the sign of the reactance turns.
TEST_P(PartCircuit, SeriesEquivalentFollowsTheCircuit) {
    const CircuitCase& c = GetParam();
    const auto part = ParsePart(c.text);
    ASSERT_TRUE(part.has_value());
    // These frequencies bracket self-resonance. For 100 µF with 50 nH, 1/(2π√(LC)) ≈ 71 kHz, which
    // lies between 7e4 and 9e4.
    for (double hz : {100.0, 1e3, 1e4, 5e4, 7e4, 9e4, 1.5e5, 2.5e5}) {
        const Z want = c.expected(2 * std::numbers::pi * hz);
        const TImpedance got = SeriesImpedance(*part, hz);
        // The tolerance is relative to |Z|. The extra 1e-9 Ω lets a resistance near zero pass.
        EXPECT_NEAR(got.r, want.real(), 1e-6 * std::abs(want) + 1e-9) << hz << " Hz";
        EXPECT_NEAR(got.x, want.imag(), 1e-6 * std::abs(want)) << hz << " Hz";
    }
}

// The expectations show defaults that the text does not state. With no rs, the 1 mH inductor is
// matched with 0.05 Ω in series. With no cp, the wire-wound resistor is matched with 0.1 pF across
// it.
INSTANTIATE_TEST_SUITE_P(
    Parts, PartCircuit,
    ::testing::Values(
        CircuitCase{"CapacitorEsrEsl", "C=100u,esr=50m,esl=50n",
                    [](double w) { return CapacitorCircuit(100e-6, 0.05, 50e-9, w); }},
        CircuitCase{"CapacitorEslFirst", "C=1u,esl=2u,esr=1",
                    [](double w) { return CapacitorCircuit(1e-6, 1, 2e-6, w); }},
        CircuitCase{"InductorRsCp", "L=10m,rs=2,cp=200p",
                    [](double w) { return WithCapacitanceAcross(Z(2, w * 10e-3), 200e-12, w); }},
        CircuitCase{"InductorCpOnly", "L=1m,cp=1n",
                    [](double w) { return WithCapacitanceAcross(Z(0.05, w * 1e-3), 1e-9, w); }},
        CircuitCase{"ResistorLsCp", "R=1k,ls=20n,cp=1p",
                    [](double w) { return WithCapacitanceAcross(Z(1000, w * 20e-9), 1e-12, w); }},
        CircuitCase{"ResistorWireWound", "R=10,ls=50u",
                    [](double w) { return WithCapacitanceAcross(Z(10, w * 50e-6), 0.1e-12, w); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The extras a part does not have, repeated ones and bad values are refused;
// the forms without extras keep their meaning.
struct ExtraCase {
    const char* name;
    const char* text;
    // ok: whether ParsePart should return a part for this text.
    bool ok;
};

class PartExtras : public ::testing::TestWithParam<ExtraCase> {};

TEST_P(PartExtras, ParsesOrRefuses) {
    EXPECT_EQ(ParsePart(GetParam().text).has_value(), GetParam().ok);
}

// esr and esl are accepted only with C, rs and cp only with L, and ls and cp only with R. Each
// extra must be named, given once, non-zero and non-empty. Neither the RC form nor "none" takes
// any extras.
INSTANTIATE_TEST_SUITE_P(Texts, PartExtras,
                         ::testing::Values(ExtraCase{"CapacitorAll", "C=100u,esr=50m,esl=50n",
                                                     true},
                                           ExtraCase{"CapacitorEsrOnly", "C=100u,esr=50m", true},
                                           ExtraCase{"InductorAll", "L=10m,rs=2,cp=200p", true},
                                           ExtraCase{"ResistorAll", "R=1k,ls=20n,cp=1p", true},
                                           ExtraCase{"CapacitorWithCp", "C=100u,cp=1p", false},
                                           ExtraCase{"InductorWithEsl", "L=10m,esl=1n", false},
                                           ExtraCase{"ResistorWithRs", "R=1k,rs=2", false},
                                           ExtraCase{"Repeated", "C=100u,esr=1,esr=2", false},
                                           ExtraCase{"ZeroExtra", "L=10m,rs=0", false},
                                           ExtraCase{"NoExtraValue", "L=10m,rs=", false},
                                           ExtraCase{"BareNumber", "R=1k,2", false},
                                           ExtraCase{"TrailingComma", "C=1u,", false},
                                           ExtraCase{"ExtrasOnSeriesRc", "RC=1k,1u,esl=1n", false},
                                           ExtraCase{"ExtrasOnEmptyClips", "none,cp=1p", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// For a capacitor, esr lands in ohms and esl in seriesHenries. For an inductor, rs lands in ohms
// and cp in parallelFarads.
TEST(PartExtras, NamedValuesLandInTheirPlaces) {
    const auto c = ParsePart("C=100u,esr=50m,esl=50n");
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->farads, 100e-6);
    EXPECT_DOUBLE_EQ(c->ohms, 0.05);
    EXPECT_DOUBLE_EQ(c->seriesHenries.value_or(0), 50e-9);
    const auto l = ParsePart("L=10m,rs=2,cp=200p");
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->ohms, 2);
    EXPECT_DOUBLE_EQ(l->parallelFarads.value_or(0), 200e-12);
    // Without extras the forms mean what they meant: no ESL, no Cp.
    EXPECT_FALSE(ParsePart("C=100u")->seriesHenries);
    EXPECT_FALSE(ParsePart("L=10m")->parallelFarads);
}

}  // namespace
}  // namespace sim
