// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/demo_radio.h"
#include "app/main.h"
#include "connection/ble_link.h"
#include "connection/command_sender.h"
#include "connection/connection_manager.h"
#include "control/meter_screens.h"
#include "control/profile_control.h"
#include "protocol/command.h"
#include "support/ble_radio.h"
#include "support/form_fixture.h"

Q_DECLARE_METATYPE(std::vector<TRadioDevice>)
Q_DECLARE_METATYPE(TBleFailure)
Q_DECLARE_METATYPE(TRadioKind)

using namespace ble_test;

namespace {

// Copies the frame the simulated meter builds, byte for byte, into a QByteArray: the form in which
// the link handler takes a characteristic value.
QByteArray Frame(sim::TSimMeter& meter) {
    const protocol::TMeasurementFrame f = meter.BuildFrame();
    return QByteArray(reinterpret_cast<const char*>(f.data()), static_cast<qsizetype>(f.size()));
}

// A found device of kind Other, which the link must never choose; name and ms fill the first and
// third fields of TRadioDevice as they are given.
TRadioDevice Other(const char* name, int ms) {
    return {name, TRadioKind::Other, ms};
}
// A found device of kind Meter, so a row can set one real meter among decoys that carry the same
// or a similar name.
TRadioDevice Meter(const char* name, int ms) {
    return {name, TRadioKind::Meter, ms};
}

}  // namespace

// The direct Bluetooth LE link's handlers with the simulated radio and meter:
// events arrive from the event loop as they would from a platform stack.
class BleLinkTest : public QObject {
    Q_OBJECT

  private slots:
    // Each test gets a fresh fixture built around ExactMeter(). The raw pointer is taken before
    // ownership moves into the FormFixture, so radio_ is valid only while fixture_ lives.
    void init() {
        auto radio = std::make_unique<DemoRadio>(ExactMeter());
        radio_ = radio.get();
        fixture_ = std::make_unique<FormFixture>(nullptr, std::move(radio));
        f_ = fixture_->form.get();
        // Tests that need the watch running start T3 again themselves, as
        // aFoundMeterStopsTheWatchUntilTheServiceDiscovery does.
        f_->connection->T3->stop();  // the tests tick the watch themselves
    }
    // Resetting the fixture destroys the form and the radio that radio_ points at, so radio_ is
    // cleared to keep it from dangling into the next test.
    void cleanup() {
        fixture_.reset();
        radio_ = nullptr;
    }

