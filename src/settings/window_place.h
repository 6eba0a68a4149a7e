// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// window.txt beside 1.dat: where the main window was and how large, so it
// opens there again. "key=value" lines in UTF-8:
//
//   geometry=120,80,1280,720    left, top, width, height of the window's
//                               inside, unmaximized
//   maximized=1
//   sweep_window=1130,80,760,700    the same for each tool window opened,
//                                   by its name
//
// A file that cannot be read as such is ignored: the window then opens
// centred at its design size.
namespace settings {

inline constexpr const char* kWindowPlaceFileName = "window.txt";

struct TRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TWindowPlace {
    TRect geometry;
    bool maximized = false;
    // The tool windows' places, by name ("sweep", "sorting", "statistics").
    std::map<std::string, TRect> tools;

    friend bool operator==(const TWindowPlace&, const TWindowPlace&) = default;
};

std::optional<TWindowPlace> ReadWindowPlace(std::string_view text);
std::string WriteWindowPlace(const TWindowPlace& place);

// The remembered place made fit for the screens there are now: no smaller
// than `minimum` and no larger than the screen it is on, and on a screen
// enough to be grabbed (a screen that is gone moves it onto the first one,
// centred). `screens` are the screens' available areas, the primary first.
TRect PlaceOnScreens(const TRect& remembered, const std::vector<TRect>& screens, int minimumWidth,
                     int minimumHeight);

// Where a tool window of `width` x `height` opens when it has no place of
// its own: beside `main`, on the screen `main` is most on, so the readings
// stay in view. The right, the left, below and above, in that order, where
// the screen has room; else where it covers the least of `main`, its left
// half with the readings counting twice. Never
// larger than that screen. All rectangles include the window frames.
TRect PlaceBeside(const TRect& main, int width, int height, const std::vector<TRect>& screens);

}  // namespace settings
