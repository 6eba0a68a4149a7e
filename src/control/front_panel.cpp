// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/front_panel.h"

#include <QPushButton>

#include "connection/command_sender.h"
#include "display/screen_state.h"
#include "protocol/command.h"
#include "window/program_state.h"
#include "window/widget_factory.h"

using widgets::Button;

// Holds references only, so the program state, screen and command sender must outlive this object.
FrontPanel::FrontPanel(TProgramState& state, display::TScreenState& screen, CommandSender& commands,
                       std::function<bool()> profileEditing, QObject* parent)
    : QObject(parent),
      state_(state),
      screen_(screen),
      commands_(commands),
      profileEditing_(std::move(profileEditing)) {}

// `clicked` comes from the user only; the frame decoder sets the toggles
// without sending anything back.
void FrontPanel::BuildModeButtons(QWidget* parent) {
    Button2 = Button(parent, "Button2", "RLCD", 60, 28);
    Button1 = Button(parent, "Button1", "RD", 60, 28);
    Button3 = Button(parent, "Button3", "U", 60, 28);
    connect(Button1, &QPushButton::clicked, this, &FrontPanel::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &FrontPanel::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &FrontPanel::Button3Click);
}

void FrontPanel::BuildFunctionButtons(QWidget* parent) {
    // Only SP4, SP3 and SP2 are read and set through their checked state.
    SP4 = Button(parent, "SP4", "Яркость", 114, 28, true);
    SP3 = Button(parent, "SP3", "Захват", 114, 28, true);
    SP2 = Button(parent, "SP2", "Звук", 114, 28, true);
    SBe1 = Button(parent, "SBe1", "По умолчанию", 114, 28);
    SP5 = Button(parent, "SP5", "Выключить", 114, 28);
    // The power-off button stays hidden until ShowPowerButton(true).
    SP5->hide();
    connect(SP2, &QPushButton::clicked, this, &FrontPanel::SP2Click);
    connect(SP3, &QPushButton::clicked, this, &FrontPanel::SP3Click);
    connect(SP4, &QPushButton::clicked, this, &FrontPanel::SP4Click);
    connect(SBe1, &QPushButton::clicked, this, &FrontPanel::SBe1Click);
    connect(SP5, &QPushButton::clicked, this, &FrontPanel::SP5Click);
}

// setChecked does not emit `clicked`, so showing what the meter reports sends no command back.
void FrontPanel::ShowKeys(bool holdDown, bool soundDown) {
    SP3->setChecked(holdDown);
    SP2->setChecked(soundDown);
}

void FrontPanel::ShowBrightness(bool down) {
    SP4->setChecked(down);
}

void FrontPanel::ShowUButton(bool shown) {
    Button3->setVisible(shown);
}

void FrontPanel::AllowHold(bool allowed) {
    SP3->setEnabled(allowed);
}

bool FrontPanel::HoldDown() const {
    return SP3->isChecked();
}

bool FrontPanel::BrightnessDown() const {
    return SP4->isChecked();
}

void FrontPanel::ShowPowerButton(bool shown) {
    SP5->setVisible(shown);
}

void FrontPanel::SP2Click() {
    // Every settings key sets DecodePaused before the command is built. The power-off and mode
    // buttons do not.
    state_.DecodePaused = 1;
    // At `clicked`, Qt has already toggled the check state, so the button's new state is the value
    // sent.
    screen_.Settings().Sound() = SP2->isChecked() ? 1 : 0;
    commands_.BuildSettingsCommand();
}

void FrontPanel::SP3Click() {
    state_.DecodePaused = 1;
    const bool hold = SP3->isChecked();
    // The settings record is written before the signal, and the command is built last.
    screen_.Settings().Hold() = hold ? 1 : 0;
    // A held reading must not be recorded; releasing hold gives recording back
    // unless a profile is being edited.
    if (hold)
        emit RecordingAllowed(false);
    else if (!profileEditing_())
        emit RecordingAllowed(true);
    commands_.BuildSettingsCommand();
}

void FrontPanel::SP4Click() {
    // The command takes the brightness bit from the button itself.
    state_.DecodePaused = 1;
    commands_.BuildSettingsCommand();
}

void FrontPanel::SBe1Click() {
    state_.DecodePaused = 1;
    // ApplyDefaults writes the default settings and screen state. The window shows them through
    // SettingsChanged before the command goes out.
    protocol::ApplyDefaults(screen_.Settings(), screen_.State());
    emit SettingsChanged();
    commands_.BuildSettingsCommand();
}

void FrontPanel::SP5Click() {
    // Sends a function command directly, leaving the settings record and DecodePaused untouched.
    commands_.SendFunctionCommand(protocol::FnPowerOff);
}

void FrontPanel::Button1Click() {
    commands_.SendFunctionCommand(protocol::FnRd);
}

void FrontPanel::Button2Click() {
    commands_.SendFunctionCommand(protocol::FnRlcd);
}

void FrontPanel::Button3Click() {
    // A click is ignored when the meter's model does not allow the U command, even while the
    // button is visible.
    if (!protocol::UCommandAllowed(screen_.State().Model)) return;
    commands_.SendFunctionCommand(protocol::FnU);
}
