// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/self_test.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTimer>
#include <cstdio>

#include "app/main.h"
#include "control/meter_screens.h"

namespace {

// The main reading of the panel the meter's mode shows.
QString MainReading(const TForm1& form) {
    // The reading checked is the main one of whichever panel the meter's mode shows, so any mode
    // can pass the test.
    switch (form.screen.VisiblePanel()) {
        case display::TPanel::Rlcd:
            return form.meterScreens->L_prim_n->text();
        case display::TPanel::Rd:
            return form.meterScreens->RD_Prim->text();
        case display::TPanel::U:
            return form.meterScreens->U_vrm->text();
    }
    // A panel outside the three gives an empty text, which has no digit, so polling goes on until
    // the deadline.
    return {};
}

// Digits only, so a blank label or one holding just signs and units does not count as a reading.
bool HasDigit(const QString& text) {
    for (const QChar c : text)
        if (c.isDigit()) return true;
    return false;
}

}  // namespace

void StartSelfTest(TForm1& form, const QString& languageFile, std::chrono::milliseconds limit) {
    auto* poll = new QTimer(&form);
    // The limit counts from this call, not from the connection, so connecting takes part of it.
    const QDeadlineTimer deadline(limit);
    QObject::connect(poll, &QTimer::timeout, &form, [&form, poll, deadline, languageFile, limit] {
        const QString reading = MainReading(form);
        const bool shown = form.state.MeterConnected && HasDigit(reading);
        // Polls on every 100 ms tick until a reading is shown or the deadline passes.
        if (!shown && !deadline.hasExpired()) return;
        // Stopped first so no later tick can print or exit a second time.
        poll->stop();
        if (shown) {
            std::printf("language file: %s\nreading: %s\n", qPrintable(languageFile),
                        qPrintable(reading.trimmed()));
            std::fflush(stdout);
            // Ends the event loop; main returns this status from app.exec().
            QCoreApplication::exit(0);
        } else {
            std::fprintf(stderr, "rlc-logger: no reading within %lld ms\n",
                         static_cast<long long>(limit.count()));
            QCoreApplication::exit(1);
        }
    });
    poll->start(100);
}
