// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Keeps the meter reporting on a link, whichever it is: a wake-up a second
// after the link is up, then every 2 s while the meter is silent, and again
// once 5 s pass without a frame.
class MeterWaker : public QObject {
  public:
    static constexpr int kAfterConnectMs = 1000;  // first wake after the link is up
    static constexpr int kWakeMs = 2000;          // wake repeats while the meter is silent
    // A meter that stops reporting while connected is woken again after this.
    static constexpr int kSilenceMs = 5000;

    // `wake` sends the wake-up command.
    MeterWaker(std::function<void()> wake, QObject* parent);

    void LinkUp() { afterConnect_.start(); }
    void Frame() {
        wake_.stop();
        silence_.start();
    }
    // The frame said the meter sleeps: wake it until frames come again.
    void Asleep() {
        if (!wake_.isActive()) wake_.start();
    }
    void Stop() {
        afterConnect_.stop();
        wake_.stop();
        silence_.stop();
    }

  private:
    std::function<void()> wakeUp_;
    QTimer afterConnect_;
    QTimer wake_;
    QTimer silence_;
};
