// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/meter_waker.h"

// The after-connect and silence timers are single-shot; the wake timer repeats every 2 s until a
// frame stops it.
MeterWaker::MeterWaker(std::function<void()> wake, QObject* parent)
    : QObject(parent), wakeUp_(std::move(wake)) {
    afterConnect_.setSingleShot(true);
    silence_.setSingleShot(true);
    afterConnect_.setInterval(kAfterConnectMs);
    wake_.setInterval(kWakeMs);
    silence_.setInterval(kSilenceMs);
    connect(&afterConnect_, &QTimer::timeout, this, [this] {
        // The first wake-up goes out at once, then repeats, and the silence timer is armed for 5
        // s.
        wakeUp_();
        wake_.start();
        silence_.start();
    });
    connect(&wake_, &QTimer::timeout, this, [this] { wakeUp_(); });
    connect(&silence_, &QTimer::timeout, this, [this] {
        // A silent meter is woken now and then every 2 s; the wake timer is not restarted if it is
        // already running.
        if (!wake_.isActive()) wake_.start();
        wakeUp_();
    });
}
