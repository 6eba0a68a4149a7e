// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class ConnectionManager;
class QLabel;
class QWidget;

// Lines that report on the user's own actions: a written workbook, a journal,
// profile or settings file that failed, an opened journal. They go to the
// connection log as before, and to the note line under the grid, which stays
// in view while the connection log is hidden.
class ActionNotes : public QObject {
    Q_OBJECT

  public:
    explicit ActionNotes(ConnectionManager& connection, QObject* parent);
    // Built where the window puts it, under the grid.
    void BuildNoteLine(QWidget* parent);

    void Say(const QString& line);
    // Takes `line` off the note line if it still shows there (it no longer
    // holds); the connection log keeps it.
    void Withdraw(const QString& line);

    // The note line; hidden until a note comes.
    QLabel* LNote = nullptr;

  private:
    ConnectionManager& connection_;
};
