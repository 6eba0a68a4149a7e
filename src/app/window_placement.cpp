// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_placement.h"

#include <QFile>
#include <QWidget>
#include <vector>

#include "control/tool_places.h"
#include "files/whole_file.h"
#include "settings/window_place.h"

namespace {

// Keeps Qt's order of x, y, width and height, which the settings rectangle shares.
settings::TRect ToRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

WindowPlacement::WindowPlacement(QWidget& window, QString folder, ToolPlaces& tools)
    : window_(window), folder_(std::move(folder)), tools_(tools) {}

QString WindowPlacement::FilePath() const {
    return folder_ + "/" + settings::kWindowPlaceFileName;
}

// Any failure to open or parse returns before anything changes, so the window and its tools stay
// as they were. Only the first 4096 bytes are read, and a longer file is parsed from that start
// alone. The saved geometry is fitted to the screens there now and kept at least the window's
// minimum size. Maximizing is added to the current window state, not put in its place.
bool WindowPlacement::Restore() {
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 kFarBeyondAPlace = 4096;
    const std::optional<settings::TWindowPlace> place =
        settings::ReadWindowPlace(file.read(kFarBeyondAPlace).toStdString());
    if (!place) return false;
    tools_.SetKept(place->tools);
    const settings::TRect r = settings::PlaceOnScreens(
        place->geometry, AvailableScreens(), window_.minimumWidth(), window_.minimumHeight());
    window_.setGeometry(r.x, r.y, r.width, r.height);
    if (place->maximized) window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    return true;
}

// A maximized window saves its normal geometry, so un-maximizing after the next start gives back
// the size it had before. The result is SaveWholeFile's message, or none.
std::optional<QString> WindowPlacement::Save() const {
    settings::TWindowPlace place;
    place.maximized = window_.isMaximized();
    place.geometry = ToRect(place.maximized ? window_.normalGeometry() : window_.geometry());
    place.tools = tools_.Places();
    return files::SaveWholeFile(FilePath(),
                                QByteArray::fromStdString(settings::WriteWindowPlace(place)));
}

// The icon is tested by drawing a 64x64 pixmap; a null pixmap means nothing can draw it, and an
// empty icon is returned.
QIcon ProgramIcon() {
    QIcon icon(":/icons/rlc-logger.svg");
    // Without the SVG icon engine the icon draws nothing.
    if (icon.pixmap(QSize(64, 64)).isNull()) return {};
    return icon;
}
