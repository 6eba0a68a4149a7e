// SPDX-License-Identifier: GPL-3.0-or-later
// window.txt beside 1.dat: where the window was, put back on the screens there
// are now.

#include <algorithm>
#include <vector>

#include "fuzz_support.h"
#include "settings/window_place.h"

using settings::TRect;

namespace {

// Screen layouts a desk may have when the window opens again.
const std::vector<std::vector<TRect>>& Layouts() {
    static const std::vector<std::vector<TRect>> layouts{
        {{0, 0, 1920, 1080}},
        {{0, 0, 1920, 1040}, {-1280, 0, 1280, 1024}},
        {{0, 0, 800, 480}},
        {{0, 0, 2560, 1440}, {2560, -400, 1080, 1920}},
    };
    return layouts;
}

bool CornerOn(const TRect& r, const TRect& s) {
    return r.x >= s.x && r.x - s.x < s.width && r.y >= s.y && r.y - s.y < s.height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto place = settings::ReadWindowPlace(fuzz::AsText(data, size));
    if (!place) return 0;
    const TRect& g = place->geometry;
    fuzz::Check(g.width > 0 && g.height > 0, "a window has a size");
    fuzz::Check(settings::ReadWindowPlace(settings::WriteWindowPlace(*place)) == place,
                "a place reads back");

    constexpr int kMinimumWidth = 1024;
    constexpr int kMinimumHeight = 600;
    for (const std::vector<TRect>& screens : Layouts()) {
        const TRect r = settings::PlaceOnScreens(g, screens, kMinimumWidth, kMinimumHeight);
        fuzz::Check(r.width >= kMinimumWidth && r.height >= kMinimumHeight, "at least the minimum");
        // Its top left corner on a screen, so the title bar can be grabbed,
        // and no larger than that screen unless the minimum is.
        const auto on = std::find_if(screens.begin(), screens.end(),
                                     [&r](const TRect& s) { return CornerOn(r, s); });
        fuzz::Check(on != screens.end(), "the corner on a screen");
        fuzz::Check(r.width <= std::max(on->width, kMinimumWidth) &&
                        r.height <= std::max(on->height, kMinimumHeight),
                    "no larger than its screen");
    }
    return 0;
}
