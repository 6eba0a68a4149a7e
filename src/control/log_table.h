// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "log/journal.h"
#include "log/local_time.h"
#include "log/log_row.h"

class ActionNotes;
class LogGrid;
struct TProfileSeam;
class QWidget;
class RecordingControl;
class ReferenceEditor;
class SortingControl;
namespace display {
class TScreenState;
}
namespace i18n {
struct TLexicons;
}

// The log grid's operations: its two layouts, the row append, the cursor, and
// the mouse and selection rules. Every appended row also goes to a journal
// file at once, one file per log (from one emptying of the grid to the next).
class LogTable : public QObject {
    Q_OBJECT

  public:
    // What a row is made of besides the screen: the position and mode of
    // recording, the profile's entry, the reference editor's deviations, the
    // sorting bin. Bad journal writes are said in the note line.
    struct Areas {
        RecordingControl& recording;
        const TProfileSeam& profiles;
        ReferenceEditor& reference;
        SortingControl& sorting;
        ActionNotes& notes;
    };
    // `shownReadings`: the RLCD screen's read-outs as shown.
    LogTable(const i18n::TLexicons& lexicons, const display::TScreenState& screen, Areas areas,
             std::function<logcore::TShownReadings()> shownReadings, const QString& journalFolder,
             QObject* parent);
    ~LogTable() override;

    // SG, for the window to lay out.
    LogGrid* BuildGrid(QWidget* parent);
    LogGrid* SG = nullptr;

    void ResetLogTable(int rows);
    void SetLogHeaders();
    void AppendLogRow();
    void SelectGridCell(int row, int column);
    void SGMouseUp(int row, int column);
    // Whether the user may move the grid's cursor now.
    bool SGSelectCell() const;

    // Position after the last written row; the export reads it.
    int LogPosition() const { return logPosition_; }
    // The multi-mode export counts the whole profile as logged.
    void SetLogPosition(int position) { logPosition_ = position; }
    // Journal file of the current log; empty until its first row.
    QString JournalPath() const;
    // What a row appended now at `position` would be made of.
    logcore::TLogRowInput ShownRow(int position, logcore::TLogMode mode,
                                   const logcore::TLocalTime& now) const;
    // The reading on the screen as the row appended now would be, numbered
    // as the next row.
    logcore::TJournalRow ShownReading() const;

  signals:
    // A row was appended; `row` is what went to the journal.
    void RowAppended(const logcore::TJournalRow& row);
    // The log was emptied: the rows so far are gone from the grid.
    void LogEmptied();

  private:
    void Journal(int position, logcore::TLogMode mode, const logcore::TLocalTime& time);

    const i18n::TLexicons& lexicons_;
    const display::TScreenState& screen_;
    Areas areas_;
    std::function<logcore::TShownReadings()> shownReadings_;
    // The locale's separators, taken once like the display's.
    std::string decimalSeparator_;
    std::string timeSeparator_;
    int logPosition_ = 0;
    struct TJournalState;
    std::unique_ptr<TJournalState> journal_;
};
