// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class CommandSender;
class QPushButton;
class QWidget;
struct TProgramState;
namespace display {
class TScreenState;
}

// The meter's function keys repeated on the window: brightness, hold, sound,
// factory defaults, power-off, and the three display-mode buttons. The mode
// buttons only ask; the screen follows the meter's next frames.
class FrontPanel : public QObject {
    Q_OBJECT

  public:
    // `profileEditing`: the profile is being edited, so releasing hold does
    // not give recording back.
    FrontPanel(TProgramState& state, display::TScreenState& screen, CommandSender& commands,
               std::function<bool()> profileEditing, QObject* parent);

    // Built where the window puts them, so the focus order follows its layout.
    void BuildModeButtons(QWidget* parent);
    void BuildFunctionButtons(QWidget* parent);

    // What the meter's frames and settings say the keys show.
    void ShowKeys(bool holdDown, bool soundDown);
    void ShowBrightness(bool down);
    void ShowUButton(bool shown);
    // Hold is offered only while the meter allows it and nothing records.
    void AllowHold(bool allowed);
    bool HoldDown() const;
    bool BrightnessDown() const;
    // The power-off button shows while the meter is awake.
    void ShowPowerButton(bool shown);

    void SP2Click();
    void SP3Click();
    void SP4Click();
    void SBe1Click();
    void SP5Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    QPushButton *Button2 = nullptr, *Button1 = nullptr, *Button3 = nullptr;
    QPushButton *SP4 = nullptr, *SP3 = nullptr, *SP2 = nullptr, *SBe1 = nullptr, *SP5 = nullptr;

  signals:
    // The settings record changed here: the window shows it.
    void SettingsChanged();
    // Hold pressed or released: whether a recording may start now.
    void RecordingAllowed(bool allowed);

  private:
    TProgramState& state_;
    display::TScreenState& screen_;
    CommandSender& commands_;
    std::function<bool()> profileEditing_;
};
