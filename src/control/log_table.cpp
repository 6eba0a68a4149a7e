// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/log_table.h"

#include <QComboBox>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <array>
#include <optional>

#include "control/action_notes.h"
#include "control/profile_seam.h"
#include "control/recording_control.h"
#include "control/reference_editor.h"
#include "control/sorting_control.h"
#include "display/screen_state.h"
#include "export/si_sheet.h"
#include "i18n/lexicon.h"
#include "log/journal.h"
#include "log/local_time.h"
#include "log/log_row.h"
#include "platform/utf8_path.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"
#include "window/step_spin_box.h"
#include "window/widget_factory.h"

namespace {

// SetLogHeaders gives the grid this many rows: header row 0 and rows 1 to 15. AppendLogRow grows
// the grid past this when needed.
constexpr int kSinglePartRows = 16;
// Lexicon D2 items 1..10 head columns 0..9.
constexpr int kFirstHeaderItem = 1;

// The locale's time separator, read off its short time format ("HH:mm" -> ":").
std::string TimeSeparator() {
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    const qsizetype hours = format.indexOf(QRegularExpression("[hH]"));
    if (hours >= 0) {
        // Takes the first character after the run of hour letters. "HH:mm" gives ":" and "h.mm"
        // gives "." A format with no hour letter, or with nothing after the hours, falls back to
        // ":".
        for (qsizetype i = hours; i < format.size(); ++i) {
            const QChar c = format.at(i);
            if (c != 'h' && c != 'H') return QString(c).toStdString();
        }
    }
    return ":";
}

}  // namespace

// Holds the journal writer behind a pointer, so the header needs no writer details. The folder
// name goes in as UTF-8.
struct LogTable::TJournalState {
    explicit TJournalState(const QString& folder)
        : writer(platform::Utf8Path(folder.toStdString())) {}
    logcore::TJournalWriter writer;
};

// The decimal and time separators are read from the locale once, here. A later change of locale
// does not reach the log rows.
LogTable::LogTable(const i18n::TLexicons& lexicons, const display::TScreenState& screen,
                   Areas areas, std::function<logcore::TShownReadings()> shownReadings,
                   const QString& journalFolder, QObject* parent)
    : QObject(parent),
      lexicons_(lexicons),
      screen_(screen),
      areas_(areas),
      shownReadings_(std::move(shownReadings)),
      decimalSeparator_(QString(QLocale().decimalPoint()).toStdString()),
      timeSeparator_(TimeSeparator()),
      journal_(std::make_unique<TJournalState>(journalFolder)) {}

LogGrid* LogTable::BuildGrid(QWidget* parent) {
    // Every other method uses SG, so BuildGrid must run before the log is reset, written or
    // clicked.
    SG = new LogGrid(parent);
    SG->setObjectName("SG");
    widgets::SetPixelFont(SG, 15, false);
    SG->Cells().SetLexicons(&lexicons_);
    // The grid asks SGSelectCell before letting the user move the cursor. Mouse releases go to
    // SGMouseUp.
    SG->SelectionAllowed = [this] { return SGSelectCell(); };
    SG->MouseUp = [this](int row, int column) { SGMouseUp(row, column); };
    return SG;
}

LogTable::~LogTable() = default;

QString LogTable::JournalPath() const {
    return QString::fromStdString(platform::PathUtf8(journal_->writer.CurrentFile()));
}

void LogTable::ResetLogTable(int rows) {
    // Recording starts again at row 1, because row 0 holds the headers.
    areas_.recording.SetStartPosition(1);
    LogTableModel& cells = SG->Cells();
    cells.SetRowCount(rows);
    cells.ClearRows(1, rows);
    // Each emptying starts a new journal file before LogEmptied is sent. The file then exists only
    // once its first row is written.
    journal_->writer.StartNewLog();
    emit LogEmptied();
}

void LogTable::SetLogHeaders() {
    ResetLogTable(kSinglePartRows);
    LogTableModel& cells = SG->Cells();
    for (int c = 0; c < LogTableModel::kColumns; ++c)
        cells.SetCell(0, c, QString::fromStdString(lexicons_.D2.GetItem(kFirstHeaderItem + c)));
}

