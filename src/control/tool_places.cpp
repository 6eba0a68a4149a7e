// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/tool_places.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Copies a Qt rectangle field by field into the settings type, so the placement code works without
// Qt.
settings::TRect ToRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

// Without a primary screen, every screen is listed in Qt's order. Otherwise the primary is skipped
// in the loop so that it appears once, in front.
std::vector<settings::TRect> AvailableScreens() {
    std::vector<settings::TRect> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) screens.push_back(ToRect(primary->availableGeometry()));
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary) screens.push_back(ToRect(s->availableGeometry()));
    return screens;
}

// Registering under `name` replaces any earlier tool of that name. A place kept from last time
// wins and is fitted onto today's screens without going below the tool's minimum size.
void ToolPlaces::Open(QWidget& tool, const std::string& name) {
    opened_[name] = &tool;
    const std::vector<settings::TRect> screens = AvailableScreens();
    if (const auto kept = kept_.find(name); kept != kept_.end()) {
        const settings::TRect r = settings::PlaceOnScreens(
            kept->second, screens, tool.minimumWidth(), tool.minimumHeight());
        tool.setGeometry(r.x, r.y, r.width, r.height);
        return;
    }
    // A window not yet shown has no frame: it takes the main window's.
    const QRect frame = main_.frameGeometry();
    const QRect inside = main_.geometry();
    // The margins are the frame's thickness on each side. For example, a frame at x=100 around an
    // inside at x=108 gives a left margin of 8.
    const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                           frame.right() - inside.right(), frame.bottom() - inside.bottom());
    const int extraWidth = margins.left() + margins.right();
    const int extraHeight = margins.top() + margins.bottom();
    const settings::TRect r = settings::PlaceBeside(ToRect(frame), tool.width() + extraWidth,
                                                    tool.height() + extraHeight, screens);
    // The placement covers the frame, so the margins are taken back off to get the inside
    // geometry. Neither side may drop below the tool's minimum.
    tool.setGeometry(r.x + margins.left(), r.y + margins.top(),
                     std::max(tool.minimumWidth(), r.width - extraWidth),
                     std::max(tool.minimumHeight(), r.height - extraHeight));
}

// A tool that has since been destroyed leaves a null QPointer, so its name keeps the place read at
// start.
std::map<std::string, settings::TRect> ToolPlaces::Places() const {
    std::map<std::string, settings::TRect> places = kept_;
    for (const auto& [name, tool] : opened_)
        if (tool) places[name] = ToRect(tool->geometry());
    return places;
}
