// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

#include "i18n/lexicon.h"

class CommandSender;
class DropDownCombo;
class LogGrid;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;
struct TLogSeam;
struct TProfileSeam;
struct TProgramState;
namespace display {
class TScreenState;
}

// When a measurement becomes a log row and where it goes: the recording mode,
// start/stop, clearing, the report interval, the entry spinner and the space
// key. The rows themselves are written by the window's LogTable.
class RecordingControl : public QObject {
    Q_OBJECT

  public:
    enum TLogMode : int { SinglePart = 0, Multi = 1 };

    // `pickerOpen`: whether a settings picker is open, which keeps the meter's
    // reports paused.
    RecordingControl(const i18n::TLexicons& lexicons, TProgramState& state,
                     display::TScreenState& screen, CommandSender& commands,
                     const TProfileSeam& profiles, const TLogSeam& log,
                     std::function<bool()> pickerOpen, QObject* parent);
    // SE1, CB1, SP1 and B5 with their captions, for the window to lay out.
    void BuildControls(QWidget* parent);
    // The recording mode's list, which sits with the profile.
    QComboBox* BuildModeChooser(QWidget* parent);

    void SP1Click();
    void B5Click();
    void CBox10Click();
    void CB1DropDown();
    // The interval list closed: without a choice nothing is sent, so nothing
    // would end the pause its opening started.
    void CB1CloseUp();
    void CB1Click();
    void SE2TopClick() { SE2ArrowClick(); }
    void SE2BottomClick() { SE2ArrowClick(); }
    // The space key, wherever the keyboard focus is but a text box.
    void FormKeyDown(int key);
    void PrepareMultiLog();

    // The append rule, for an RLC frame that was shown and checked.
    void RlcFrameShown(bool appendLogRow);

    // The meter's report interval as its settings say.
    void ShowInterval(int index);

    TLogMode Mode() const;
    bool Running() const;
    // The position the next single-part row goes to (SE1).
    int StartPosition() const;
    void SetStartPosition(int position);
    // Enables or disables SP1 for starting a run (connected, no hold, no profile
    // editing). A running SP1 stays enabled so the run can always be stopped; a
    // disable waits until the run ends.
    void AllowStart(bool allowed);
    // Whether SP1 can be pressed now.
    bool StartEnabled() const;
    // A frequency sweep and a run never overlap: SP1 stays disabled while a
    // sweep drives the meter.
    void SetSweepRunning(bool running);
    // Nor do hands-free capture and a run.
    void SetCaptureRunning(bool running);
    // An export begins: the run stops, and a multi-mode log counts the whole
    // profile as logged.
    void StopForExport();
    bool MultiLogPrepared() const { return multiLogPrepared_; }
    // The window closes.
    void FormClose() { multiLogPrepared_ = false; }

    QLabel *Label1 = nullptr, *Label9 = nullptr, *Label3 = nullptr, *Label2 = nullptr;
    // The first position of the log in single-part mode.
    QSpinBox* SE1 = nullptr;
    // The meter's report interval.
    DropDownCombo* CB1 = nullptr;
    QPushButton* SP1 = nullptr;
    QPushButton* B5 = nullptr;
    QComboBox* CBox10 = nullptr;

  signals:
    // Hold is allowed again when a run stops, and not while it runs.
    void HoldAllowed(bool allowed);

  private:
    void SE2ArrowClick();
    void UpdateStart();
    // Releases SP1 without its stop actions, as a mode change or B5 does.
    void ReleaseSP1();

    const i18n::TLexicons& lexicons_;
    TProgramState& state_;
    display::TScreenState& screen_;
    CommandSender& commands_;
    const TProfileSeam& profiles_;
    const TLogSeam& log_;
    std::function<bool()> pickerOpen_;
    bool multiLogPrepared_ = false;
    bool disableWhenStopped_ = false;
    bool startAllowed_ = false;
    bool sweepRunning_ = false;
    bool captureRunning_ = false;
    // The mode the log was last laid out for: choosing it again changes nothing.
    TLogMode appliedMode_ = SinglePart;
};
