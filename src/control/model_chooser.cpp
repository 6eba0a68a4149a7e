// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/model_chooser.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>

#include "window/widget_factory.h"

ModelChooser::ModelChooser(QObject* parent) : QObject(parent) {}

QFrame* ModelChooser::Build(QWidget* parent) {
    P16 = widgets::Frame(parent, "P16");
    P16->setAutoFillBackground(true);
    P16->setFrameShape(QFrame::Panel);
    auto* box = new QVBoxLayout(P16);
    box->setContentsMargins(4, 4, 4, 4);
    RG1 = new QGroupBox("Прибор", P16);
    RG1->setObjectName("RG1");
    box->addWidget(RG1);
    auto* radios = new QVBoxLayout(RG1);
    radios->setSpacing(0);
    auto* group = new QButtonGroup(RG1);
    // The pointers to the member fields let the loop fill RB1..RB4 in order, so index i in the
    // button group, in the Clicked signal and in Check all name the same button.
    const std::array<QRadioButton**, 4> buttons{&RB1, &RB2, &RB3, &RB4};
    const char* names[] = {"RB1", "RB2", "RB3", "RB4"};
    const char* captions[] = {"КС15", "КС16", "КС17", "КС19"};
    for (int i = 0; i < 4; ++i) {
        auto* rb = new QRadioButton(captions[i], RG1);
        rb->setObjectName(names[i]);
        group->addButton(rb, i);
        radios->addWidget(rb);
        // Only `clicked` is forwarded. Qt emits it for a user's click but not for setChecked, so
        // Check can move the selection without emitting Clicked. Check's result then tells the
        // caller whether the click handling still has to run.
        connect(rb, &QRadioButton::clicked, this, [this, i] { emit Clicked(i); });
        *buttons[static_cast<std::size_t>(i)] = rb;
    }
    // The chooser starts on the first model, matching the index Check and Clicked use for 0.
    RB1->setChecked(true);
    P16->hide();
    P16->installEventFilter(this);
    return P16;
}

void ModelChooser::Memo1Click() {
    // Once DisableModelChooserClick has run, a click on the connection log no longer shows P16.
    if (!memoClickEnabled_) return;
    P16->show();
    // raise puts the chooser above the connection log it is placed over.
    P16->raise();
}

void ModelChooser::SetShown(bool shown) {
    P16->setVisible(shown);
}

bool ModelChooser::Check(int index) {
    QRadioButton* buttons[] = {RB1, RB2, RB3, RB4};
    // The index is not range-checked: only 0..3 are valid, and any other value reads past the
    // array.
    QRadioButton* rb = buttons[index];
    const bool wasChecked = rb->isChecked();
    rb->setChecked(true);
    return !wasChecked;
}

bool ModelChooser::eventFilter(QObject* watched, QEvent* event) {
    // The pointer leaving the frame hides it. The event is still passed on and never consumed.
    if (watched == P16 && event->type() == QEvent::Leave) P16->hide();
    return QObject::eventFilter(watched, event);
}
