// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/statistics_control.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "control/lang_client.h"
#include "control/reference_editor.h"
#include "control/statistics_window.h"
#include "control/tool_places.h"
#include "log/axis_ticks.h"
#include "window/widget_factory.h"

StatisticsControl::StatisticsControl(QWidget& window, const i18n::TLexicons& lexicons,
                                     const display::TScreenState& screen,
                                     ReferenceEditor& reference, ToolPlaces& places,
                                     QObject* parent)
    : QObject(parent),
      window_(window),
      lexicons_(lexicons),
      screen_(screen),
      reference_(reference),
      places_(places),
      shortcut_(new QAction(&window)),
      refresh_(new QTimer(this)) {
    // The action belongs to the main window, so F7 works while that window is active; inside the
    // statistics window the same key is handled by its own keyPressEvent.
    shortcut_->setObjectName("ActionStatistics");
    shortcut_->setShortcut(QKeySequence(Qt::Key_F7));
    shortcut_->setShortcutContext(Qt::WindowShortcut);
    window_.addAction(shortcut_);
    // F7 opens the window and closes it again.
    connect(shortcut_, &QAction::triggered, this, [this] {
        // statWindow_ stays null until the first open, so the visibility test needs the null check
        // first. A window that is hidden but built goes through BStatClick, which shows it again.
        if (statWindow_ && statWindow_->isVisible())
            statWindow_->close();
        else
            BStatClick();
    });
    // The plots tell the editor's tolerance state and the parameters' units.
    connect(&reference_, &ReferenceEditor::Edited, this, [this] { ScheduleRefresh(); });
    refresh_->setObjectName("TStat");
    // Single shot, and ScheduleRefresh starts it only when it is idle. The first row of a burst
    // therefore sets the deadline, and later rows within kRefreshMs join that one redraw instead
    // of pushing it back.
    refresh_->setSingleShot(true);
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, [this] { Refresh(); });
}

QPushButton* StatisticsControl::BuildButton(QWidget* parent) {
    // The button is 76×29 and has no text yet; ApplyTexts fills it from the lexicon.
    BStat = widgets::Button(parent, "BStat", "", 76, 29);
    TLangManClient::MarkNotTranslatable(BStat);  // its text is a lexicon item
    connect(BStat, &QPushButton::clicked, this, [this] { BStatClick(); });
    // Shows the key in the platform's own spelling, e.g. "F7".
    BStat->setToolTip(shortcut_->shortcut().toString(QKeySequence::NativeText));
    ApplyTexts();
    return BStat;
}

// The window holds a reference to data_ and reads the live figures on each redraw. Building it
// marks the whole table for rebuilding.
void StatisticsControl::BStatClick() {
    if (!statWindow_) {
        statWindow_ = new StatisticsWindow(&window_, lexicons_, data_);
        places_.Open(*statWindow_, "statistics");
        rebuildTable_ = true;
        dirty_ = true;
    }
    statWindow_->Retitle();
    if (!statWindow_->isVisible()) {
        statWindow_->show();
        // ScheduleRefresh never starts the timer while the window is hidden, so a reshow forces a
        // redraw even if no row arrived meanwhile.
        dirty_ = true;
    }
    // A direct redraw rather than a scheduled one, so the window opens showing current figures.
    Refresh();
}

void StatisticsControl::RowAppended(const logcore::TJournalRow& row) {
    const protocol::TMeterSettings& settings = screen_.Settings();
    // The bands come from what the editor holds now and from the current meter settings, not from
    // the row's own time.
    const logcore::TShownBands bands = logcore::BandsForShown(reference_.Input(), settings);
    logcore::TStatRow stat = logcore::StatRowFromJournal(row, bands.primary, bands.secondary);
    stat.primaryParameter = settings.PrimIndex();
    stat.secondaryParameter = settings.SecIndex();
    data_.figures.Add(stat);
    // Each trend marks the rows its own side failed, and invalid input.
    using namespace protocol::verdict;
    // Any verdict other than these four counts as invalid input, and it is marked on both trends
    // whichever side it concerns.
    const bool invalid = stat.verdict != Pass && stat.verdict != PrimaryOut &&
                         stat.verdict != SecondaryOut && stat.verdict != BothOut;
    data_.primaryTrend.Add(stat.primary, invalid || logcore::MarksPrimaryDeviation(stat.verdict));
    data_.secondaryTrend.Add(stat.secondary,
                             invalid || logcore::MarksSecondaryDeviation(stat.verdict));
    data_.histogram.Add(stat.primary, stat.primaryBand);
    // The plots draw the limits of the latest row only; each new row overwrites them.
    data_.primaryBand = stat.primaryBand;
    data_.secondaryBand = stat.secondaryBand;
    // A new table column is needed only when this is the entry's first row and it is not already
    // dirty in this batch. Example: the first row of entry 3 gives Count()==1 and a rebuild; its
    // second row before the next redraw finds 3 in dirtyEntries_ and skips the test.
    if (stat.mode == logcore::TLogMode::Multi) {
        if (!dirtyEntries_.contains(stat.entry) &&
            data_.figures.Entries().at(stat.entry).figures.Count() == 1)
            rebuildTable_ = true;  // a new column
        dirtyEntries_.insert(stat.entry);
    }
    ScheduleRefresh();
}

void StatisticsControl::ApplyTexts() {
    // ApplyTexts may run before BuildButton or before the window exists, hence both null checks.
    if (BStat) BStat->setText(QString::fromStdString(lexicons_.Dstat.GetItem(i18n::stat::Title)));
    if (statWindow_) statWindow_->Retitle();
}

void StatisticsControl::LogEmptied() {
    // A language change empties the log too: take up its texts.
    ApplyTexts();
    rebuildTable_ = true;
    // Nothing to clear, but the table is still rebuilt so its headers take up the new language.
    if (data_.figures.All().Count() == 0 && data_.primaryTrend.Rows() == 0) {
        ScheduleRefresh();
        return;
    }
    data_.figures.Clear();
    data_.primaryTrend.Clear();
    data_.secondaryTrend.Clear();
    data_.histogram.Clear();
    // Without the bands the plots drop their reference and limit lines.
    data_.primaryBand.reset();
    data_.secondaryBand.reset();
    dirtyEntries_.clear();
    ScheduleRefresh();
}

void StatisticsControl::ScheduleRefresh() {
    dirty_ = true;
    // dirty_ is set even while hidden, so the pending change is drawn on the next open.
    if (statWindow_ && statWindow_->isVisible() && !refresh_->isActive()) refresh_->start();
}

void StatisticsControl::Refresh() {
    // A direct call also cancels a pending tick, so the same change is not drawn twice.
    refresh_->stop();
    if (!statWindow_ || !statWindow_->isVisible() || !dirty_) return;
    const protocol::TMeterSettings& settings = screen_.Settings();
    StatisticsWindow::TPlotContext context;
    // Units follow the meter's current parameters at draw time, not the ones stored with each row.
    context.primaryUnit = logcore::ParameterUnit(settings.PrimIndex(), true, lexicons_);
    context.secondaryUnit = logcore::ParameterUnit(settings.SecIndex(), false, lexicons_);
    context.primaryPercentTolerance = logcore::PrimaryBand(reference_.Input()).has_value();
    statWindow_->Refresh(rebuildTable_, dirtyEntries_, context);
    // The flags are cleared only after a redraw actually ran; an early return keeps them for
    // later.
    dirty_ = false;
    rebuildTable_ = false;
    dirtyEntries_.clear();
}
