// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "display/screen_state.h"

class ConnectionManager;
class FrontPanel;
class MeterScreens;
class ModelChooser;
class PickerControl;
class ProfileControl;
class PublishControl;
class RecordingControl;
class SortingControl;
class SweepControl;

// Carries what the toolkit-free screen state made of a frame, a watchdog tick
// or a changed settings record to the areas that show it: the meter screens,
// the pickers, the model chooser, the front panel keys and recording, and
// tells the runs that listen to frames.
class DisplayView {
  public:
    struct Areas {
        MeterScreens& screens;
        PickerControl& pickers;
        ModelChooser& modelChooser;
        FrontPanel& frontPanel;
        RecordingControl& recording;
        const ProfileControl& profile;
        ConnectionManager& connection;
        PublishControl& publishing;
        SweepControl& sweep;
        SortingControl& sorting;
    };

    // `modelChosen`: a frame checked another model button; the choice is kept.
    DisplayView(display::TScreenState& screen, Areas areas, std::function<void()> modelChosen);

    // Start-up: defaults, indicators and picker selections on the widgets; the
    // model's lists follow with RefreshModelLists.
    void Start();
    void DecodeMeasurementFrame(std::span<const std::uint8_t> frame);
    // After the record changed outside a frame (pickers, buttons, profile entry).
    void ShowSettings();
    void RefreshModelLists();
    void SyncPickers();
    // The pickers were just built: they get the model's lists and the record's
    // selections they would have had from the start.
    void PickersBuilt();

  private:
    void ApplyModelLists(const display::TModelLists& lists);
    void ApplyButtons(const display::TSettingsButtons& buttons);

    display::TScreenState& screen_;
    Areas areas_;
    std::function<void()> modelChosen_;
};
