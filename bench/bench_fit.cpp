// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the time an equivalent-circuit fit of a 14-point sweep takes, per
// model and for auto (which fits every model that suits the part), on parts
// of the simulated meter with 0.1 % noise. No assertions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "fit/fit.h"
#include "sim/part.h"

namespace {

// Builds the sweep the fit is timed on: the part's series impedance at each of the 14 frequencies,
// with resistance and reactance each scaled by its own factor within ±0.1 %. The generator has a
// fixed seed, so every call for the same part gives the same points.
std::vector<fit::TImpedancePoint> Sweep(const char* part) {
    static constexpr double kHz[] = {100, 120, 1e3, 1e4, 2e4, 3e4, 4e4,
                                     5e4, 6e4, 7e4, 8e4, 9e4, 1e5, 1.5e5};
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-1e-3, 1e-3);
    std::vector<fit::TImpedancePoint> points;
    for (double hz : kHz) {
        // The part text is parsed again at each frequency, and the result is dereferenced
        // unchecked, so every part text in the cases must parse.
        const sim::TImpedance z = sim::SeriesImpedance(*sim::ParsePart(part), hz);
        // The resistance's noise draw comes on its own statement, before the reactance's, so the
        // order of draws from the generator is fixed.
        const double r = z.r * (1 + noise(rng));
        points.push_back({hz, r, z.x * (1 + noise(rng))});
    }
    return points;
}

}  // namespace

int main(int argc, char** argv) {
    // At least 1 round, so the vector of times is never empty and the median and longest reads are
    // in range.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    struct Case {
        const char* label;
        const char* part;
        // An empty model asks Fit for auto, which fits every model that suits the part.
        std::optional<fit::TModel> model;
    };
    const Case cases[] = {
        {"capacitor", "C=100u,esr=50m,esl=50n", fit::TModel::Capacitor},
        {"inductor ", "L=10m,rs=2,cp=200p", fit::TModel::Inductor},
        {"resistor ", "R=10,ls=50u", fit::TModel::Resistor},
        {"auto (C) ", "C=100u,esr=50m,esl=50n", std::nullopt},
        {"auto (L) ", "L=10m,rs=2,cp=200p", std::nullopt},
        {"auto (R) ", "R=100k,cp=10p", std::nullopt},
    };
    std::printf("fit of a 14-point sweep, %d rounds each (goal: under 5 ms)\n", rounds);
    std::printf("model       median us   longest us   residual %%\n");
    for (const Case& c : cases) {
        const auto points = Sweep(c.part);
        std::vector<double> us;
        double rms = 0;
        for (int i = 0; i < rounds; ++i) {
            const auto start = std::chrono::steady_clock::now();
            // Only the fit is inside the timed span, because the sweep is built once per case
            // before the rounds.
            const fit::TFitOutcome o = fit::Fit(points, c.model);
            us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
            // Keeps the residual of the last round that produced a fit; it stays 0 if no round
            // did.
            if (o.fit) rms = o.fit->rmsPercent;
        }
        std::sort(us.begin(), us.end());
        // After sorting, the middle element is the median: with 200 rounds that is index 100, the
        // upper of the two middle times. The last element is the longest.
        std::printf("%s   %9.1f   %10.1f   %9.3f\n", c.label, us[us.size() / 2], us.back(), rms);
    }
    return 0;
}
