// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <optional>
#include <set>

#include "control/log_statistics.h"
#include "display/screen_state.h"
#include "i18n/lexicon.h"
#include "log/journal.h"

class QAction;
class QPushButton;
class QTimer;
class QWidget;
class ReferenceEditor;
class StatisticsWindow;
class ToolPlaces;

// The statistics of the log: follows every appended row and every emptying of
// the log, and opens the statistics window from the recording area's button or
// its shortcut. The window is redrawn at most every kRefreshMs, so a burst of
// rows costs one redraw.
class StatisticsControl : public QObject {
    Q_OBJECT

  public:
    static constexpr int kRefreshMs = 100;

    // The shortcut belongs to `window`, which the statistics window opens beside.
    StatisticsControl(QWidget& window, const i18n::TLexicons& lexicons,
                      const display::TScreenState& screen, ReferenceEditor& reference,
                      ToolPlaces& places, QObject* parent);
    QPushButton* BuildButton(QWidget* parent);

    // Shows the window without taking the focus from the main window.
    void BStatClick();
    void RowAppended(const logcore::TJournalRow& row);
    void LogEmptied();
    // Button and window texts in the current language.
    void ApplyTexts();
    // Redraws the window now if anything changed (the refresh timer's tick).
    void Refresh();

    const TLogStatistics& Data() const { return data_; }
    // Null until the window is first opened.
    StatisticsWindow* Window() const { return statWindow_; }
    QAction* Shortcut() const { return shortcut_; }

  private:
    void ScheduleRefresh();

    QWidget& window_;
    const i18n::TLexicons& lexicons_;
    const display::TScreenState& screen_;
    ReferenceEditor& reference_;
    ToolPlaces& places_;
    TLogStatistics data_;
    StatisticsWindow* statWindow_ = nullptr;
    QAction* shortcut_;
    QTimer* refresh_;
    bool dirty_ = false;
    bool rebuildTable_ = true;
    std::set<long> dirtyEntries_;

  public:
    QPushButton* BStat = nullptr;
};
