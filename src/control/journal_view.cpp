// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/journal_view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

#include "control/action_notes.h"
#include "control/lang_client.h"
#include "export/journal_grid.h"
#include "log/journal.h"
#include "log/journal_reader.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"
#include "window/text_fit.h"
#include "window/widget_factory.h"

// The lexicons and notes are held by reference and must outlive the view.
JournalView::JournalView(const i18n::TLexicons& lexicons, ActionNotes& notes, Grid grid,
                         QString journalFolder, QObject* parent)
    : QObject(parent),
      lexicons_(lexicons),
      notes_(notes),
      grid_(std::move(grid)),
      folder_(std::move(journalFolder)) {}

QString JournalView::Text(int item) const {
    return QString::fromStdString(lexicons_.Dnotes.GetItem(item));
}

QPushButton* JournalView::BuildButton(QWidget* parent) {
    // The caption starts empty and comes from the notes lexicon. Marking it keeps the language
    // manager from overwriting it.
    BJournal = widgets::Button(parent, "BJournal", "", 76, 29);
    TLangManClient::MarkNotTranslatable(BJournal);  // its text is a lexicon item
    connect(BJournal, &QPushButton::clicked, this, &JournalView::BJournalClick);
    // The button takes no focus, as the others; its key is in its tooltip.
    QWidget* window = parent->window();
    auto* shortcut = new QAction(window);
    shortcut->setObjectName("ActionJournal");
    shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    shortcut->setShortcutContext(Qt::WindowShortcut);
    window->addAction(shortcut);
    connect(shortcut, &QAction::triggered, this, [this] {
        // The shortcut clicks as the mouse would, so it does nothing while the button is disabled
        // or hidden.
        if (BJournal->isEnabled() && BJournal->isVisible()) BJournal->click();
    });
    // The tooltip shows the shortcut in the platform's own notation.
    BJournal->setToolTip(shortcut->shortcut().toString(QKeySequence::NativeText));
    BJournal->setText(Text(i18n::notetext::JournalButton));  // the log is shown first
    return BJournal;
}

bool JournalView::Showing() const {
    // Showing means the grid displays a model other than the live log.
    return grid_.grid().ShowsOther();
}

void JournalView::BJournalClick() {
    // The button toggles: from a journal back to the log, or from the log to a journal picked by
    // the user. An empty pick opens nothing.
    if (Showing()) {
        ShowLog();
        return;
    }
    const QString path = Choose();
    if (!path.isEmpty()) Open(path);
}

QString JournalView::Choose() const {
    // A chooser set through SetChooser replaces the dialog.
    if (chooser_) return chooser_(folder_);
    // The folder is created first so the dialog can start inside it. The dialog is modal, lists
    // .csv files and accepts only an existing file.
    QDir().mkpath(folder_);
    QFileDialog dialog(BJournal->window());
    dialog.setObjectName("JournalDialog");
    dialog.setDirectory(folder_);
    dialog.setNameFilter("*.csv");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

bool JournalView::Open(const QString& path) {
    // A new model is filled for each opening. On failure it is deleted and the grid keeps what it
    // showed.
    auto* view = new LogTableModel(this);
    view->SetLexicons(&lexicons_);
    long leftOut = 0;
    std::optional<logcore::TJournalProblem> problem;
    if (!Fill(path, *view, leftOut, problem)) {
        view->deleteLater();
        QString why = QDir::toNativeSeparators(path);
        if (problem)
            why += " (" + QString::fromStdString(logcore::JournalProblemText(*problem, lexicons_)) +
                   ")";
        notes_.Say(Text(i18n::notetext::JournalCannotOpen) + why);
        return false;
    }
    // The grid switches to the new model before the old one is scheduled for deletion. deleteLater
    // keeps the old one alive until control returns to the event loop.
    grid_.grid().ShowOther(view);
    if (view_) view_->deleteLater();
    view_ = view;
    ApplyTexts();
    QString note = Text(i18n::notetext::JournalShown) + QDir::toNativeSeparators(path);
    if (problem)
        note +=
            " (" + QString::fromStdString(logcore::JournalProblemText(*problem, lexicons_)) + ")";
    // The number of rows whose position lies past the grid's end is added to the note.
    if (leftOut > 0) note += Text(i18n::notetext::RowsLeftOut) + QString::number(leftOut);
    notes_.Say(note);
    // Kept so that ShowLog withdraws exactly this note.
    shownNote_ = note;
    return true;
}

bool JournalView::Fill(const QString& path, LogTableModel& view, long& leftOut,
                       std::optional<logcore::TJournalProblem>& problem) const {
    // Problem at position 0. It is used when the file cannot be opened, and when a row can no
    // longer be read on the second pass.
    const logcore::TJournalProblem unreadable{0, logcore::TJournalProblem::TKind::CannotRead,
                                              QDir::toNativeSeparators(path).toStdString()};
    // Only a regular file: a FIFO would block the window.
    QFile file(path);
    // Checked before opening, so only a regular file is ever read.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        problem = unreadable;
        return false;
    }
    logcore::TJournalReader reader(logcore::FileSource(file.handle()));
    // The view holds what the grid can: positions up to the spinner's end.
    exporter::TJournalGridIndex index(grid_.lastPosition());
    const bool journal = exporter::IndexJournal(reader, index, [&](const auto& p) {
        if (!problem) problem = p;  // the first one says enough
    });
    // An invalid journal, or one with no position of 1 or more, is refused. `problem` may still be
    // empty here, and then the note gives only the path.
    if (!journal || index.LastPosition() < 1) return false;
    leftOut = index.Skipped();

    // Row 0 is the header, so a last position of 12 gives 13 rows.
    const int rows = index.LastPosition() + 1;
    view.SetRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        exporter::TExportRow row;
        if (r == 0) {
            row.cells = exporter::GridHeader(index.Multi(), lexicons_);
        } else if (!exporter::ReadGridRow(reader, index, r, row)) {
            problem = unreadable;  // changed while it was read
            return false;
        }
        LogTableModel::TRowTexts texts;
        for (std::size_t c = 0; c < texts.size(); ++c) texts[c] = std::move(row.cells[c]);
        view.WriteRow(r, texts);
        // A row with no measured values keeps only its texts.
        if (!row.measured) continue;
        view.SetRowMeasured(r, *row.measured);
        // A verdict is set only where the reject column holds text.
        if (!texts[LogTableModel::kRejectColumn]->empty())
            view.SetRowVerdict(r, row.measured->verdict);
    }
    return true;
}

void JournalView::ShowLog() {
    // When the log is already showing, only the caption is refreshed.
    if (!Showing()) {
        ApplyTexts();
        return;
    }
    // Passing null gives the grid back its live log, before the journal model is freed.
    grid_.grid().ShowOther(nullptr);
    if (view_) view_->deleteLater();
    view_ = nullptr;
    notes_.Withdraw(shownNote_);
    shownNote_.clear();
    ApplyTexts();
}

void JournalView::ApplyTexts() {
    BJournal->setText(
        Text(Showing() ? i18n::notetext::LiveLogButton : i18n::notetext::JournalButton));
    // The two captions differ in length; the window fits every text when shown.
    if (BJournal->window()->isVisible()) widgets::FitText(BJournal);
}
