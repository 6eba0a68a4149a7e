// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/window_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using settings::TRect;
using settings::TWindowPlace;

// Each place must come back equal after a write and a read. The three cases are a plain place, a
// maximized place at negative coordinates, and a place with two tool windows, one of them at a
// negative x.
TEST(WindowPlace, ReadsWhatItWrites) {
    for (const TWindowPlace& p :
         {TWindowPlace{{120, 80, 1280, 720}, false, {}},
          TWindowPlace{{-1900, -5, 1024, 600}, true, {}},
          TWindowPlace{{0, 0, 1024, 665},
                       false,
                       {{"sorting", {1030, 0, 880, 640}}, {"sweep", {-900, 40, 1060, 760}}}}}) {
        // ReadWindowPlace gives an empty result for text it refuses, so ASSERT_TRUE guards the
        // dereference that follows.
        const auto back = settings::ReadWindowPlace(settings::WriteWindowPlace(p));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, p);
    }
    // The written form is one "key=value" line per field, each ending in a bare "\n". The geometry
    // is x,y,width,height with commas and no spaces, and maximized is written as 1 or 0.
    EXPECT_EQ(settings::WriteWindowPlace({{1, 2, 3, 4}, true, {}}),
              "geometry=1,2,3,4\nmaximized=1\n");
    // Windows line ends and unknown keys are fine.
    const auto crlf = settings::ReadWindowPlace("colour=blue\r\ngeometry=5,6,1100,700\r\n");
    ASSERT_TRUE(crlf);
    // With no maximized line in the text, the place reads as not maximized.
    EXPECT_EQ(*crlf, (TWindowPlace{{5, 6, 1100, 700}, false, {}}));
}

// Each tool window's place is a line of its own; a file written before they
// had places still reads, and a bad tool line costs only that tool its place.
TEST(WindowPlace, ToolWindowsKeepTheirPlaces) {
    // Tool windows are written after the main window's two lines, each as
    // "<name>_window=x,y,width,height".
    EXPECT_EQ(settings::WriteWindowPlace({{1, 2, 3, 4}, false, {{"sweep", {5, 6, 7, 8}}}}),
              "geometry=1,2,3,4\nmaximized=0\nsweep_window=5,6,7,8\n");
    const auto old = settings::ReadWindowPlace("geometry=150,120,1300,720\nmaximized=0\n");
    ASSERT_TRUE(old);
    EXPECT_EQ(*old, (TWindowPlace{{150, 120, 1300, 720}, false, {}}));
    // The text still reads as a whole, whatever order its lines come in. The later sweep_window
    // line (30,40,900,700) replaces the earlier one. The sorting line with width 0, the statistics
    // line that is not a number and the line with an empty name before "_window" are each dropped.
    const auto mixed = settings::ReadWindowPlace(
        "sweep_window=10,20,1060,760\ngeometry=1,2,1024,665\nsorting_window=1,2,0,5\n"
        "statistics_window=x\n_window=1,2,3,4\nmaximized=1\nsweep_window=30,40,900,700\n");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(*mixed, (TWindowPlace{{1, 2, 1024, 665}, true, {{"sweep", {30, 40, 900, 700}}}}));
}

// Each of these texts must give no place at all. They cover an empty text, no geometry line, three
// or five numbers, a zero or negative size, non-digits, a space after a comma, trailing
// characters, a number past int, and bytes that are not a line of text. They also cover edges past
// the largest int, e.g. 2147483000 + 1024 = 2147484024 > 2147483647.
TEST(WindowPlace, AnythingElseIsNoPlace) {
    for (const std::string text :
         {"", "maximized=1\n", "geometry=1,2,3\n", "geometry=1,2,3,4,5\n", "geometry=1,2,0,4\n",
          "geometry=1,2,3,-4\n", "geometry=a,2,3,4\n", "geometry=1, 2,3,4\n", "geometry=1,2,3,4x\n",
          "geometry=99999999999,2,3,4\n", "geometry=2147483000,0,1024,600\n",
          "geometry=0,2147483647,1024,600\n", "\x01\x02\xff"})
        EXPECT_FALSE(settings::ReadWindowPlace(text)) << text;
}

// One case for PlaceOnScreens: the remembered rectangle, the screens present now, and the
// rectangle expected back. The name becomes the test's name.
struct PlaceCase {
    const char* name;
    TRect remembered;
    std::vector<TRect> screens;
    TRect expected;
};

class PlaceOnScreens : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOnScreens, KeepsTheWindowWithinReach) {
    const PlaceCase& c = GetParam();
    // The last two arguments, 1024 and 600, are the least width and height. NeverBelowTheMinimum
    // shows a remembered 500x300 raised to 1024x600.
    EXPECT_EQ(settings::PlaceOnScreens(c.remembered, c.screens, 1024, 600), c.expected);
}

// kDesk spans x 0..1920, and kLeftOfDesk lies wholly at negative x, ending where kDesk begins.
const TRect kDesk{0, 0, 1920, 1080};
const TRect kLeftOfDesk{-1280, 0, 1280, 1024};

