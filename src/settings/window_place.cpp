// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/window_place.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace settings {
namespace {

// Whole numbers separated by commas, nothing else.
std::optional<std::vector<int>> Numbers(std::string_view text) {
    std::vector<int> out;
    while (true) {
        int v = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc()) return std::nullopt;
        out.push_back(v);
        text.remove_prefix(static_cast<std::size_t>(r.ptr - text.data()));
        if (text.empty()) return out;
        if (text.front() != ',') return std::nullopt;
        text.remove_prefix(1);
    }
}

// How much of `a` lies on `b`, in pixels. The far edges are summed wide: a
// rectangle may reach beyond what an int holds.
long long Overlap(const TRect& a, const TRect& b) {
    const long long w = std::min(0LL + a.x + a.width, 0LL + b.x + b.width) - std::max(a.x, b.x);
    const long long h = std::min(0LL + a.y + a.height, 0LL + b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// A window whose right or bottom edge no int can hold is no place a screen has.
bool EdgesFit(int x, int y, int width, int height) {
    constexpr long long kMost = std::numeric_limits<int>::max();
    return 0LL + x + width <= kMost && 0LL + y + height <= kMost;
}

// A tool window's key: its name and "_window".
constexpr std::string_view kToolSuffix = "_window";

std::optional<TRect> Rect(std::string_view value) {
    const auto n = Numbers(value);
    if (!n || n->size() != 4 || (*n)[2] <= 0 || (*n)[3] <= 0 ||
        !EdgesFit((*n)[0], (*n)[1], (*n)[2], (*n)[3]))
        return std::nullopt;
    return TRect{(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
}

// The screen `r` lies on most; none: the first.
const TRect& ScreenOf(const TRect& r, const std::vector<TRect>& screens, long long* most) {
    const TRect* screen = &screens.front();
    *most = 0;
    for (const TRect& s : screens)
        if (const long long o = Overlap(r, s); o > *most) {
            *most = o;
            screen = &s;
        }
    return *screen;
}

}  // namespace

std::optional<TWindowPlace> ReadWindowPlace(std::string_view text) {
    std::optional<TRect> geometry;
    bool maximized = false;
    std::map<std::string, TRect> tools;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == "geometry") {
            geometry = Rect(value);
            if (!geometry) return std::nullopt;
        } else if (key == "maximized") {
            maximized = value == "1";
        } else if (key.size() > kToolSuffix.size() && key.ends_with(kToolSuffix)) {
            // A tool window's bad line costs only that window its place.
            if (const auto r = Rect(value))
                tools[std::string(key.substr(0, key.size() - kToolSuffix.size()))] = *r;
        }
    }
    if (!geometry) return std::nullopt;
    return TWindowPlace{*geometry, maximized, std::move(tools)};
}

std::string WriteWindowPlace(const TWindowPlace& p) {
    auto rect = [](const TRect& g) {
        return std::to_string(g.x) + "," + std::to_string(g.y) + "," + std::to_string(g.width) +
               "," + std::to_string(g.height);
    };
    std::string text =
        "geometry=" + rect(p.geometry) + "\nmaximized=" + (p.maximized ? "1" : "0") + "\n";
    for (const auto& [name, r] : p.tools)
        text += name + std::string(kToolSuffix) + "=" + rect(r) + "\n";
    return text;
}

TRect PlaceOnScreens(const TRect& remembered, const std::vector<TRect>& screens, int minimumWidth,
                     int minimumHeight) {
    TRect r = remembered;
    r.width = std::max(r.width, minimumWidth);
    r.height = std::max(r.height, minimumHeight);
    if (screens.empty()) return r;
    // The screen it lies on most; none: the first, centred.
    long long most = 0;
    const TRect* screen = &ScreenOf(r, screens, &most);
    r.width = std::min(r.width, std::max(screen->width, minimumWidth));
    r.height = std::min(r.height, std::max(screen->height, minimumHeight));
    if (most == 0) {
        r.x = screen->x + std::max(0, (screen->width - r.width) / 2);
        r.y = screen->y + std::max(0, (screen->height - r.height) / 2);
        return r;
    }
    // Wholly on that screen where it fits; otherwise its top left corner on
    // it, so the title bar stays within reach.
    r.x = std::max(screen->x, std::min(r.x, screen->x + screen->width - r.width));
    r.y = std::max(screen->y, std::min(r.y, screen->y + screen->height - r.height));
    return r;
}

TRect PlaceBeside(const TRect& main, int width, int height, const std::vector<TRect>& screens) {
    if (screens.empty()) return {main.x + main.width, main.y, width, height};
    long long most = 0;
    const TRect& s = ScreenOf(main, screens, &most);
    const int w = std::max(1, std::min(width, s.width));
    const int h = std::max(1, std::min(height, s.height));
    auto onScreen = [&](long long x, long long y) {
        const long long lastX = std::max<long long>(s.x, static_cast<long long>(s.x) + s.width - w);
        const long long lastY =
            std::max<long long>(s.y, static_cast<long long>(s.y) + s.height - h);
        return TRect{static_cast<int>(std::clamp<long long>(x, s.x, lastX)),
                     static_cast<int>(std::clamp<long long>(y, s.y, lastY)), w, h};
    };
    const long long right = static_cast<long long>(main.x) + main.width;
    const long long left = static_cast<long long>(main.x) - w;
    const long long below = static_cast<long long>(main.y) + main.height;
    const long long above = static_cast<long long>(main.y) - h;
    std::vector<TRect> spots = {onScreen(right, main.y), onScreen(left, main.y),
                                onScreen(main.x, below), onScreen(main.x, above)};
    // No room beside: the corners and edges of the screen and of `main`.
    for (const long long x :
         {right, left, static_cast<long long>(main.x), static_cast<long long>(s.x), right - w})
        for (const long long y :
             {static_cast<long long>(main.y), below, above, below - h, static_cast<long long>(s.y)})
            spots.push_back(onScreen(x, y));
    // The main window's readings are on its left: covering that half
    // counts twice.
    const TRect readings{main.x, main.y, main.width / 2, main.height};
    auto cost = [&](const TRect& r) { return Overlap(r, main) + Overlap(r, readings); };
    const TRect* best = &spots.front();
    long long least = cost(*best);
    for (const TRect& r : spots)
        if (const long long o = cost(r); o < least) {
            least = o;
            best = &r;
        }
    return *best;
}

}  // namespace settings
