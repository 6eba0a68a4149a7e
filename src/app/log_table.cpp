// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/log_table.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <array>

#include "app/main.h"
#include "control/action_notes.h"
#include "control/profile_control.h"
#include "control/recording_control.h"
#include "control/reference_editor.h"
#include "control/sorting_control.h"
#include "export/si_sheet.h"
#include "log/journal.h"
#include "log/local_time.h"
#include "log/log_row.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"
#include "window/step_spin_box.h"

namespace {

// The row count SetLogHeaders gives the grid; row 0 holds the headers.
constexpr int kSinglePartRows = 16;
// Lexicon D2 items 1..10 head columns 0..9.
constexpr int kFirstHeaderItem = 1;

// The locale's time separator, read off its short time format ("HH:mm" -> ":").
std::string TimeSeparator() {
    // Scans from the first h or H to the first other character. For example, "HH:mm" skips both H
    // and yields ":". A format with no hour letter, or one ending in them, falls back to ":".
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    const qsizetype hours = format.indexOf(QRegularExpression("[hH]"));
    if (hours >= 0) {
        for (qsizetype i = hours; i < format.size(); ++i) {
            const QChar c = format.at(i);
            if (c != 'h' && c != 'H') return QString(c).toStdString();
        }
    }
    return ":";
}

std::string Utf8(const QLabel* label) {
    return label->text().toStdString();
}

}  // namespace

// Kept out of the header. Its writer is opened on the journal folder given to the constructor.
struct LogTable::TJournalState {
    explicit TJournalState(const QString& folder) : writer(folder.toStdString()) {}
    logcore::TJournalWriter writer;
};

LogTable::LogTable(TForm1& form, const QString& journalFolder, QObject* parent)
    : QObject(parent),
      form_(form),
      decimalSeparator_(QString(QLocale().decimalPoint()).toStdString()),
      timeSeparator_(TimeSeparator()),
      journal_(std::make_unique<TJournalState>(journalFolder)) {
    // The grid's cells get the form's lexicons. Its selection and mouse-up callbacks capture this
    // and route to SGSelectCell and SGMouseUp.
    form_.SG->Cells().SetLexicons(&form_.lexicons);
    form_.SG->SelectionAllowed = [this] { return SGSelectCell(); };
    form_.SG->MouseUp = [this](int row, int column) { SGMouseUp(row, column); };
}

LogTable::~LogTable() = default;

QString LogTable::JournalPath() const {
    return QString::fromStdString(journal_->writer.CurrentFile().string());
}

// SE1 goes back to 1, so the next single-mode row lands at position 1. Rows 1 to rows are cleared,
// and the journal starts a new file. LogEmptied then tells listeners that the earlier rows are
// gone.
void LogTable::ResetLogTable(int rows) {
    form_.recording->SE1->setValue(1);
    LogTableModel& cells = form_.SG->Cells();
    cells.SetRowCount(rows);
    cells.ClearRows(1, rows);
    journal_->writer.StartNewLog();
    emit LogEmptied();
}

// Because this resets first, every call also empties the log and starts a new journal file. This
// includes the call made after a change of language.
void LogTable::SetLogHeaders() {
    ResetLogTable(kSinglePartRows);
    LogTableModel& cells = form_.SG->Cells();
    for (int c = 0; c < LogTableModel::kColumns; ++c)
        cells.SetCell(0, c,
                      QString::fromStdString(form_.lexicons.D2.GetItem(kFirstHeaderItem + c)));
}

// In multi mode the position is parsed from SE2's text; if that is not a number, or is below 1, no
// row is written. Single mode takes SE1's value.
void LogTable::AppendLogRow() {
    const bool multi = form_.recording->Mode() == RecordingControl::Multi;
    int position = 0;
    if (multi) {
        bool ok = false;
        position = form_.profileControl->SE2->cleanText().toInt(&ok);
        if (!ok || position < 1) return;
    } else {
        position = form_.recording->SE1->value();
    }

    LogTableModel& cells = form_.SG->Cells();
    // The row must exist to be seen; only rows past the second move the cursor.
    if (position + 1 >= cells.RowCount()) cells.SetRowCount(position + 1);
    if (position > 2) form_.SG->MoveCursor(position, form_.SG->Col());

    const logcore::TLocalTime now = logcore::LocalTimeNow();
    const logcore::TLogRowInput in =
        ShownRow(position, multi ? logcore::TLogMode::Multi : logcore::TLogMode::Single, now);
    const logcore::TLogRowCells row = logcore::BuildLogRowCells(in, form_.lexicons);
    cells.WriteRow(position, row.cells);
    // The verdict is stored only when the built row has a value in the reject column.
    if (row.cells[LogTableModel::kRejectColumn]) cells.SetRowVerdict(position, in.verdict);

    // For example, a row written at 5 leaves logPosition_ at 6. In single mode it also leaves SE1
    // at 6, so the next append goes to the following row.
    logPosition_ = position + 1;
    if (!multi) form_.recording->SE1->setValue(position + 1);
    // Journal reads back the cells just written, so the journal holds what the grid shows.
    Journal(position, in.mode, now);
}

