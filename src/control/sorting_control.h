// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "i18n/lexicon.h"
#include "log/bins.h"
#include "log/capture.h"
#include "log/journal.h"
#include "log/match_report.h"
#include "log/matching.h"

class QAction;
class QPushButton;
class QWidget;
class ReferenceEditor;
class SortingWindow;
class ToolPlaces;
struct TProgramState;
namespace display {
class TScreenState;
}

// The sorting bench over the window's log: every logged part goes into a bin
// (the journal's bin column), the counts per bin follow the log, hands-free
// capture logs one row per part put on the probes, and the current log's
// parts can be grouped into matched sets. Capture and a recording run or a
// sweep exclude each other.
class SortingControl : public QObject {
    Q_OBJECT

  public:
    // Puts a part on the demo meter's probes (true) or takes it off (false).
    using TDemoParts = std::function<void(bool on)>;

    // What it needs to know of the other runs, and the log's append.
    struct Inputs {
        std::function<bool()> recordingRunning;
        std::function<bool()> singlePartMode;
        std::function<bool()> sweepRunning;
        // Logs the reading on the screen as the next row.
        std::function<void()> logShownReading;
    };

    // The window's choices are kept in `choicesFile` (sorting.txt).
    SortingControl(const i18n::TLexicons& lexicons, const TProgramState& state,
                   const display::TScreenState& screen, const ReferenceEditor& reference,
                   ToolPlaces& places, Inputs inputs, QString choicesFile, TDemoParts demoParts,
                   QObject* parent);
    // The button and its shortcut, which belongs to the window `parent` is in.
    QPushButton* BuildButton(QWidget* parent);

    // Opens the window (the button and F9); F9 closes it again.
    void BSortClick();
    void ApplyTexts();

    // The bin of the reading on the screen, for the row being logged; empty
    // without bins.
    std::optional<int> BinOfShownReading() const;
    void RowAppended(const logcore::TJournalRow& row);
    void LogEmptied();
    // Every accepted frame; `rlcChecked` when it showed RLC readings that were
    // checked against the reference.
    void FrameAccepted(bool rlcChecked);
    // The meter's link went down.
    void LinkLost();

    bool Capturing() const { return capturing_; }
    void StopCapture();
    const logcore::TBins& Bins() const { return bins_; }
    const logcore::TBinCounts& Counts() const { return counts_; }
    // Null until the window is first opened.
    SortingWindow* Window() const { return window_; }
    QAction* Shortcut() const { return shortcut_; }
    // Tests hear the beep here.
    void SetBeeper(std::function<void()> beeper) { beeper_ = std::move(beeper); }
    // A recording run or a sweep started or ended.
    void UpdateCaptureAllowed();

  signals:
    void CaptureRunningChanged(bool running);

  private:
    void EnterBands(const QString& text);
    void ToggleCapture();
    // Why capture cannot run now; empty when it can.
    std::optional<int> CaptureRefusal() const;
    void FindSets();
    void ShowCounts();
    void RestoreChoices();
    void SaveChoices() const;

    const i18n::TLexicons& lexicons_;
    const TProgramState& state_;
    const display::TScreenState& screen_;
    const ReferenceEditor& reference_;
    ToolPlaces& places_;
    Inputs inputs_;
    QString choicesFile_;
    TDemoParts demoParts_;
    SortingWindow* window_ = nullptr;
    QAction* shortcut_ = nullptr;
    logcore::TBins bins_;
    logcore::TBinCounts counts_;
    std::optional<int> lastBin_;
    bool capturing_ = false;
    // The reason against capture the status line shows; -1 before any.
    std::optional<int> refusalShown_ = -1;
    bool capturedRow_ = false;  // the row being appended was taken by capture
    logcore::TCapture capture_;
    // The current log's parts, in the order logged (as its journal holds them).
    std::vector<logcore::TMatchPart> parts_;
    std::vector<logcore::TMatchRowInfo> partInfo_;
    std::function<void()> beeper_;

  public:
    QPushButton* BSort = nullptr;
};
