// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection/command_sender.h"

#include <QTimer>

#include "connection/serial_link.h"
#include "link/ble_central.h"
#include "window/enable_timer.h"
#include "window/program_state.h"

CommandSender::CommandSender(Inputs inputs, TProgramState& state, SerialAdapterLink& serial,
                             BleCentral& ble, QTimer* pause, QObject* parent)
    : QObject(parent),
      inputs_(std::move(inputs)),
      state_(state),
      serial_(serial),
      ble_(ble),
      pause_(pause) {
    connect(pause_, &QTimer::timeout, this, &CommandSender::Timer_TXTimer);
}

bool CommandSender::Sp4Down() const {
    return inputs_.brightnessDown();
}

bool CommandSender::Pausing() const {
    return pause_->isActive();
}

bool CommandSender::BuildSettingsCommand() {
    const auto frame = protocol::BuildSettingsCommand(
        inputs_.settings(), Sp4Down(), state_.MeterConnected, inputs_.profileEditing());
    if (!frame) return false;
    frame_ = *frame;
    SendCommand();
    return true;
}

void CommandSender::SendFunctionCommand(std::uint8_t code) {
    frame_ = protocol::BuildFunctionCommand(code, Sp4Down());
    SendCommand();
}

void CommandSender::SendCommand() {
    frame_[4] = protocol::kCommandTerminator;
    const protocol::TLinkKind link = protocol::CurrentLinkKind(state_.AdapterFound);
    const std::vector<std::uint8_t> bytes = protocol::CommandBytesForLink(frame_, link);
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    // The pause counts from the moment the command leaves: on the adapter it may
    // wait for its turn behind the previous write.
    if (link == protocol::TLinkKind::lkSerialAdapter) {
        serial_.Write(data, [this] { EnableTimer(pause_); });
    } else {
        EnableTimer(pause_);
        ble_.Write(data);  // dropped while no characteristic is known
    }
}

void CommandSender::Timer_TXTimer() {
    pause_->stop();
    // A command still waiting for its turn restarts the pause when it leaves.
    if (serial_.WritesWaiting()) return;
    state_.DecodePaused = 0;
}
