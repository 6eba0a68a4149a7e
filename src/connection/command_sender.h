// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

#include "protocol/command.h"
#include "protocol/settings.h"

class BleCentral;
class QTimer;
class SerialAdapterLink;
struct TProgramState;

// The one road of every command to the meter: settings record or function code,
// onto the adapter when it is present, else onto Bluetooth LE. Each send pauses
// frame decoding for 50 ms so the meter's next report cannot undo the change.
class CommandSender : public QObject {
    Q_OBJECT

  public:
    // What a command takes from other areas of the window.
    struct Inputs {
        // The settings record as the window shows it; a command prepares it.
        std::function<protocol::TMeterSettings&()> settings;
        // The brightness button is down.
        std::function<bool()> brightnessDown;
        // The profile is being edited: settings stay in the window.
        std::function<bool()> profileEditing;
    };

    // `pause` is the connection area's Timer_TX.
    CommandSender(Inputs inputs, TProgramState& state, SerialAdapterLink& serial, BleCentral& ble,
                  QTimer* pause, QObject* parent);

    // True when the record went to the meter (not suppressed).
    bool BuildSettingsCommand();
    void SendFunctionCommand(std::uint8_t code);
    void Timer_TXTimer();

    // The last frame put on a link (the program-wide command buffer).
    const protocol::TCommandFrame& LastFrame() const { return frame_; }
    // Frame decoding is paused after a command.
    bool Pausing() const;

  private:
    void SendCommand();
    bool Sp4Down() const;

    Inputs inputs_;
    TProgramState& state_;
    SerialAdapterLink& serial_;
    BleCentral& ble_;
    QTimer* pause_;
    protocol::TCommandFrame frame_{};
};
