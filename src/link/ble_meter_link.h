// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "link/ble_central.h"
#include "link/meter_waker.h"
#include "protocol/command.h"

// The direct Bluetooth LE link without a window: finds the meter by its
// advertised name, reaches its data characteristic, hands on its frames and
// takes commands; after a lost link, or a search that found nothing, it
// searches again unless told not to.
class BleMeterLink : public QObject, public BleCentralEvents {
    Q_OBJECT

  public:
    enum class TState { Idle, Searching, Connecting, Connected };

    // `name` empty: any of the meter's own names.
    BleMeterLink(std::unique_ptr<BleCentral> central, QString name, QObject* parent = nullptr);
    ~BleMeterLink() override;

    void SetReconnect(bool on) { reconnect_ = on; }
    void Start();
    // Drops the link; nothing more is reported.
    void Close();
    // Dropped (false) when the link is not up.
    bool SendCommand(const protocol::TCommandFrame& frame);
    TState State() const { return state_; }
    // The frame said the meter sleeps: wake it until frames come again.
    void MeterAsleep();

    // How long one search runs before it counts as finding nothing.
    static constexpr int kSearchMs = 10000;
    // The pause before searching again.
    static constexpr int kRetryMs = 1000;

  signals:
    void Connected();
    void LinkLost();
    // A search ended without the meter (SearchFailed: it could not run at all).
    void NotFound();
    void SearchFailed(TBleFailure why);
    // The meter was found but no link came of it (why in words).
    void ConnectFailed(const QString& why);
    void FrameReceived(const QByteArray& frame);
    // A notification that is no frame.
    void Rejected();

  private:
    void BLEDiscoverLEDevice() override;
    void BLEEndDiscoverDevices() override;
    void BLEDiscoveryFailed(TBleFailure why) override;
    void BLEServicesDiscovered(const QList<QBluetoothUuid>& services) override;
    void BLESubscribeFailed() override;
    void BLEConnect() override;
    void BLEDisconnect() override;
    void BLECharacteristicRead(const QByteArray& value) override;

    bool Wanted(const QString& name) const;
    void Search();
    void GiveUp(const QString& why);
    void Again();
    void Wake();

    std::unique_ptr<BleCentral> central_;
    QString name_;
    bool reconnect_ = true;
    bool subscribed_ = false;
    TState state_ = TState::Idle;
    QTimer retry_;
    MeterWaker waker_;  // as over the adapter
};
