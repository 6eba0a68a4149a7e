// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "i18n/lexicon.h"

class ActionNotes;
class LogGrid;
class QPushButton;
class QWidget;

// Grid rows the export writes (header row included): up to the log position,
// and on to the last row that holds a text.
int ExportedRows(int logPosition, int lastFilledRow, int gridRows);

// Button4: the log grid as a workbook in the exports folder beside 1.dat,
// opened with the desktop's spreadsheet program afterwards.
class ExportControl : public QObject {
    Q_OBJECT

  public:
    // Opens a written workbook; false when nothing could open it.
    using TOpener = std::function<bool(const QString& path)>;

    // What the export reads of the log: the grid as shown, and the position
    // after the last row recorded.
    struct Log {
        std::function<const LogGrid&()> grid;
        std::function<int()> position;
    };

    ExportControl(const i18n::TLexicons& lexicons, ActionNotes& notes, Log log,
                  QString exportFolder, TOpener opener, QObject* parent);
    QPushButton* BuildButton(QWidget* parent);

    // Returns the workbook's path, empty when none was written.
    QString ExportToExcel();
    void Button4Click() { ExportToExcel(); }

    const QString& Folder() const { return folder_; }

  signals:
    // Before the grid is read: a run stops, and the log position takes its
    // final place.
    void Exporting();

  private:
    QString NewFilePath() const;
    void ShowError(const QString& reason);

    const i18n::TLexicons& lexicons_;
    ActionNotes& notes_;
    Log log_;
    QString folder_;
    TOpener opener_;

  public:
    QPushButton* Button4 = nullptr;
};
