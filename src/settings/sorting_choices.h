// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// sorting.txt beside 1.dat: the sorting window's choices, so a bench that
// sorts the same parts every day finds them set. "key=value" lines in UTF-8:
//
//   bins=1%,2%,5%      the bins as typed (checked again when used)
//   settle=3           capture: reports that must agree, 2..50
//   spread=0.5         capture: their spread in percent, 0.01..20
//   beep=1             capture: a beep per logged part
//   set_size=2         matched sets: parts per set, 2..1000
//   within=1           matched sets: the bound as typed
//   within2=           the secondary's bound as typed, empty for none
//
// Lines that are not such, unknown keys and values out of range are skipped:
// the choice keeps its default.
namespace settings {

inline constexpr const char* kSortingChoicesFileName = "sorting.txt";

struct TSortingChoices {
    std::string bins;
    int settle = 3;
    double spread = 0.5;
    bool beep = false;
    int setSize = 2;
    std::string within = "1";
    std::string within2;

    friend bool operator==(const TSortingChoices&, const TSortingChoices&) = default;
};

TSortingChoices ReadSortingChoices(std::string_view text);
std::string WriteSortingChoices(const TSortingChoices& choices);

}  // namespace settings
