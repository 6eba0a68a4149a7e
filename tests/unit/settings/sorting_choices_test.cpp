// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/sorting_choices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using settings::TSortingChoices;

TEST(SortingChoices, ReadsWhatItWrites) {
    const TSortingChoices c{"-1%:+2%,5%", 5, 0.25, true, 4, "0,5%", "2"};
    EXPECT_EQ(settings::ReadSortingChoices(settings::WriteSortingChoices(c)), c);
    EXPECT_EQ(settings::WriteSortingChoices({}),
              "bins=\nsettle=3\nspread=0.5\nbeep=0\nset_size=2\nwithin=1\nwithin2=\n");
    // Windows line ends and unknown keys are fine.
    EXPECT_EQ(settings::ReadSortingChoices("colour=blue\r\nsettle=7\r\nbins=1%\r\n"),
              (TSortingChoices{"1%", 7, 0.5, false, 2, "1", ""}));
}

// A value that is not one keeps the default, and the other lines still count.
TEST(SortingChoices, BadValuesKeepTheirDefault) {
    const TSortingChoices read = settings::ReadSortingChoices(
        "settle=1\nspread=0\nbeep=yes\nset_size=1001\nsettle=x\nspread=1e9\n"
        "garbage\n\x01\xff\nwithin2=3%\n");
    EXPECT_EQ(read, (TSortingChoices{"", 3, 0.5, false, 2, "1", "3%"}));
    EXPECT_EQ(settings::ReadSortingChoices("").settle, 3);
}

// A typed text with a line break would end up as another key.
TEST(SortingChoices, TextsThatWouldBreakTheFileAreNotWritten) {
    TSortingChoices c;
    c.bins = "1%\nsettle=50";
    const std::string text = settings::WriteSortingChoices(c);
    EXPECT_EQ(text.find("settle=50"), std::string::npos) << text;
    EXPECT_EQ(settings::ReadSortingChoices(text).settle, 3);
}

}  // namespace