    // Each row gives the devices the radio will report, the log expected from its first line on,
    // and the index of the device that must be chosen, or -1 for none. In the near-miss row a
    // trailing x, lowercase and a trailing space all fail to match. The two devices at 90 ms
    // arrive together, so the list jumps straight to DEV4. The search then ends with
    // BLEEndDiscoverDevices and kNotFound.
    void theMeterIsPickedOutOfTheFoundDevices_data() {
        QTest::addColumn<std::vector<TRadioDevice>>("devices");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("chosen");

        // Two found at once: both are in the list when the first event is handled.
        QTest::newRow("the later of two RU15D")
            << std::vector{Other("RU15D", 40), Meter("RU15D", 40)}
            << QStringList{"DEV2", "RU15D", "RU15D", "Services scan off"} << 1;
        // The phone at 30 ms is logged alone under DEV1. At 60 ms the whole two-device list is
        // written again under DEV2, so the count tracks the list's length.
        QTest::newRow("VU15R1 after another device")
            << std::vector{Other("Phone", 30), Meter("VU15R1", 60)}
            << QStringList{"DEV1", "Phone", "DEV2", "Phone", "VU15R1", "Services scan off"} << 1;
        // Each event writes the whole list again.
        QTest::newRow("near misses are not chosen")
            << std::vector{Other("VU15R1x", 30), Other("vu15r1", 60), Other("RU15D ", 90),
                           Other("ru15d", 90)}
            << QStringList{"DEV1",   "VU15R1x", "DEV2",    "VU15R1x",
                           "vu15r1", "DEV4",    "VU15R1x", "vu15r1",
                           "RU15D ", "ru15d",   "DEV4",    "VU15R1x",
                           "vu15r1", "RU15D ",  "ru15d",   "BLEEndDiscoverDevices",
                           kNotFound}
            << -1;
    }
    // The devices must be set before B2Click so discovery sees them. B2Click sets Scanning at
    // once, and the search itself runs on the event loop.
    void theMeterIsPickedOutOfTheFoundDevices() {
        QFETCH(std::vector<TRadioDevice>, devices);
        QFETCH(QStringList, log);
        QFETCH(int, chosen);
        TForm1& f = *f_;
        radio_->SetDevices(devices);
        f.connection->B2Click();
        QVERIFY(f.state.Scanning);
        if (chosen >= 0) {
            // A chosen device is awaited through MeterConnected. The radio then reports the index
            // it connected to, which must match the row's.
            QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kLinkTimeoutMs);
            QCOMPARE(radio_->ChosenDevice(), chosen);
        } else {
            // With no meter among the devices, the search must end on its own within
            // kLinkTimeoutMs.
            QTRY_VERIFY_WITH_TIMEOUT(!f.state.Scanning, kLinkTimeoutMs);
            // The request is over: the button comes back.
            QCOMPARE(f.connection->B2->text(), QString("Подключить"));
            // T2 running again is what later gives the disabled button back, as
            // failedConnectReplies in the adapter tests shows.
            QVERIFY(f.connection->T2->isActive());
            QVERIFY(!f.state.MeterConnected);
        }
        // LogFrom cuts the log at the row's first expected line. Only the first log.size() lines
        // are compared, so a connecting run may add more; a search that found nothing must have
        // written exactly these lines.
        const QStringList written = LogFrom(f, log.first());
        QCOMPARE(written.mid(0, log.size()), log);
        if (chosen < 0) QCOMPARE(written.size(), log.size());
    }

    // Uses the default radio with ExactMeter. Once the meter is found, T14 starts and T3 stops
    // before any service request is made. The T14 tick is then run by hand, so the single request
    // happens at a known moment.
    void aFoundMeterStopsTheWatchUntilTheServiceDiscovery() {
        TForm1& f = *f_;
        // T3 is restarted after init stopped it, so the test can see a found meter stop it.
        f.connection->T3->start();
        f.connection->B2Click();
        QTRY_VERIFY_WITH_TIMEOUT(f.connection->T14->isActive(), kLinkTimeoutMs);
        QVERIFY(!f.connection->T3->isActive());
        QVERIFY(!f.state.Scanning);
        QCOMPARE(radio_->ServiceRequests(), 0);
        // The handler is called directly in place of the T14 timeout. It must stop T14 and make
        // exactly one service request, whose completion then arrives from the event loop.
        f.connection->BleHandlers().T14Timer();
        QVERIFY(!f.connection->T14->isActive());
        QCOMPARE(radio_->ServiceRequests(), 1);
        QCOMPARE(LogLines(f).last(), QString("Services scan off"));
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kLinkTimeoutMs);
        QVERIFY(f.state.BleLinkUp);
        QCOMPARE(radio_->ServiceRequests(), 1);  // requested once
        QCOMPARE(LogFrom(f, "Services scan off"),
                 (QStringList{"Services scan off", "Services tuning", "Characteristic tuning",
                              "Подключено"}));
    }

    // With auto-connect on, a search that finds nothing is simply repeated.
    void autoConnectSearchesAgainOnTheNextWatchTick() {
        // Clicking the checkbox turns auto-connect on, and each T3Timer call stands in for one
        // watch tick. A tick while a search runs must not start another, as DiscoveriesStarted
        // shows. Once the search ends, the caption returns but the button stays disabled, and the
        // next tick searches again.
        TForm1& f = *f_;
        radio_->SetDevices({Other("Phone", 30)});
        QTest::mouseClick(f.connection->CheckBox_connect_auto, Qt::LeftButton);
        f.connection->T3Timer();
        QCOMPARE(radio_->DiscoveriesStarted(), 1);
        f.connection->T3Timer();  // a search is running: no second one
        QCOMPARE(radio_->DiscoveriesStarted(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.Scanning, kLinkTimeoutMs);
        QCOMPARE(LogLines(f).last(), QString("BLEEndDiscoverDevices"));
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QVERIFY(!f.connection->B2->isEnabled());
        f.connection->T3Timer();
        QCOMPARE(radio_->DiscoveriesStarted(), 2);
    }

    // Each row gives the kind of the only device and the log from "Services tuning" on. Each kind
    // fails at a different step: no services, no meter characteristic ("Characteristic error1"),
    // or refused notifications ("Characteristic error").
    void aDeviceThatCarriesNoMeterDataIsLetGo_data() {
        QTest::addColumn<TRadioKind>("kind");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("no services at all")
            << TRadioKind::NoServices
            << QStringList{"Services tuning", "Services error", "Отключено"};
        QTest::newRow("no meter service") << TRadioKind::Other
                                          << QStringList{"Services tuning", "Characteristic tuning",
                                                         "Characteristic error1", "Отключено"};
        QTest::newRow("notifications refused")
            << TRadioKind::NoNotify
            << QStringList{"Services tuning", "Characteristic tuning", "Characteristic error",
                           "Отключено"};
    }
    // The device carries the meter's name, so it is picked and connected to; only its kind makes
    // the setup fail. Zero subscriptions, both timers running and the radio switched off show that
    // the link was released fully.
    void aDeviceThatCarriesNoMeterDataIsLetGo() {
        QFETCH(TRadioKind, kind);
        QFETCH(QStringList, log);
        TForm1& f = *f_;
        radio_->SetDevices({{"RU15D", kind, 30}});
        f.connection->B2Click();
        QTRY_VERIFY_WITH_TIMEOUT(LogLines(f).contains("Отключено"), kLinkTimeoutMs);
        QCOMPARE(LogFrom(f, "Services tuning"), log);
        QVERIFY(!f.state.MeterConnected && !f.state.BleLinkUp);
        QCOMPARE(radio_->Subscriptions(), 0);
        // Not stuck: the button and the watch work again, the radio rests until then.
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QVERIFY(f.connection->T2->isActive() && f.connection->T3->isActive());
        QVERIFY(!radio_->Enabled());
    }

    // Qt's stack may report the services more than once; one subscription only.
    void servicesReportedTwiceSubscribeOnce() {
        // The radio delivers its services event twice, and the log shows both tuning steps twice.
        // Still only one subscription and one connected line may follow. QTRY_COMPARE is used
        // because the second report can come after MeterConnected is already set.
        TForm1& f = *f_;
        radio_->ReportServicesTwice(true);
        f.connection->B2Click();
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kLinkTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(LogLines(f).count("Services tuning"), 2, kLinkTimeoutMs);
        QCOMPARE(LogLines(f).count("Characteristic tuning"), 2);
        QCOMPARE(radio_->Subscriptions(), 1);
        QCOMPARE(LogLines(f).count("Подключено"), 1);
    }

    // extraBytes is applied to one whole frame, paused is stored in DecodePaused, and decoded says
    // whether the screen must show it. Any value that is not exactly one frame, or that arrives
    // while decoding is paused, must be rejected.
    void notifications_data() {
        QTest::addColumn<int>("extraBytes");  // added to (or cut from) one frame
        QTest::addColumn<int>("paused");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("a frame") << 0 << 0 << true;
        QTest::newRow("a frame while decoding is paused is lost") << 0 << 1 << false;
        QTest::newRow("one byte short") << -1 << 0 << false;
        QTest::newRow("one byte over") << 1 << 0 << false;
        QTest::newRow("two frames in one value") << 18 << 0 << false;
    }
    void notifications() {
        QFETCH(int, extraBytes);
        QFETCH(int, paused);
        QFETCH(bool, decoded);
        TForm1& f = *f_;
        // Traced: -1 chops the last byte; 1 appends the first byte again; 0 appends value.left(0),
        // which is empty; 18 appends up to the frame's first 18 bytes, since left caps at the
        // length.
        QByteArray value = Frame(radio_->Meter());
        if (extraBytes < 0)
            value.chop(-extraBytes);
        else
            value.append(value.left(extraBytes));
        f.profileControl->SB4->setChecked(false);  // as when connected: frames reach the screen
        f.state.DecodePaused = paused;
        // The value goes straight to the characteristic handler, with no radio involved. A
        // rejected value must neither start T33 nor fill L_prim_n, since both are compared against
        // decoded.
        f.connection->BleHandlers().BLECharacteristicRead(value);
        QCOMPARE(f.meterScreens->T33->isActive(),
                 decoded);  // every shown frame restarts the blanking
        QCOMPARE(!f.meterScreens->L_prim_n->text().isEmpty(), decoded);
    }

    // Each row maps a TBleFailure to the reason line that must follow kScanFailed in the log.
    void discoveryThatCannotStart_data() {
        QTest::addColumn<TBleFailure>("why");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no radio")
            << TBleFailure::NoRadio
            << "Bluetooth LE: нет радиомодуля или не запущена служба Bluetooth";
        QTest::newRow("radio off") << TBleFailure::RadioOff << "Bluetooth LE: радиомодуль выключен";
        QTest::newRow("permission refused") << TBleFailure::PermissionRefused
                                            << "Bluetooth LE: нет разрешения на работу с Bluetooth";
        QTest::newRow("unsupported")
            << TBleFailure::Unsupported << "Bluetooth LE: поиск устройств здесь не поддерживается";
        QTest::newRow("other") << TBleFailure::Other << "Bluetooth LE: ошибка поиска устройств";
    }
    // The button must never stay blank and disabled, and the log says why once.
    void discoveryThatCannotStart() {
        // FailDiscoveryStart makes the radio refuse to start. B2Click must then write kScanFailed
        // and the reason as the last two lines at once, leave direct Bluetooth LE and scanning
        // off, and give the button back.
        QFETCH(TBleFailure, why);
        QFETCH(QString, reason);
        TForm1& f = *f_;
        radio_->FailDiscoveryStart(why);
        f.connection->B2Click();
        QCOMPARE(LogLines(f).mid(LogLines(f).size() - 2), (QStringList{kScanFailed, reason}));
        QVERIFY(!f.state.UseDirectBle && !f.state.Scanning);
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QVERIFY(f.connection->B2->isEnabled());
        QVERIFY(f.connection->T3->isActive());  // still watching for an adapter

        // The watch does not retry on its own...
        QTest::mouseClick(f.connection->CheckBox_connect_auto, Qt::LeftButton);
        // Auto-connect is on at this point, so a watch tick would start a search if the failure
        // were retried. An unchanged line count shows it is not.
        const int lines = LogLines(f).size();
        f.connection->T3Timer();
        QCOMPARE(LogLines(f).size(), lines);
        // ...but asking again tries the radio again, and it may work now.
        QTest::mouseClick(f.connection->CheckBox_connect_auto, Qt::LeftButton);
        // The second checkbox click turned auto-connect off again. With the failure cleared, a
        // click must start discovery, and the count of 1 shows the refused start was not counted.
        radio_->FailDiscoveryStart(std::nullopt);
        f.connection->B2Click();
        QVERIFY(f.state.UseDirectBle && f.state.Scanning);
        QCOMPARE(radio_->DiscoveriesStarted(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kLinkTimeoutMs);
    }

    // Auto-connect keeps the button disabled; when the radio fails and no
    // adapter is there, the button is the only way left.
    void failedDiscoveryUnderAutoConnectGivesTheButtonBack() {
        // Under auto-connect the button is disabled, and here the failure comes from a watch tick
        // rather than a click. That tick must enable the button again.
        TForm1& f = *f_;
        QTest::mouseClick(f.connection->CheckBox_connect_auto, Qt::LeftButton);
        QVERIFY(!f.connection->B2->isEnabled());
        radio_->FailDiscoveryStart(TBleFailure::RadioOff);
        f.connection->T3Timer();
        QVERIFY(LogLines(f).contains(kScanFailed));
        QVERIFY(f.connection->B2->isEnabled());
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QVERIFY(f.connection->T3->isActive());
    }

    // CancelDiscovery ends the simulated search with neither devices nor an end event, and the
    // failure is then reported by hand. A failure after the start must clear the same state as a
    // refused start.
    void breakingOffAfterTheStartIsAFailureToo() {
        TForm1& f = *f_;
        f.connection->B2Click();
        QVERIFY(f.state.Scanning);
        radio_->CancelDiscovery();  // the platform's search dies: no devices, no end
        f.connection->BleHandlers().BLEDiscoveryFailed(TBleFailure::Other);
        QVERIFY(LogLines(f).contains(kScanFailed));
        QVERIFY(!f.state.Scanning && !f.state.UseDirectBle);
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QVERIFY(f.connection->B2->isEnabled());
    }

    // The radio is switched off right after the click. In the next 600 ms no device list may be
    // logged and T14 must not start.
    void switchedOffTheRadioDeliversNothing() {
        TForm1& f = *f_;
        f.connection->B2Click();
        radio_->SetEnabled(false);
        QTest::qWait(600);
        QVERIFY(!LogLines(f).contains("DEV1"));
        QVERIFY(!f.connection->T14->isActive());
    }

  private:
    // fixture_ owns the form and the radio; radio_ and f_ point into it without owning it and are
    // set again by each init.
    std::unique_ptr<FormFixture> fixture_;
    DemoRadio* radio_ = nullptr;
    TForm1* f_ = nullptr;
};

// QTEST_MAIN supplies main for this single class. The .moc include that follows is needed because
// the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(BleLinkTest)
#include "test_ble_link.moc"