logcore::TLogRowInput LogTable::ShownRow(int position, logcore::TLogMode mode,
                                         const logcore::TLocalTime& now) const {
    logcore::TLogRowInput in;
    // Takes the four meter labels' texts as they read now, in UTF-8.
    in.shown = {Utf8(form_.L_Prim_RLC), Utf8(form_.L_prim_n), Utf8(form_.L_Sec_RLC),
                Utf8(form_.L_sec_n)};
    in.settings = form_.screen.Settings();
    in.memory = form_.screen.Memory();
    in.verdict = form_.screen.State().ToleranceVerdict;
    in.primaryDeviation = form_.reference->PrimaryDeviation();
    in.secondaryDeviation = form_.reference->SecondaryDeviation();
    in.primaryOn = form_.reference->PrimaryOn();
    in.secondaryOn = form_.reference->SecondaryOn();
    in.mode = mode;
    in.position = position;
    // The time text uses the locale's time separator; the decimal separator is the locale's too.
    in.timeText = logcore::LogTimeText(now, timeSeparator_);
    in.decimalSeparator = decimalSeparator_;
    return in;
}

// Builds the same cells AppendLogRow would, but writes nothing. It takes SE2's value without the
// text check, gives an empty name, and turns absent cells into empty strings.
logcore::TJournalRow LogTable::ShownReading() const {
    const bool multi = form_.recording->Mode() == RecordingControl::Multi;
    const int position = multi ? form_.profileControl->SE2->value() : form_.recording->SE1->value();
    const logcore::TLocalTime now = logcore::LocalTimeNow();
    const logcore::TLogMode mode = multi ? logcore::TLogMode::Multi : logcore::TLogMode::Single;
    const logcore::TLogRowCells built =
        logcore::BuildLogRowCells(ShownRow(position, mode, now), form_.lexicons);
    std::array<std::string, logcore::kLogColumns> cells;
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = built.cells[i].value_or("");
    return logcore::MakeJournalRow(now, mode, position, "", std::move(cells), form_.screen.State(),
                                   form_.screen.Settings());
}

void LogTable::Journal(int position, logcore::TLogMode mode, const logcore::TLocalTime& time) {
    const LogTableModel& cells = form_.SG->Cells();
    std::array<std::string, LogTableModel::kColumns> shown;
    for (int c = 0; c < LogTableModel::kColumns; ++c)
        shown[static_cast<std::size_t>(c)] = cells.CellUtf8(position, c);
    // In multi mode column 1 holds the entry's name.
    std::string name = mode == logcore::TLogMode::Multi ? shown[1] : std::string();
    logcore::TJournalRow row =
        logcore::MakeJournalRow(time, mode, position, std::move(name), std::move(shown),
                                form_.screen.State(), form_.screen.Settings());
    // The bin comes from the sorting control's view of the reading now on the screen.
    row.bin = form_.sorting->BinOfShownReading();
    // The grid keeps the measured values derived from the journal row for the export.
    form_.SG->Cells().SetRowMeasured(position, exporter::MeasuredFromJournal(row));
    // A failed append is only reported through notes; the row stays in the grid and RowAppended is
    // still emitted.
    if (const auto failure = journal_->writer.Append(row))
        form_.notes->Say(
            QString::fromStdString(logcore::JournalFailureText(*failure, form_.lexicons)));
    emit RowAppended(row);
}

void LogTable::SelectGridCell(int row, int column) {
    form_.SG->setFocus();
    form_.SG->MoveCursor(row, column);
}

// Only in multi mode, and only for rows 1 to the profile count and columns 0 to 3, does a click
// load that profile entry and show it. Any other click is ignored.
void LogTable::SGMouseUp(int row, int column) {
    if (form_.recording->Mode() != RecordingControl::Multi) return;
    if (row < 1 || row > form_.profiles.ProfileCount() || column < 0 || column > 3) return;
    form_.profiles.LoadProfileEntry(row);
    form_.profileControl->ShowEntry(row);
}

// The cursor may move in multi mode at any time, and in other modes only while recording runs.
bool LogTable::SGSelectCell() const {
    return form_.recording->Mode() == RecordingControl::Multi || form_.recording->Running();
}
