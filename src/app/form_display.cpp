// SPDX-License-Identifier: GPL-3.0-or-later
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "app/diode_pictures.h"
#include "app/main.h"
#include "connection/connection_manager.h"
#include "control/language_control.h"
#include "control/model_chooser.h"
#include "control/picker_control.h"
#include "window/widget_factory.h"

using widgets::Frame;
using widgets::Label;

namespace {

constexpr int kMemoWidth = 183;
constexpr int kSpacerWidth = 6;
constexpr int kBottomStrip = 2;

QLabel* Readout(QWidget* parent, const char* name, const QString& text, int pixels, QRect geometry,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    QLabel* l = Label(parent, name, text, pixels);
    l->setGeometry(geometry);
    l->setAlignment(align);
    return l;
}

QFrame* DisplayPanel(QWidget* parent, const char* name) {
    QFrame* p = Frame(parent, name);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, TForm1::kDisplayColour);
    pal.setColor(QPalette::WindowText, Qt::black);
    p->setPalette(pal);
    widgets::SetPixelFont(p, 27);
    return p;
}

QLineEdit* SideEdit(QWidget* parent, const char* name, QRect geometry) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFrame(false);
    e->setGeometry(geometry);
    e->setFocusPolicy(Qt::ClickFocus);
    QPalette see = e->palette();
    see.setColor(QPalette::Base, Qt::transparent);  // the display colour shows through
    e->setPalette(see);
    widgets::SetPixelFont(e, 19);
    return e;
}

}  // namespace

void TForm1::BuildDisplay(QWidget* parent) {
    Panel_RLCD = DisplayPanel(parent, "Panel_RLCD");
    Panel_RD = DisplayPanel(parent, "Panel_RD");
    Panel_U = DisplayPanel(parent, "Panel_U");
    Panel_RD->hide();
    Panel_U->hide();
    BuildRlcdPanel(Panel_RLCD);
    BuildRdPanel(Panel_RD);
    BuildUPanel(Panel_U);

    connection->BuildLog(parent);
    JvPanel6 = Frame(parent, "JvPanel6");
    JvPanel7 = Frame(parent, "JvPanel7");

    // Over all three panels: a sleeping meter is shown on every screen.
    JP5 = Readout(parent, "JP5", "", 40, QRect(150, 45, 220, 56), Qt::AlignCenter);
    JP5->setFrameShape(QFrame::Panel);
    JP5->setAutoFillBackground(true);
    JP5->hide();

    modelChooser->Build(parent);
    pickers->BuildPickers(parent, modelChooser->P16);
    parent->installEventFilter(this);
}

void TForm1::LayoutDisplay() {
    const int w = JvPanel3->width();
    const int h = JvPanel3->height() - kBottomStrip;
    const QRect display(0, 0, w - kSpacerWidth, h);
    for (QFrame* p : {Panel_RLCD, Panel_RD, Panel_U}) p->setGeometry(display);
    // A window wider than its design widens the connection log; the meter's
    // screen keeps its design.
    const int extra = std::max(0, width() - minimumWidth());
    const QRect memo(display.right() + 1 - kMemoWidth - extra, 0, kMemoWidth + extra, h);
    connection->Memo1->setGeometry(memo);
    modelChooser->P16->setGeometry(memo);
    JvPanel6->setGeometry(display.right() + 1, 0, kSpacerWidth, h);
    JvPanel7->setGeometry(0, h, w, kBottomStrip);
}

void TForm1::BuildRlcdPanel(QFrame* p) {
    L_Level_RLC = Readout(p, "L_Level_RLC", "", 27, QRect(8, 2, 140, 30));
    L_Source_RLC = Readout(p, "L_Source_RLC", "", 27, QRect(150, 2, 118, 30));
    L_Source_RLC->hide();
    L_freq_RLC = Readout(p, "L_freq_RLC", "", 27, QRect(270, 2, 130, 30));
    L_Prim_RLC = Readout(p, "L_Prim_RLC", "", 60, QRect(8, 30, 44, 64));
    L_RLC_avto = Readout(p, "L_RLC_avto", "", 19, QRect(50, 32, 14, 22));
    L_prim_n =
        Readout(p, "L_prim_n", "", 60, QRect(60, 30, 320, 64), Qt::AlignRight | Qt::AlignVCenter);
    L_SER_PER1 = Readout(p, "L_SER_PER1", "", 19, QRect(384, 38, 18, 22));
    L_Sec_RLC = Readout(p, "L_Sec_RLC", "", 40, QRect(8, 98, 44, 46));
    L_RQD_avto = Readout(p, "L_RQD_avto", "A", 19, QRect(50, 100, 14, 22));
    L_sec_n =
        Readout(p, "L_sec_n", "", 40, QRect(60, 98, 320, 46), Qt::AlignRight | Qt::AlignVCenter);
    L_SER_PER = Readout(p, "L_SER_PER", "", 19, QRect(384, 106, 18, 22));
    QLabel** column[] = {&L_righ1, &L_righ2, &L_righ3, &L_righ4};
    const char* names[] = {"L_righ1", "L_righ2", "L_righ3", "L_righ4"};
    for (int i = 0; i < 4; ++i)
        *column[i] = Readout(p, names[i], "", 19, QRect(405, 34 + 28 * i, 170, 24));
    L_righ5 = SideEdit(p, "L_righ5", QRect(590, 34, 170, 24));
    L_righ6 = SideEdit(p, "L_righ6", QRect(590, 62, 170, 24));
    // The memo covers this column until the link is up.
    L_righ5->hide();
    L_righ6->hide();
}

void TForm1::BuildRdPanel(QFrame* p) {
    ImList1 = diode::Pictures();
    Im_Diod = Label(p, "Im_Diod", "");
    Im_Diod->setGeometry(8, 40, 60, 80);
    Im_Diod->setScaledContents(true);
    Im_Diod->setPixmap(ImList1[2]);
    RD_prim_R = Readout(p, "RD_prim_R", "", 60, QRect(76, 30, 50, 64));
    RD_Auto = Readout(p, "RD_Auto", "", 19, QRect(124, 32, 14, 22));
    RD_Prim =
        Readout(p, "RD_Prim", "", 60, QRect(140, 30, 320, 64), Qt::AlignRight | Qt::AlignVCenter);
    RD_V = Readout(p, "RD_V", "", 27, QRect(470, 2, 260, 30));
    J_prim = Readout(p, "J_prim", "", 40, QRect(480, 40, 16, 46));
    Joo = Readout(p, "Joo", "", 19, QRect(496, 62, 12, 22));
    RD_J = Readout(p, "RD_J", "", 40, QRect(508, 40, 276, 46));
    RD_J1 = Readout(p, "RD_J1", "", 27, QRect(480, 96, 300, 36));
}

void TForm1::BuildUPanel(QFrame* p) {
    U_Prim = Readout(p, "U_Prim", "", 60, QRect(8, 30, 420, 70), Qt::AlignRight | Qt::AlignVCenter);
    U_vrm = Readout(p, "U_vrm", "", 40, QRect(450, 20, 263, 40));
    U_pp = Readout(p, "U_pp", "", 40, QRect(450, 76, 263, 40));
}
