// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main.h"
#include "connection/connection_manager.h"
#include "control/front_panel.h"
#include "control/language_control.h"
#include "control/profile_control.h"
#include "control/publish_control.h"
#include "control/recording_control.h"
#include "window/widget_factory.h"

using widgets::Button;
using widgets::Combo;
using widgets::Frame;
using widgets::Label;

// Panel_top becomes one row. On the left is a column 209 pixels wide; on the right is a part with
// stretch 1 that takes all the remaining width.
void TForm1::BuildTopArea(QWidget* parent) {
    auto* row = widgets::Row(parent);

    // Left: display-mode buttons, recording mode and profile buttons.
    Panel3 = Frame(parent, "Panel3");
    Panel3->setFixedWidth(209);
    Panel3->setFrameShape(QFrame::StyledPanel);
    row->addWidget(Panel3);
    auto* left = widgets::Column(Panel3, {2, 2, 2, 2}, 2);

    Panel6 = Frame(Panel3, "Panel6");
    Panel6->setFixedHeight(35);
    left->addWidget(Panel6);
    auto* modes = new QHBoxLayout(Panel6);
    modes->setContentsMargins(4, 3, 4, 3);
    // The controls build their buttons before AddAll reads their pointers. The same build-then-add
    // order holds for every builder call below.
    frontPanel->BuildModeButtons(Panel6);
    widgets::AddAll(modes, {frontPanel->Button2, frontPanel->Button1, frontPanel->Button3});

    Panel1 = Frame(Panel3, "Panel1");
    // With stretch 1, Panel1 gets all the height the column has left after Panel6's fixed 35
    // pixels.
    left->addWidget(Panel1, 1);
    auto* profile = widgets::Column(Panel1, {4, 2, 4, 2}, 3);
    profile->addWidget(recording->BuildModeChooser(Panel1));
    profile->addWidget(profileControl->BuildCaption(Panel1));
    Panel5 = Frame(Panel1, "Panel5");
    profile->addWidget(Panel5);
    // SB1 and SB2 share row 0. SB3 and SB4 each span both columns, in rows 1 and 2.
    auto* profileButtons = new QGridLayout(Panel5);
    profileButtons->setContentsMargins(0, 0, 0, 0);
    profileButtons->setSpacing(3);
    const ProfileControl& p = *profileControl;
    // p was bound before this call, but it reads SB1 to SB4 only afterwards, so it sees the
    // buttons this call sets up.
    profileControl->BuildFileButtons(Panel5);
    profileButtons->addWidget(p.SB1, 0, 0);
    profileButtons->addWidget(p.SB2, 0, 1);
    profileButtons->addWidget(p.SB3, 1, 0, 1, 2);
    profileButtons->addWidget(p.SB4, 2, 0, 1, 2);

    // Right: meter function buttons, connection, and the display.
    Panel4 = Frame(parent, "Panel4");
    row->addWidget(Panel4, 1);
    auto* right = widgets::Column(Panel4);
    P5 = Frame(Panel4, "P5");
    right->addWidget(P5);
    auto* p5 = widgets::Column(P5);

    JvPanel5 = Frame(P5, "JvPanel5");
    JvPanel5->setFixedHeight(41);
    p5->addWidget(JvPanel5);
    auto* bar = widgets::Row(JvPanel5, {2, 2, 2, 2}, 0);
    JvPanel1 = Frame(JvPanel5, "JvPanel1");
    // Fixed at 604 pixels. The stretch added after the buttons keeps them packed at the left of
    // this width.
    JvPanel1->setFixedWidth(604);
    bar->addWidget(JvPanel1);
    auto* functions = widgets::Row(JvPanel1, {4, 4, 4, 4}, 4);
    frontPanel->BuildFunctionButtons(JvPanel1);
    const FrontPanel& keys = *frontPanel;
    widgets::AddAll(functions, {keys.SP4, keys.SP3, keys.SP2, keys.SBe1, keys.SP5,
                                language->BuildChooser(JvPanel1)});
    functions->addStretch(1);

    P_connect = Frame(JvPanel5, "P_connect");
    P_connect->setFixedSize(220, 34);
    // The stretch before P_connect pushes the fixed 220x34 connection box to the right end of the
    // bar.
    bar->addStretch(1);
    bar->addWidget(P_connect);
    auto* connect = new QHBoxLayout(P_connect);
    connect->setContentsMargins(2, 2, 2, 2);
    // This call creates B2 and CheckBox_connect_auto, which the layout takes next.
    connection->BuildConnectControls(P_connect);
    // Publishing sits with the link: both are about where readings go.
    connect->addWidget(connection->B2);
    connect->addWidget(connection->CheckBox_connect_auto);
    connect->addWidget(publishing->BuildButton(P_connect));

    JvPanel3 = Frame(P5, "JvPanel3");
    // Fixed at 151 pixels high. LayoutDisplay takes its 2-pixel strip off this, leaving 149 pixels
    // for the display and the memo.
    JvPanel3->setFixedHeight(151);
    p5->addWidget(JvPanel3);
    // Called last. Its filter on JvPanel3 lets each later resize of the panel re-run
    // LayoutDisplay.
    BuildDisplay(JvPanel3);
}
