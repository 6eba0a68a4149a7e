// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "i18n/lexicon.h"
#include "sweep/sweep.h"

class ActionNotes;
class CommandSender;
class QAction;
class QPushButton;
class QTimer;
class QWidget;
class SweepWindow;
class ToolPlaces;
struct TProgramState;
namespace display {
class TScreenState;
}

// Runs a frequency sweep over the connected meter from the sweep window: sends
// each point's settings, feeds the shown RLC frames to the sweep, and puts
// the meter back when it ends. A sweep and a recording run exclude each
// other: SP1 is disabled during a sweep, and the sweep's start during a run.
class SweepControl : public QObject {
    Q_OBJECT

  public:
    static constexpr int kTickMs = 100;

    // What it needs to know of the other runs and the log.
    struct Inputs {
        std::function<bool()> recordingRunning;
        std::function<bool()> capturing;
        // The entry name the user gave, to name the sweep after; empty: none.
        std::function<QString()> entryName;
        // The part's reading as the screen shows it ("C 100,00 нФ"), which
        // names a sweep without an entry name.
        std::function<QString()> partReading;
        // Where the log's workbooks go.
        std::function<QString()> exportFolder;
    };

    SweepControl(const i18n::TLexicons& lexicons, TProgramState& state,
                 display::TScreenState& screen, CommandSender& commands, ActionNotes& notes,
                 ToolPlaces& places, Inputs inputs, QObject* parent);
    // The button and its shortcut, which belongs to the window `parent` is in.
    QPushButton* BuildButton(QWidget* parent);

    // Opens the window (the button and F8); F8 closes it again.
    void BSweepClick();
    void ApplyTexts();
    // Every accepted frame; `rlcShown` when it showed RLC readings.
    void FrameAccepted(bool rlcShown);
    // The meter's link went down.
    void LinkLost();

    bool Running() const { return sweep_.has_value(); }
    // Ends a running sweep: the meter is sent its settings from before.
    void Stop();
    // Null until the window is first opened.
    SweepWindow* Window() const { return window_; }
    QAction* Shortcut() const { return shortcut_; }
    // Tests answer the save dialog: given whether a plot is saved, the path
    // (empty: cancelled).
    void SetChooser(std::function<QString(bool plot)> chooser) { chooser_ = std::move(chooser); }
    // Where the save dialogs start: the folder last saved to, else the one the
    // log's workbooks go to (when it is there), else the home folder.
    QString SaveFolder() const;
    // A recording run or a capture started or ended.
    void UpdateStartAllowed();

  signals:
    void RunningChanged(bool running);

  private:
    void Start();
    void Tick();
    // Sends what the sweep wants sent, and ends it when it is done.
    void Pump();
    bool Send(const protocol::TMeterSettings& settings);
    void Finish();
    void ShowProgress();
    double Now() const;
    QString FrequencyLabel(int hz) const;
    void OfferChoices();
    void SavePoints();
    void SavePlot();
    QString Choose(bool plot);
    QString AskPath(bool plot);
    void Tell(const QString& line);

    const i18n::TLexicons& lexicons_;
    TProgramState& state_;
    display::TScreenState& screen_;
    CommandSender& commands_;
    ActionNotes& notes_;
    ToolPlaces& places_;
    Inputs inputs_;
    SweepWindow* window_ = nullptr;
    QAction* shortcut_ = nullptr;
    QTimer* tick_;
    QElapsedTimer clock_;
    std::optional<sweep::TSweep> sweep_;
    std::size_t pointsShown_ = 0;
    int endText_ = 0;  // the status line when the sweep ends early
    std::function<QString(bool plot)> chooser_;
    QString lastSaveFolder_;

  public:
    QPushButton* BSweep = nullptr;
};
