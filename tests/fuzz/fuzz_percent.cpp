// SPDX-License-Identifier: GPL-3.0-or-later
// A percentage as typed for matched sets (--within, --within2) and for
// capture (--spread), and what each does with it.

#include <cmath>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "log/capture.h"
#include "log/matching.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::AsText(data, size));
    std::string error;
    const std::optional<double> percent = logcore::ParseWithin(text, error);
    if (!percent) {
        fuzz::Check(!error.empty(), "a refused percentage says why");
        return 0;
    }
    fuzz::Check(error.empty(), "an accepted percentage says nothing");
    const double p = *percent;
    fuzz::Check(std::isfinite(p) && p >= 0 && p < 100, "from 0 up to below 100");

    // Parts of one value always make sets, whatever the bound.
    std::vector<logcore::TMatchPart> parts;
    for (long row = 1; row <= 6; ++row) parts.push_back({row, 4.7e3, 0.01});
    for (const int k : {2, 3}) {
        const logcore::TMatchResult sets = logcore::MatchSets(parts, {k, p, p});
        fuzz::Check(sets.sets.size() == 6 / static_cast<std::size_t>(k) && sets.left.empty(),
                    "equal parts all matched");
    }

    // A part whose readings agree exactly is taken once, whatever the spread.
    if (p > 0) {
        logcore::TCapture capture({3, p});
        int taken = 0;
        for (int i = 0; i < 10; ++i) taken += capture.Feed({1000, 1, 1000});
        fuzz::Check(taken == 1, "a steady part is taken once");
    }
    return 0;
}
