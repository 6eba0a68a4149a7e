// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "link/ble_central.h"

namespace linkcore {
struct TChunkEffects;
}

// What the serial adapter link and the direct Bluetooth LE link report to the
// connection area.
class LinkEvents {
  public:
    virtual ~LinkEvents() = default;
    virtual void EnterConnectedState() = 0;
    virtual void EnterDisconnectedState() = 0;
    virtual void DecodeMeasurementFrame(std::span<const std::uint8_t> frame) = 0;
    // A line for the connection log.
    virtual void Log(const QString& line) = 0;

    // A connect request on the adapter ended without a link (refused, or no
    // answer in time).
    virtual void ConnectRequestEnded() = 0;
    // The adapter's port was found and an open tried.
    virtual void AdapterPortFound() = 0;
    virtual void PortOpened() = 0;
    // The port is closing; `logged`: the disconnection has its line already.
    virtual void PortClosing(bool logged) = 0;
    virtual void PortFailed() = 0;
    // What a chunk from the adapter does to the connect button and recording.
    virtual void ChunkArrived(const linkcore::TChunkEffects& fx) = 0;

    // A discovery found the meter: the adapter watch rests while it connects.
    virtual void BleMeterChosen() = 0;
    // A discovery ended without finding the meter.
    virtual void BleMeterNotFound() = 0;
    // A discovery could not start or broke off.
    virtual void BleDiscoveryFailed(TBleFailure why) = 0;
};
