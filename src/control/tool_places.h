// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "settings/window_place.h"

// The screens' available areas, the primary first.
std::vector<settings::TRect> AvailableScreens();

// Where the tool windows open: where each was when the program last closed,
// else beside the main window, so its readings stay in view. The main
// window's placement keeps the places in window.txt.
class ToolPlaces {
  public:
    explicit ToolPlaces(QWidget& mainWindow) : main_(mainWindow) {}

    // Places `tool` before it first shows; `name` is its key in the file.
    void Open(QWidget& tool, const std::string& name);
    // The places read at start.
    void SetKept(std::map<std::string, settings::TRect> kept) { kept_ = std::move(kept); }
    // What to keep: the windows opened this time where they are now, the
    // others where they were.
    std::map<std::string, settings::TRect> Places() const;

  private:
    QWidget& main_;
    std::map<std::string, settings::TRect> kept_;
    std::map<std::string, QPointer<QWidget>> opened_;
};
