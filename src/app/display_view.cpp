// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/display_view.h"

#include <QPushButton>
#include <utility>

#include "connection/connection_manager.h"
#include "control/front_panel.h"
#include "control/meter_screens.h"
#include "control/model_chooser.h"
#include "control/picker_control.h"
#include "control/profile_control.h"
#include "control/publish_control.h"
#include "control/recording_control.h"
#include "control/sorting_control.h"
#include "control/sweep_control.h"

DisplayView::DisplayView(display::TScreenState& screen, Areas areas,
                         std::function<void()> modelChosen)
    : screen_(screen), areas_(areas), modelChosen_(std::move(modelChosen)) {}

void DisplayView::Start() {
    screen_.SetProfileEditing(areas_.profile.Editing());
    // The defaults set the toggles that mirror the record (sound on), too.
    ApplyButtons(screen_.Start(screen_.State().Model).buttons);
    areas_.screens.ApplyAllTexts();
    SyncPickers();
}

void DisplayView::ApplyModelLists(const display::TModelLists& lists) {
    areas_.modelChooser.SetShown(lists.P16_Visible);
    areas_.pickers.ShowModelLists(lists);
    areas_.screens.ApplyText(display::TControl::L_Level_RLC);
    areas_.screens.ShowSource(lists.L_Source_RLC_Visible);
}

void DisplayView::PickersBuilt() {
    if (const display::TModelLists* lists = screen_.CurrentModelLists())
        areas_.pickers.ShowModelLists(*lists);
    SyncPickers();
}

void DisplayView::ApplyButtons(const display::TSettingsButtons& buttons) {
    if (buttons.SP1_Enabled) areas_.recording.AllowStart(*buttons.SP1_Enabled);
    areas_.frontPanel.ShowKeys(buttons.SP3_Down, buttons.SP2_Down);
    if (buttons.CB1_ItemIndex) areas_.recording.ShowInterval(*buttons.CB1_ItemIndex);
}

void DisplayView::SyncPickers() {
    areas_.pickers.ShowSelection(screen_.Settings());
}

void DisplayView::ShowSettings() {
    screen_.SetProfileEditing(areas_.profile.Editing());
    ApplyButtons(screen_.ShowSettingsNow().buttons);
    screen_.ShowCircuitNow();
    // The indicators only: readings stay as they are (cleared ones stay cleared).
    areas_.screens.ApplyTexts({"L_RLC_avto", "L_freq_RLC", "L_Level_RLC", "L_Prim_RLC",
                               "L_RQD_avto", "L_Sec_RLC", "L_SER_PER", "L_SER_PER1"});
}

void DisplayView::RefreshModelLists() {
    ApplyModelLists(screen_.RefreshModelListsNow());
}

void DisplayView::DecodeMeasurementFrame(std::span<const std::uint8_t> frame) {
    MeterScreens& screens = areas_.screens;
    RecordingControl& recording = areas_.recording;
    screen_.SetProfileEditing(areas_.profile.Editing());
    screen_.SetRecordingRunning(recording.Running());
    const display::TFrameOutcome out = screen_.Feed(frame);
    if (!out.decode.accepted) return;
    areas_.publishing.FrameAccepted(frame);
    const protocol::TFrameEffects& fx = out.decode.effects;

    if (fx.stopT34) areas_.connection.StopWakeCommands();
    if (fx.startT34) areas_.connection.StartWakeCommands();
    screens.ShowSleepNotice(fx.jp5Visible, fx.jp5Text);
    const int radio = fx.modelRadioButton - 1;
    if (radio >= 0 && radio < 4) {
        // Only a button that was not checked yet runs its click handling; a
        // model code of 4..9 from the settings file leaves RB1 checked.
        if (areas_.modelChooser.Check(radio)) {
            // The frame's lists were rebuilt before its screen ran; rebuilding
            // them again here would overwrite the level the screen just showed.
            if (out.modelLists)
                ApplyModelLists(*out.modelLists);
            else
                RefreshModelLists();
            modelChosen_();
        }
    }
    areas_.frontPanel.ShowUButton(fx.button3Visible);
    areas_.frontPanel.ShowBrightness(fx.sp4Down);
    if (!fx.screensUpdated) {
        areas_.publishing.ReadingShown();
        return;
    }

    if (fx.restartT33) screens.RestartWatchdog();
    // The lists change with the model or the language only; the model chooser
    // closes with every refresh.
    if (out.modelLists)
        ApplyModelLists(*out.modelLists);
    else if (out.modelListsRefreshed)
        areas_.modelChooser.SetShown(false);
    screens.ApplyTexts(out.changedTexts);
    areas_.publishing.ReadingShown();
    screens.ShowPanel(screen_.VisiblePanel());
    // Hold exists only on the RLCD screen, and a run keeps it off.
    areas_.frontPanel.AllowHold(screen_.Sp3Enabled() && !recording.Running());
    if (out.rlcd) {
        const display::TRlcScreen& s = out.rlcd->screen;
        // Only the RLC screen shows the verdict.
        if (s.Panel_RLCD_Red) screens.ShowVerdict(*s.Panel_RLCD_Red);
        ApplyButtons(out.rlcd->buttons);
        screens.ShowSource(screen_.SourceVisible());
        SyncPickers();
        recording.RlcFrameShown(out.rlcd->appendLogRow);
    }
    areas_.sweep.FrameAccepted(out.rlcd.has_value());
    areas_.sorting.FrameAccepted(out.rlcd && out.rlcd->toleranceChecked);
    if (out.rd)
        if (const auto image = screen_.Image()) screens.ShowPart(*image);
}
