// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "app/demo_meter.h"
#include "app/main.h"
#include "connection/connection_manager.h"
#include "connection/serial_link.h"
#include "control/meter_screens.h"
#include "sim/part.h"

// The window with its real serial code on a pseudo-terminal served by the
// simulated adapter and meter (a noiseless part, 1 kΩ unless named), exactly as --demo
// runs it, and with its settings file in a temporary folder.
struct DemoSession {
    QTemporaryDir settingsDir;
    std::unique_ptr<DemoMeter> meter;
    std::unique_ptr<TForm1> form;

    // `prepare` gets the settings folder before the window reads it.
    explicit DemoSession(const char* part = "R=1k",
                         const std::function<void(const QString&)>& prepare = {}) {
        if (prepare) prepare(settingsDir.path());
        sim::TSimConfig config;
        config.part = *sim::ParsePart(part);
        config.noise = 0;
        meter = std::make_unique<DemoMeter>(config);
        TForm1Ports ports;
        ports.locator = std::make_unique<FixedPortLocator>(meter->PortPath());
        ports.settingsFolder = settingsDir.path();
        form = std::make_unique<TForm1>(std::move(ports));
    }
    // Shows the window; the start-up probe runs from here.
    bool Show() {
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
    // Connects as a person does once the start-up probe is over: the watch
    // takes the port over, then a click on the connect button. True once the
    // RLC screen shows a reading in `unit`.
    bool ConnectByClick(const QString& unit = "Ом") {
        TForm1& f = *form;
        // Wide margins: under a loaded sanitized build the probe and the
        // first frames can take seconds; a working link never waits this long.
        constexpr int kWait = 15000;
        if (!QTest::qWaitFor([&f] { return !f.connection->Serial().ProbeRunning(); }, kWait))
            return false;
        f.connection->T3Timer();
        if (!QTest::qWaitFor([&f] { return f.connection->B2->isEnabled(); }, kWait)) return false;
        QTest::mouseClick(f.connection->B2, Qt::LeftButton);
        return QTest::qWaitFor([&f] { return f.state.MeterConnected; }, kWait) &&
               QTest::qWaitFor(
                   [&f, &unit] { return f.meterScreens->L_prim_n->text().contains(unit); }, kWait);
    }
    // The window goes first: closing its port sends the drop command to the meter.
    ~DemoSession() { form.reset(); }
};