// In PartlyOffPulledBackOn, 1500 + 1024 passes 1920, so x = 1920 − 1024 = 896; likewise y = 1080 −
// 600 = 480. In ScreenGoneCentresOnTheFirst, the window is centred on the first screen: (1920 −
// 1100) / 2 = 410 and (1080 − 700) / 2 = 190. An 800x480 screen smaller than the minimum keeps
// 1024x600 at its top-left corner. An empty screen list returns the rectangle unchanged.
INSTANTIATE_TEST_SUITE_P(
    Screens, PlaceOnScreens,
    testing::Values(
        PlaceCase{"WhereItWas", {100, 50, 1300, 800}, {kDesk}, {100, 50, 1300, 800}},
        PlaceCase{"NeverBelowTheMinimum", {100, 50, 500, 300}, {kDesk}, {100, 50, 1024, 600}},
        PlaceCase{"PartlyOffPulledBackOn", {1500, 900, 1024, 600}, {kDesk}, {896, 480, 1024, 600}},
        PlaceCase{"LargerThanTheScreenShrinks", {0, 0, 3000, 2000}, {kDesk}, {0, 0, 1920, 1080}},
        PlaceCase{"OnTheSecondScreen",
                  {-1200, 100, 1100, 700},
                  {kDesk, kLeftOfDesk},
                  {-1200, 100, 1100, 700}},
        PlaceCase{
            "ScreenGoneCentresOnTheFirst", {-1200, 100, 1100, 700}, {kDesk}, {410, 190, 1100, 700}},
        PlaceCase{"SmallScreenKeepsTheMinimumAtItsCorner",
                  {300, 200, 1024, 600},
                  {{0, 0, 800, 480}},
                  {0, 0, 1024, 600}},
        PlaceCase{"NoScreensLeavesIt", {7, 8, 1100, 700}, {}, {7, 8, 1100, 700}},
        // Edges beyond what an int holds are still measured right.
        PlaceCase{"ReachingPastTheLargestNumberCentres",
                  {2147483000, 2147483000, 1100, 700},
                  {kDesk},
                  {410, 190, 1100, 700}}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// One case for PlaceBeside: the main window, the tool window's wanted width and height, the
// screens, and the rectangle expected.
struct BesideCase {
    const char* name;
    TRect main;
    int width;
    int height;
    std::vector<TRect> screens;
    TRect expected;
};

class PlaceBeside : public testing::TestWithParam<BesideCase> {};

TEST_P(PlaceBeside, LeavesTheMainWindowInView) {
    const BesideCase& c = GetParam();
    // PlaceBeside takes the main window, then width and height, then the screens.
    EXPECT_EQ(settings::PlaceBeside(c.main, c.width, c.height, c.screens), c.expected);
}

// kRightOfDesk begins at x = 1920, where kDesk ends.
const TRect kRightOfDesk{1920, 0, 1920, 1080};

// Right: 1040 + 800 = 1840 fits within 1920. Left: the right edge 880 + 1040 is 1920, so x = 880 −
// 800 = 80. Below: y = 0 + 500. Above: y = 560 − 500 = 60. BesideButUp lowers nothing: y = 1080 −
// 600 = 480. In both no-room cases the corner is x = 1920 − 1062 = 858, with y = 1080 − 790 = 290
// or 0. On the right screen, 3000 + 840 = 3840 is its edge, so x = 3000 − 800 = 2200.
INSTANTIATE_TEST_SUITE_P(
    Tools, PlaceBeside,
    testing::Values(
        BesideCase{
            "RightWhereThereIsRoom", {0, 0, 1040, 700}, 800, 600, {kDesk}, {1040, 0, 800, 600}},
        BesideCase{"LeftWhenTheRightIsFull",
                   {880, 100, 1040, 700},
                   800,
                   600,
                   {kDesk},
                   {80, 100, 800, 600}},
        BesideCase{"BelowWhenNeitherSideHasRoom",
                   {400, 0, 1100, 500},
                   800,
                   500,
                   {kDesk},
                   {400, 500, 800, 500}},
        BesideCase{
            "AboveWhenBelowIsFull", {400, 560, 1100, 520}, 800, 500, {kDesk}, {400, 60, 800, 500}},
        BesideCase{"BesideButUpToStayOnTheScreen",
                   {0, 600, 1000, 480},
                   800,
                   600,
                   {kDesk},
                   {1000, 480, 800, 600}},
        // The main window centred on a common desk, the sweep window too
        // large for either side: a corner, covering the least.
        BesideCase{"NoRoomCoversTheLeast",
                   {447, 192, 1026, 695},
                   1062,
                   790,
                   {kDesk},
                   {858, 290, 1062, 790}},
        // Either corner would cover as much; the right one leaves the
        // readings in view.
        BesideCase{"NoRoomCoversTheRightRatherThanTheReadings",
                   {448, 207, 1026, 695},
                   1062,
                   790,
                   {kDesk},
                   {858, 0, 1062, 790}},
        BesideCase{"OnTheScreenTheMainWindowIsOn",
                   {3000, 0, 840, 700},
                   800,
                   600,
                   {kDesk, kRightOfDesk},
                   {2200, 0, 800, 600}},
        BesideCase{"LargerThanTheScreenShrinks",
                   {0, 0, 1024, 700},
                   2000,
                   1200,
                   {{0, 0, 1280, 1024}},
                   {0, 0, 1280, 1024}},
        BesideCase{"NoScreensRightOfIt", {10, 20, 1000, 600}, 800, 600, {}, {1010, 20, 800, 600}}),
    [](const testing::TestParamInfo<BesideCase>& info) { return std::string(info.param.name); });

}  // namespace
