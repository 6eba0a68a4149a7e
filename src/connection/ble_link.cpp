// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection/ble_link.h"

#include <QTimer>
#include <span>

#include "connection/link_events.h"
#include "link/meter_radio.h"
#include "protocol/frame.h"
#include "window/program_state.h"

// The timer belongs to the caller; each of its time-outs starts service discovery through
// T14Timer.
BleLink::BleLink(TProgramState& state, BleCentral& central, LinkEvents& events, QTimer* serviceWait,
                 QObject* parent)
    : QObject(parent),
      state_(state),
      central_(central),
      events_(events),
      serviceWait_(serviceWait) {
    connect(serviceWait_, &QTimer::timeout, this, &BleLink::T14Timer);
}

bool BleLink::IsMeterName(const QString& name) {
    return meter_radio::IsMeterName(name);
}

QBluetoothUuid BleLink::ServiceUuid() {
    return meter_radio::ServiceUuid();
}

QBluetoothUuid BleLink::CharacteristicUuid() {
    return meter_radio::CharacteristicUuid();
}

void BleLink::Log(const QString& line) {
    events_.Log(line);
}

void BleLink::BLEDiscoverLEDevice() {
    const QStringList devices = central_.DiscoveredDevices();
    // Logs the number of devices found, then each name in turn.
    Log("DEV" + QString::number(devices.size()));
    int match = -1;
    for (int i = 0; i < devices.size(); ++i) {
        Log(devices[i]);
        if (IsMeterName(devices[i])) match = i;  // the last one wins
    }
    // Without a meter name among them, discovery continues.
    if (match < 0) return;
    // Discovery is cancelled before the device is chosen. The subscribe flag is cleared so the new
    // device subscribes once, and the service wait starts.
    central_.CancelDiscovery();
    central_.ChooseDevice(match);
    deviceChosen_ = true;
    subscribeRequested_ = false;
    state_.Scanning = false;
    events_.BleMeterChosen();
    serviceWait_->start();
}

void BleLink::BLEEndDiscoverDevices() {
    Log("BLEEndDiscoverDevices");
    state_.Scanning = false;
    // The end of a search reports "not found" only when no device was chosen.
    if (!deviceChosen_) events_.BleMeterNotFound();
}

void BleLink::BLEDiscoveryFailed(TBleFailure why) {
    events_.BleDiscoveryFailed(why);
}

void BleLink::T14Timer() {
    // Stopped first, so one time-out leads to one discovery request.
    serviceWait_->stop();
    // One request is enough: the platform reports the services on this thread.
    central_.DiscoverServices();
    Log("Services scan off");
}

void BleLink::BLEServicesDiscovered(const QList<QBluetoothUuid>& services) {
    Log("Services tuning");
    // A device with no services, or without the meter's service, is dropped.
    if (services.isEmpty()) {
        Log("Services error");
        DropUnusableDevice();
        return;
    }
    Log("Characteristic tuning");
    if (!central_.HasService(ServiceUuid())) {
        Log("Characteristic error1");
        DropUnusableDevice();
        return;
    }
    // A repeated services event after a subscribe request does nothing.
    if (subscribeRequested_) return;
    subscribeRequested_ = true;
    if (!central_.Subscribe(ServiceUuid(), CharacteristicUuid())) {
        Log("Characteristic error");
        DropUnusableDevice();
    }
}

void BleLink::BLESubscribeFailed() {
    Log("Characteristic error");
    DropUnusableDevice();
}

// A device that carries no meter data would hold the window in a request that
// never ends (the watch stopped, the button blank): let it go, as if it had
// disconnected, so the button and auto-connect work again.
void BleLink::DropUnusableDevice() {
    central_.Disconnect();
    // Runs the same reset as a real disconnect: the flags, the timer and the state are cleared,
    // and the central is disabled.
    BLEDisconnect();
}

void BleLink::BLEConnect() {
    state_.BleLinkUp = true;
    events_.EnterConnectedState();
}

void BleLink::BLEDisconnect() {
    subscribeRequested_ = false;
    deviceChosen_ = false;
    serviceWait_->stop();
    state_.BleLinkUp = false;
    events_.EnterDisconnectedState();
    state_.Scanning = false;
    central_.SetEnabled(false);
}

void BleLink::BLECharacteristicRead(const QByteArray& value) {
    // Frames are ignored while decoding is paused.
    if (state_.DecodePaused == 1) return;
    // Values that are not exactly one frame long are dropped.
    if (value.size() != static_cast<qsizetype>(protocol::kFrameSize)) return;
    events_.DecodeMeasurementFrame(
        std::span(reinterpret_cast<const std::uint8_t*>(value.constData()), protocol::kFrameSize));
}
