// SPDX-License-Identifier: GPL-3.0-or-later
// A --bins list as typed, or as the sorting window keeps it.

#include <string>

#include "fuzz_support.h"
#include "log/bins.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::AsText(data, size));
    std::string error;
    const std::optional<logcore::TBins> bins = logcore::ParseBins(text, error);
    if (!bins) {
        fuzz::Check(!error.empty(), "a refused list says why");
        return 0;
    }
    fuzz::Check(error.empty(), "an accepted list says nothing");
    const auto& bands = bins->bands;
    fuzz::Check(!bands.empty() && bands.size() <= logcore::kMaxBins, "one to nine bands");

    // Each band as shown reads back as the same band, and the whole list so.
    std::string shown;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const logcore::TBinBand& b = bands[i];
        fuzz::Check(b.lower <= b.upper, "edges in order");
        shown += (i ? "," : "") + logcore::BandText(b);
        // A part on an edge goes to this band or to an earlier one.
        for (const double edge : {b.lower, b.upper}) {
            const std::optional<int> bin = logcore::SortIntoBin(*bins, edge, false);
            fuzz::Check(bin && *bin >= 1 && *bin <= static_cast<int>(i) + 1, "an edge is inside");
            fuzz::Check(logcore::SortIntoBin(*bins, edge, true) == logcore::kBinSecondaryOut,
                        "the secondary rejects a part in a band");
        }
    }
    std::string again;
    const auto reread = logcore::ParseBins(shown, again);
    fuzz::Check(reread && reread->bands == bands, "bands as shown read back");
    fuzz::Check(!logcore::SortIntoBin(*bins, std::nullopt, false), "no deviation, no bin");
    return 0;
}
