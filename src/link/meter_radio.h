// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBluetoothUuid>
#include <QString>

// How the meter shows itself on the Bluetooth LE radio: its advertised names
// and the service and characteristic that carry its frames and commands.
namespace meter_radio {

// Names the meter advertises, exactly as written.
inline bool IsMeterName(const QString& name) {
    return name == QLatin1String("RU15D") || name == QLatin1String("VU15R1");
}
inline QBluetoothUuid ServiceUuid() {
    return QBluetoothUuid(quint16(0xFFE0));
}
inline QBluetoothUuid CharacteristicUuid() {
    return QBluetoothUuid(quint16(0xFFE1));
}

}  // namespace meter_radio
