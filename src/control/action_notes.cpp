// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/action_notes.h"

#include <QLabel>

#include "connection/connection_manager.h"
#include "control/lang_client.h"
#include "window/widget_factory.h"

ActionNotes::ActionNotes(ConnectionManager& connection, QObject* parent)
    : QObject(parent), connection_(connection) {}

void ActionNotes::BuildNoteLine(QWidget* parent) {
    LNote = widgets::Label(parent, "LNote", QString(), 13);
    LNote->setTextInteractionFlags(Qt::TextSelectableByMouse);  // a path can be copied
    LNote->setFocusPolicy(Qt::NoFocus);
    LNote->setSizePolicy(QSizePolicy::Ignored,
                         QSizePolicy::Preferred);  // a long path never widens the window
    LNote->setContentsMargins(4, 1, 4, 1);
    LNote->hide();
    TLangManClient::MarkNotTranslatable(LNote);  // says what happened, in its own words
}

void ActionNotes::Say(const QString& line) {
    connection_.Log(line);
    LNote->setText(line);
    LNote->setToolTip(line);
    LNote->show();
}

void ActionNotes::Withdraw(const QString& line) {
    if (line.isEmpty() || LNote->text() != line) return;
    LNote->clear();
    LNote->setToolTip(QString());
    LNote->hide();
}
