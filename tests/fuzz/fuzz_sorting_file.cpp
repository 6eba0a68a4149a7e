// SPDX-License-Identifier: GPL-3.0-or-later
// sorting.txt beside 1.dat: the sorting window's choices.

#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "settings/sorting_choices.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const settings::TSortingChoices c = settings::ReadSortingChoices(fuzz::AsText(data, size));

    fuzz::Check(c.settle >= 2 && c.settle <= 50, "settle in range");
    fuzz::Check(std::isfinite(c.spread) && c.spread >= 0.01 && c.spread <= 20, "spread in range");
    fuzz::Check(c.setSize >= 2 && c.setSize <= 1000, "set size in range");
    for (const std::string* text : {&c.bins, &c.within, &c.within2})
        fuzz::Check(text->find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
                    "a kept text stays on its line");

    // What was read is written so that it reads back the same.
    const std::string written = settings::WriteSortingChoices(c);
    fuzz::Check(settings::ReadSortingChoices(written) == c, "choices read back");
    return 0;
}
