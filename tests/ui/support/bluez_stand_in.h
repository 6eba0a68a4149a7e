// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

#include "link/qt_ble_central.h"
#include "protocol/command.h"

// The Bluetooth daemon's stand-in (tests/bluez/bluez_stand_in.py) on a private
// bus that becomes this process's system bus, so Qt Bluetooth's real D-Bus
// back-end runs against it. Qt picks its back-end and connects to the system
// bus once per process: start this in main(), before anything touches Qt
// Bluetooth, and keep it for the whole run (Reset between tests).
class BluezStandIn {
  public:
    BluezStandIn(const QString& python, const QString& script, const QString& meterTool) {
        if (!dir_.isValid()) {
            skip_ = "no temporary folder";
            return;
        }
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(python, {script, meterTool, "--private-bus", dir_.path()});
        if (!proc_.waitForStarted(5000)) {
            skip_ = python + " cannot be run";
            return;
        }
        for (;;) {
            if (!proc_.canReadLine() && !proc_.waitForReadyRead(10000)) {
                if (skip_.isEmpty()) skip_ = "the stand-in did not start";
                return;
            }
            const QString line = QString::fromUtf8(proc_.readLine()).trimmed();
            if (line.startsWith("skip: ")) {
                skip_ = line.mid(6);
                return;
            }
            if (line.startsWith("bus ")) {
                qputenv("DBUS_SYSTEM_BUS_ADDRESS", line.mid(4).toUtf8());
                // The D-Bus central needs BlueZ 5.42 or later; the stand-in has no
                // executable whose --version Qt could run.
                qputenv("BLUETOOTH_FORCE_DBUS_LE_VERSION", "5.66");
            }
            if (line == "ready") return;
        }
    }
    ~BluezStandIn() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) proc_.kill();
        proc_.waitForFinished(1000);
    }

    bool Running() const { return skip_.isEmpty(); }
    // Why the tests that need it are skipped.
    const QString& SkipReason() const { return skip_; }

    void Reset() { Call("Reset"); }
    void SetFault(const QString& name, bool on = true) { Call("SetFault", name, on); }
    void SetName(const QString& name) { Call("SetName", name); }
    void SetPowered(bool on) { Call("SetPowered", on); }
    void Vanish() { Call("Vanish"); }
    void ComeBack() { Call("ComeBack"); }
    void MeterControl(const QString& line) { Call("MeterControl", line); }

    // Values written to the meter's characteristic, with BlueZ's write type
    // ("command": without response, "request": with one).
    QList<std::pair<QByteArray, QString>> Writes() {
        QList<std::pair<QByteArray, QString>> out;
        const QDBusMessage reply = Control().call("Writes");
        const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QByteArray value;
            QString kind;
            arg.beginStructure();
            arg >> value >> kind;
            arg.endStructure();
            out.append({value, kind});
        }
        arg.endArray();
        return out;
    }
    // The BlueZ methods called so far ("Device1.Connect", ...).
    QStringList Calls() {
        const QDBusReply<QStringList> reply = Control().call("Calls");
        return reply.value();
    }

  private:
    QDBusInterface Control() {
        return QDBusInterface("org.bluez", "/rlc", "rlc.StandIn1", QDBusConnection::systemBus());
    }
    template <class... A>
    void Call(const char* method, A&&... args) {
        const QDBusMessage reply = Control().call(method, std::forward<A>(args)...);
        if (reply.type() == QDBusMessage::ErrorMessage)
            qFatal("stand-in %s: %s", method, qPrintable(reply.errorMessage()));
    }

    QTemporaryDir dir_;
    QProcess proc_;
    QString skip_;
};
