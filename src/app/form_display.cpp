// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFrame>
#include <QPlainTextEdit>
#include <algorithm>

#include "app/main.h"
#include "connection/connection_manager.h"
#include "control/meter_screens.h"
#include "control/model_chooser.h"
#include "control/picker_control.h"
#include "window/widget_factory.h"

using widgets::Frame;

namespace {
constexpr int kMemoWidth = 183;
constexpr int kSpacerWidth = 6;
constexpr int kBottomStrip = 2;
}  // namespace

// Creates the display's children inside parent. The event filter is installed on parent, but
// eventFilter only reacts when the watched object is JvPanel3, which is the parent BuildTopArea
// passes here.
void TForm1::BuildDisplay(QWidget* parent) {
    meterScreens->BuildScreens(parent);
    connection->BuildLog(parent);
    JvPanel6 = Frame(parent, "JvPanel6");
    JvPanel7 = Frame(parent, "JvPanel7");
    meterScreens->BuildSleepNotice(parent);
    modelChooser->Build(parent);
    // The pickers are built after the model chooser, and they take its P16.
    pickers->BuildPickers(parent, modelChooser->P16);
    parent->installEventFilter(this);
}

// Splits JvPanel3 into the meter display, a 6-pixel spacer on its right and a 2-pixel strip along
// the bottom. For example, a 1000x151 panel gives a display of 994x149, the spacer at x 994 and
// the strip at y 149.
void TForm1::LayoutDisplay() {
    const int w = JvPanel3->width();
    const int h = JvPanel3->height() - kBottomStrip;
    const QRect display(0, 0, w - kSpacerWidth, h);
    meterScreens->SetGeometry(display);
    // A window wider than its design widens the connection log; the meter's
    // screen keeps its design.
    const int extra = std::max(0, width() - minimumWidth());
    // The memo ends at the display's right edge. With display right 993 and extra 0 it gets x 811
    // and width 183. A window 50 pixels over its minimum gives x 761 and width 233.
    const QRect memo(display.right() + 1 - kMemoWidth - extra, 0, kMemoWidth + extra, h);
    connection->Memo1->setGeometry(memo);
    // P16 gets the very same rectangle as the connection log, so the two overlap.
    modelChooser->P16->setGeometry(memo);
    JvPanel6->setGeometry(display.right() + 1, 0, kSpacerWidth, h);
    JvPanel7->setGeometry(0, h, w, kBottomStrip);
}
