// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "i18n/lexicon.h"
#include "log/journal.h"

class ActionNotes;
class LogGrid;
class LogTableModel;
class QPushButton;
class QWidget;

// BJournal: any journal file shown in the log grid, read-only, so a log that
// a click emptied can be seen and exported again. The log itself goes on
// underneath: a new row, the clear button, a mode or language switch, or the
// button again bring it back.
class JournalView : public QObject {
    Q_OBJECT

  public:
    // Picks the journal to open; empty for none. By default a file dialog
    // that starts in `journalFolder`.
    using TChooser = std::function<QString(const QString& journalFolder)>;

    // The grid it shows a journal in, and the last position the grid holds.
    struct Grid {
        std::function<LogGrid&()> grid;
        std::function<int()> lastPosition;
    };

    JournalView(const i18n::TLexicons& lexicons, ActionNotes& notes, Grid grid,
                QString journalFolder, QObject* parent);
    // The button and its shortcut, which belongs to the window `parent` is in.
    QPushButton* BuildButton(QWidget* parent);

    void BJournalClick();
    // Shows `path`; false (with a note saying why) when it cannot be read.
    bool Open(const QString& path);
    void ShowLog();
    bool Showing() const;
    // The button's caption in the current language.
    void ApplyTexts();

    void SetChooser(TChooser chooser) { chooser_ = std::move(chooser); }

  private:
    QString Choose() const;
    // Reads the journal at `path` into `view`; false when it cannot be shown.
    // `problem` is the first thing found wrong, `leftOut` the rows whose
    // position the grid cannot hold.
    bool Fill(const QString& path, LogTableModel& view, long& leftOut,
              std::optional<logcore::TJournalProblem>& problem) const;

    QString Text(int item) const;

    const i18n::TLexicons& lexicons_;
    ActionNotes& notes_;
    Grid grid_;
    QString folder_;
    LogTableModel* view_ = nullptr;  // owned by this
    QString shownNote_;              // says which journal is shown
    TChooser chooser_;

  public:
    QPushButton* BJournal = nullptr;
};
