// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim/part.h"

namespace fit {
namespace {

// The frequencies a full sweep visits, hertz.
const std::vector<double> kSweepHz{100, 120, 1e3, 1e4, 2e4, 3e4, 4e4,
                                   5e4, 6e4, 7e4, 8e4, 9e4, 1e5, 1.5e5};

// The simulated part's impedance at each frequency, each component off by up
// to `noise` of itself (a fixed sequence, the same every run).
std::vector<TImpedancePoint> Sweep(const char* part, double noise,
                                   const std::vector<double>& hz = kSweepHz) {
    // Fixed seed 7, so every run sees the same noise. rng() returns a value in [0, 2^32); dividing
    // by 4294967296 gives [0, 1), and 2x-1 maps that to [-1, 1). Each factor therefore lies in
    // [1-noise, 1+noise). For example, with noise 1e-3, a draw of 2^31 gives exactly 1.
    std::mt19937 rng(7);
    auto jitter = [&] { return 1 + noise * (2.0 * static_cast<double>(rng()) / 4294967296.0 - 1); };
    std::vector<TImpedancePoint> points;
    for (double f : hz) {
        // The part strings in this file are all known to parse, so the result is dereferenced
        // without a check.
        const sim::TImpedance z = sim::SeriesImpedance(*sim::ParsePart(part), f);
        const double r = z.r * jitter();
        // Resistance and reactance are jittered by separate draws, so their errors are
        // independent.
        points.push_back({f, r, z.x * jitter()});
    }
    return points;
}

// An expected element: its value, or (bound) that it is reported as an upper
// bound no larger than `value`.
struct Want {
    double value;
    bool bound = false;
};

struct ModelCase {
    const char* name;
    const char* part;
    TModel model;
    // Elements in the model's order: C, ESR, ESL for a capacitor; L, Rs, Cp for an inductor; R,
    // Ls, Cp for a resistor.
    Want elements[3];
    double resonanceHz;  // 0: none expected
    bool resonanceInRange;
};

// Resonance is 1/(2π√(LC)). For 100 µF and 50 nH, √(5e-12) = 2.236e-6, which gives 71176 Hz,
// inside the 150 kHz sweep. For 100 nF with 1 µH, and for 1 mH with 100 pF, it is 503292 Hz, above
// the sweep, so it is reported as not in range. For 10 mH with 200 pF it is 112540 Hz.
const ModelCase kModels[] = {
    {"CapacitorResonatingInRange",
     "C=100u,esr=50m,esl=50n",
     TModel::Capacitor,
     {{100e-6}, {0.05}, {50e-9}},
     71176,
     true},
    {"CapacitorResonatingAbove",
     "C=100n,esr=1,esl=1u",
     TModel::Capacitor,
     {{100e-9}, {1}, {1e-6}},
     503292,
     false},
    {"CapacitorWithoutMeasurableEsl",
     "C=1u,esr=500m",
     TModel::Capacitor,
     {{1e-6}, {0.5}, {20e-9, true}},
     0,
     false},
    {"InductorResonatingInRange",
     "L=10m,rs=2,cp=200p",
     TModel::Inductor,
     {{10e-3}, {2}, {200e-12}},
     112540,
     true},
    {"InductorResonatingAbove",
     "L=1m,rs=500m,cp=100p",
     TModel::Inductor,
     {{1e-3}, {0.5}, {100e-12}},
     503292,
     false},
    {"WireWoundResistor",
     "R=10,ls=50u",
     TModel::Resistor,
     {{10}, {50e-6}, {100e-12, true}},
     0,
     false},
    {"ResistorWithCapacitanceAcross",
     "R=100k,cp=10p",
     TModel::Resistor,
     {{100e3}, {500e-6, true}, {10e-12}},
     0,
     false},
};

struct NoiseCase {
    const char* name;
    double noise;
    double tolerance;  // relative, on every element and the resonance
};
// Noise of 0.1% per component is allowed 3% relative error; exact points are allowed 0.01%.
const NoiseCase kNoise[] = {{"Exact", 0, 1e-4}, {"Noisy", 1e-3, 0.03}};

using Param = std::tuple<ModelCase, NoiseCase>;
class FitModels : public ::testing::TestWithParam<Param> {};

void ExpectElements(const TFit& fit, const ModelCase& m, const NoiseCase& n) {
    for (std::size_t i = 0; i < 3; ++i) {
        const TFittedElement& e = fit.elements[i];
        const Want& want = m.elements[i];
        SCOPED_TRACE(std::string(ElementKey(e.element)));
        // ASSERT, because a bound compared against a value, or the other way round, would make the
        // remaining checks meaningless.
        ASSERT_EQ(e.bound, want.bound) << e.value;
        // A bound must be a positive number below the expected upper limit.
        if (want.bound) {
            EXPECT_GT(e.value, 0);
            EXPECT_LT(e.value, want.value);
            continue;
        }
        EXPECT_NEAR(e.value, want.value, n.tolerance * want.value);
        if (n.noise > 0) {
            // The uncertainty says how far off the value may be.
            EXPECT_GT(e.sigma, 0);
            // The 1e-4 relative floor keeps a near-exact value with a tiny sigma from failing the
            // six-sigma test.
            EXPECT_LT(std::abs(e.value - want.value), 6 * e.sigma + 1e-4 * want.value);
        }
    }
}

TEST_P(FitModels, RecoverThePartsCircuit) {
    const auto& [m, n] = GetParam();
    const TFitOutcome o = FitModel(Sweep(m.part, n.noise), m.model);
    ASSERT_TRUE(o.fit);
    ExpectElements(*o.fit, m, n);
    EXPECT_TRUE(o.fit->sound);
    // 14 is the size of kSweepHz; every point counts.
    EXPECT_EQ(o.fit->points, 14);
    EXPECT_LT(o.fit->rmsPercent, n.noise > 0 ? 0.2 : 0.01);
    if (m.resonanceHz > 0) {
        ASSERT_TRUE(o.fit->resonanceHz);
        // The extra 1 Hz gives the exact case some absolute slack.
        EXPECT_NEAR(*o.fit->resonanceHz, m.resonanceHz, n.tolerance * m.resonanceHz + 1);
    } else {
        EXPECT_FALSE(o.fit->resonanceHz);
    }
    // Also checked when no resonance is expected, where it must be false.
    EXPECT_EQ(o.fit->resonanceInRange, m.resonanceInRange);
}

TEST_P(FitModels, AutoPicksTheModel) {
    const auto& [m, n] = GetParam();
    const TFitOutcome o = FitAuto(Sweep(m.part, n.noise));
    ASSERT_TRUE(o.fit);
    // Models are compared through ModelName so a failure prints readable names.
    EXPECT_EQ(ModelName(o.fit->model), ModelName(m.model));
    ExpectElements(*o.fit, m, n);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, FitModels, ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kNoise)),
    [](const auto& info) {
        // Combine runs every part with every noise level, giving names such as
        // CapacitorResonatingInRangeNoisy.
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// A model that is no description of the part says so by its residual.
struct WrongCase {
    const char* name;
    const char* part;
    TModel model;
};

class WrongModel : public ::testing::TestWithParam<WrongCase> {};

TEST_P(WrongModel, LeavesALargeResidual) {
    const TFitOutcome o = FitModel(Sweep(GetParam().part, 1e-3), GetParam().model);
    ASSERT_TRUE(o.fit);
    // A forced model that cannot describe the part still fits, but its RMS error stays above 5%.
    EXPECT_GT(o.fit->rmsPercent, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Forced, WrongModel,
    ::testing::Values(WrongCase{"CapacitorOnAnInductor", "L=10m,rs=2,cp=200p", TModel::Capacitor},
                      WrongCase{"InductorOnACapacitor", "C=100u,esr=50m,esl=50n", TModel::Inductor},
                      WrongCase{"ResistorOnAResonatingCapacitor", "C=100u,esr=50m,esl=50n",
                                TModel::Resistor}),
    [](const auto& info) { return std::string(info.param.name); });

// Three elements need three frequencies; points that carry no figure do not count.
struct FewCase {
    const char* name;
    std::vector<TImpedancePoint> points;
};

class TooFewPoints : public ::testing::TestWithParam<FewCase> {};

TEST_P(TooFewPoints, AreRefusedForEveryModel) {
    // An empty optional asks Fit to choose the model itself, and that path must refuse too.
    for (std::optional<TModel> m :
         {std::optional<TModel>(), std::optional(TModel::Capacitor),
          std::optional(TModel::Inductor), std::optional(TModel::Resistor)}) {
        const TFitOutcome o = Fit(GetParam().points, m);
        EXPECT_FALSE(o.fit);
        EXPECT_EQ(o.problem, TFitProblem::TooFewPoints);
    }
}

// Only distinct frequencies count, and a point with zero impedance or NaN carries nothing, so each
// of these cases has fewer than three usable points.
INSTANTIATE_TEST_SUITE_P(
    Points, TooFewPoints,
    ::testing::Values(
        FewCase{"None", {}}, FewCase{"Two", {{100, 1, -10}, {1000, 1, -1}}},
        FewCase{"ThreeAtTwoFrequencies", {{100, 1, -10}, {100, 1, -10.1}, {1000, 1, -1}}},
        FewCase{"ThirdCarriesNothing", {{100, 1, -10}, {1000, 1, -1}, {1e4, 0, 0}}},
        FewCase{"ThirdNotANumber", {{100, 1, -10}, {1000, 1, -1}, {1e4, std::nan(""), -0.1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FitPoints, OrderOfThePointsDoesNotMatter) {
    auto points = Sweep("C=100u,esr=50m,esl=50n", 0);
    // Reversed exact points must give the same C and the same in-range resonance as the ascending
    // sweep.
    std::reverse(points.begin(), points.end());
    const TFitOutcome o = FitModel(points, TModel::Capacitor);
    ASSERT_TRUE(o.fit);
    EXPECT_NEAR(o.fit->elements[0].value, 100e-6, 1e-9);
    EXPECT_TRUE(o.fit->resonanceInRange);
}

// The bound on an element the points cannot show is small: the size a reading
// could just tell from zero, not a wild number.
TEST(FitPoints, BoundOnAnUnmeasurableEslIsTight) {
    const TFitOutcome o = FitModel(Sweep("C=1u,esr=500m", 0), TModel::Capacitor);
    ASSERT_TRUE(o.fit);
    ASSERT_TRUE(o.fit->elements[2].bound);
    // The sweep cannot show this ESL, yet the bound stays below 10 nH, tighter than the 20 nH used
    // in kModels.
    EXPECT_LT(o.fit->elements[2].value, 10e-9);
    // Values() reports a bound element as 0 rather than its bound.
    EXPECT_EQ(o.fit->Values()[2], 0);
}

}  // namespace
}  // namespace fit