void LogTable::AppendLogRow() {
    const bool multi = areas_.recording.Mode() == RecordingControl::Multi;
    int position = 0;
    if (multi) {
        const std::optional<int> typed = areas_.profiles.TypedEntry();
        // In multi mode a missing entry, or one below 1, writes nothing at all: no grid row, no
        // journal row and no signal.
        if (!typed || *typed < 1) return;
        position = *typed;
    } else {
        position = areas_.recording.StartPosition();
    }

    LogTableModel& cells = SG->Cells();
    // The row must exist to be seen; only rows past the second move the cursor.
    if (position + 1 >= cells.RowCount()) cells.SetRowCount(position + 1);
    if (position > 2) SG->MoveCursor(position, SG->Col());

    // One clock reading serves both the row's time text and the journal row, so the two always
    // agree.
    const logcore::TLocalTime now = logcore::LocalTimeNow();
    const logcore::TLogRowInput in =
        ShownRow(position, multi ? logcore::TLogMode::Multi : logcore::TLogMode::Single, now);
    const logcore::TLogRowCells row = logcore::BuildLogRowCells(in, lexicons_);
    cells.WriteRow(position, row.cells);
    // The verdict is stored only when the reject column has a value.
    if (row.cells[LogTableModel::kRejectColumn]) cells.SetRowVerdict(position, in.verdict);

    logPosition_ = position + 1;
    // In single mode the next row goes below this one. In multi mode the position comes from the
    // profile entry each time.
    if (!multi) areas_.recording.SetStartPosition(position + 1);
    Journal(position, in.mode, now);
}

logcore::TLogRowInput LogTable::ShownRow(int position, logcore::TLogMode mode,
                                         const logcore::TLocalTime& now) const {
    logcore::TLogRowInput in;
    in.shown = shownReadings_();
    in.settings = screen_.Settings();
    in.memory = screen_.Memory();
    in.verdict = screen_.State().ToleranceVerdict;
    in.primaryDeviation = areas_.reference.PrimaryDeviation();
    in.secondaryDeviation = areas_.reference.SecondaryDeviation();
    in.primaryOn = areas_.reference.PrimaryOn();
    in.secondaryOn = areas_.reference.SecondaryOn();
    in.mode = mode;
    in.position = position;
    in.timeText = logcore::LogTimeText(now, timeSeparator_);
    in.decimalSeparator = decimalSeparator_;
    return in;
}

logcore::TJournalRow LogTable::ShownReading() const {
    const bool multi = areas_.recording.Mode() == RecordingControl::Multi;
    // Uses the entry shown rather than the entry typed, and checks no range. Nothing is written to
    // the grid or the journal.
    const int position = multi ? areas_.profiles.ShownEntry() : areas_.recording.StartPosition();
    const logcore::TLocalTime now = logcore::LocalTimeNow();
    const logcore::TLogMode mode = multi ? logcore::TLogMode::Multi : logcore::TLogMode::Single;
    const logcore::TLogRowCells built =
        logcore::BuildLogRowCells(ShownRow(position, mode, now), lexicons_);
    std::array<std::string, logcore::kLogColumns> cells;
    // Cells that the row builder leaves empty become empty strings.
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = built.cells[i].value_or("");
    return logcore::MakeJournalRow(now, mode, position, "", std::move(cells), screen_.State(),
                                   screen_.Settings());
}

void LogTable::Journal(int position, logcore::TLogMode mode, const logcore::TLocalTime& time) {
    const LogTableModel& cells = SG->Cells();
    std::array<std::string, LogTableModel::kColumns> shown;
    // The journal takes the cells back from the grid as written, so it holds exactly what the grid
    // shows.
    for (int c = 0; c < LogTableModel::kColumns; ++c)
        shown[static_cast<std::size_t>(c)] = cells.CellUtf8(position, c);
    // In multi mode column 1 holds the entry's name.
    std::string name = mode == logcore::TLogMode::Multi ? shown[1] : std::string();
    logcore::TJournalRow row =
        logcore::MakeJournalRow(time, mode, position, std::move(name), std::move(shown),
                                screen_.State(), screen_.Settings());
    row.bin = areas_.sorting.BinOfShownReading();
    // The measured values built from the journal row are kept on the grid row.
    SG->Cells().SetRowMeasured(position, exporter::MeasuredFromJournal(row));
    // A failed write is only reported in the note line. The row stays in the grid, and RowAppended
    // is still sent.
    if (const auto failure = journal_->writer.Append(row))
        areas_.notes.Say(QString::fromStdString(logcore::JournalFailureText(*failure, lexicons_)));
    emit RowAppended(row);
}

void LogTable::SelectGridCell(int row, int column) {
    SG->setFocus();
    SG->MoveCursor(row, column);
}

void LogTable::SGMouseUp(int row, int column) {
    if (areas_.recording.Mode() != RecordingControl::Multi) return;
    // Only multi mode reacts to clicks. Example: with 5 profile entries, a click on row 6 or in
    // column 4 is ignored, while row 3 in columns 0 to 3 loads and shows entry 3.
    if (row < 1 || row > areas_.profiles.ProfileCount() || column < 0 || column > 3) return;
    areas_.profiles.LoadProfileEntry(row);
    areas_.profiles.ShowEntry(row);
}

bool LogTable::SGSelectCell() const {
    // In multi mode the cursor can always be moved; in single mode, only while recording runs.
    return areas_.recording.Mode() == RecordingControl::Multi || areas_.recording.Running();
}
