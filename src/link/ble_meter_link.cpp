// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ble_meter_link.h"

#include "link/meter_radio.h"
#include "protocol/frame.h"

BleMeterLink::BleMeterLink(std::unique_ptr<BleCentral> central, QString name, QObject* parent)
    : QObject(parent),
      central_(std::move(central)),
      name_(std::move(name)),
      waker_([this] { Wake(); }, this) {
    // Attaching makes this object the receiver of the central's events, which arrive through the
    // private BLE overrides below.
    central_->Attach(*this);
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    // The retry timer is single-shot, so one Again() gives exactly one new Search() after kRetryMs
    // (1000 ms).
    connect(&retry_, &QTimer::timeout, this, &BleMeterLink::Search);
}

void BleMeterLink::Wake() {
    // The waker calls this on its timers, but SendCommand drops the frame unless the state is
    // Connected.
    SendCommand(protocol::BuildFunctionCommand(protocol::FnWake, false));
}

void BleMeterLink::MeterAsleep() {
    if (state_ == TState::Connected) waker_.Asleep();
}

BleMeterLink::~BleMeterLink() {
    Close();
}

bool BleMeterLink::Wanted(const QString& name) const {
    // With an empty configured name, any of the meter's own advertised names matches; otherwise
    // only an exact match does.
    return name_.isEmpty() ? meter_radio::IsMeterName(name) : name == name_;
}

void BleMeterLink::Start() {
    central_->SetEnabled(true);
    Search();
}

void BleMeterLink::Search() {
    // Cleared so the next link found by this search subscribes afresh.
    subscribed_ = false;
    state_ = TState::Searching;
    if (central_->StartDiscovery(kSearchMs) == TDiscoveryStart::Started) return;
    // Every start result other than Started ends the search here: the link goes Idle and disables
    // the central, with no retry.
    state_ = TState::Idle;
    central_->SetEnabled(false);
    emit SearchFailed(central_->LastFailure());
}

void BleMeterLink::Close() {
    retry_.stop();
    waker_.Stop();
    // The timers are stopped first so that neither a retry nor a wake-up can fire after Close,
    // even when there is nothing else to tear down.
    if (state_ == TState::Idle) return;
    state_ = TState::Idle;
    central_->CancelDiscovery();
    central_->Disconnect();
    central_->SetEnabled(false);
}

void BleMeterLink::Again() {
    waker_.Stop();
    // An Idle state means Close or a failure already ended the link, so no retry is scheduled even
    // with reconnect on.
    if (reconnect_ && state_ != TState::Idle) {
        state_ = TState::Searching;
        retry_.start();
    } else {
        state_ = TState::Idle;
        central_->SetEnabled(false);
    }
}

void BleMeterLink::BLEDiscoverLEDevice() {
    if (state_ != TState::Searching) return;
    const QStringList devices = central_->DiscoveredDevices();
    // The list is scanned from its last entry back, so the most recently listed wanted device
    // wins; for example ["X", "RU15D", "VU15R1"] with an empty name picks index 2.
    for (int i = static_cast<int>(devices.size()) - 1; i >= 0; --i) {
        if (!Wanted(devices[i])) continue;
        // Discovery is cancelled before the choice so this search reports neither more devices nor
        // its end.
        central_->CancelDiscovery();
        central_->ChooseDevice(i);
        state_ = TState::Connecting;
        central_->DiscoverServices();
        return;
    }
}

void BleMeterLink::BLEEndDiscoverDevices() {
    if (state_ != TState::Searching) return;
    Again();
    emit NotFound();
}

void BleMeterLink::BLEDiscoveryFailed(TBleFailure why) {
    state_ = TState::Idle;
    central_->SetEnabled(false);
    emit SearchFailed(why);
}

void BleMeterLink::BLEServicesDiscovered(const QList<QBluetoothUuid>&) {
    // Connecting together with subscribed_ makes a repeated services report subscribe only once
    // per search.
    if (state_ != TState::Connecting || subscribed_) return;
    if (!central_->HasService(meter_radio::ServiceUuid()))
        return GiveUp("the device has no meter service");
    subscribed_ = true;
    if (!central_->Subscribe(meter_radio::ServiceUuid(), meter_radio::CharacteristicUuid()))
        GiveUp("the meter's service has no data characteristic");
}

void BleMeterLink::BLESubscribeFailed() {
    GiveUp("the meter refused notifications");
}

// A device that carries no meter data is let go, as the window does.
void BleMeterLink::GiveUp(const QString& why) {
    // Disconnect comes before Again, so a retry always starts from a dropped link.
    central_->Disconnect();
    Again();
    emit ConnectFailed(why);
}

void BleMeterLink::BLEConnect() {
    if (state_ != TState::Connecting) return;
    state_ = TState::Connected;
    // This starts the waker's first wake-up, one second after the link is up.
    waker_.LinkUp();
    emit Connected();
}

void BleMeterLink::BLEDisconnect() {
    // The state is read before Again overwrites it; that read is how a lost link is told apart
    // from a connect that never came up.
    const bool wasUp = state_ == TState::Connected;
    Again();
    if (wasUp)
        emit LinkLost();
    else
        emit ConnectFailed("the meter could not be reached");
}

void BleMeterLink::BLECharacteristicRead(const QByteArray& value) {
    if (state_ != TState::Connected) return;
    // A notification of any other length is reported as Rejected and does not count as a frame for
    // the waker.
    if (value.size() != static_cast<qsizetype>(protocol::kFrameSize)) {
        emit Rejected();
        return;
    }
    waker_.Frame();
    emit FrameReceived(value);
}

bool BleMeterLink::SendCommand(const protocol::TCommandFrame& frame) {
    if (state_ != TState::Connected) return false;
    const std::vector<std::uint8_t> bytes =
        protocol::CommandBytesForLink(frame, protocol::TLinkKind::lkDirectBle);
    return central_->Write(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<qsizetype>(bytes.size())));
}
