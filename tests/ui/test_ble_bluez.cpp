// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/main.h"
#include "connection/ble_link.h"
#include "connection/command_sender.h"
#include "connection/connection_manager.h"
#include "control/meter_screens.h"
#include "control/picker_control.h"
#include "link/qt_ble_central.h"
#include "protocol/command.h"
#include "protocol/frame.h"
#include "support/ble_radio.h"
#include "support/bluez_stand_in.h"
#include "support/form_fixture.h"
#include "support/shown_form.h"

using namespace ble_test;

namespace {

BluezStandIn* gStandIn = nullptr;

// Discovery, connect and subscription each take a fraction of a second on the
// stand-in; the margin is for a loaded sanitizer build.
constexpr int kStepMs = 10000;

// What the central reported, in order.
class Recorder : public BleCentralEvents {
  public:
    // Each event is a short word, so a test can compare the whole sequence at once.
    QStringList events;
    QList<QBluetoothUuid> services;
    QList<QByteArray> values;

    void BLEDiscoverLEDevice() override { events << "device"; }
    void BLEEndDiscoverDevices() override { events << "end"; }
    void BLEDiscoveryFailed(TBleFailure) override { events << "discovery failed"; }
    // Only the latest service list is kept.
    void BLEServicesDiscovered(const QList<QBluetoothUuid>& s) override {
        services = s;
        events << "services";
    }
    void BLESubscribeFailed() override { events << "subscribe failed"; }
    void BLEConnect() override { events << "connect"; }
    void BLEDisconnect() override { events << "disconnect"; }
    // Every read value is kept, but consecutive reads add a single "value" event, so the event
    // list stays comparable however many frames arrive.
    void BLECharacteristicRead(const QByteArray& value) override {
        values << value;
        if (!events.endsWith("value")) events << "value";
    }
};

// A notification passes only if it is exactly one frame long and its second-to-last byte equals
// FrameSum over the first 18 bytes.
bool FrameChecks(const QByteArray& v) {
    if (v.size() != static_cast<qsizetype>(protocol::kFrameSize)) return false;
    const auto* d = reinterpret_cast<const std::uint8_t*>(v.constData());
    return protocol::FrameSum(std::span<const std::uint8_t, protocol::kFrameSize>(d, 18)) ==
           d[protocol::kFrameSize - 2];
}

}  // namespace

// The real central (Qt Bluetooth's BlueZ back-end) against the stand-in.
class QtBleCentralTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        if (!gStandIn->Running()) QSKIP(qPrintable(gStandIn->SkipReason()));
        gStandIn->Reset();
        central_ = std::make_unique<QtBleCentral>();
        rec_ = std::make_unique<Recorder>();
        central_->Attach(*rec_);
        central_->SetEnabled(true);
    }
    // The central goes first, while the recorder it was attached to still exists.
    void cleanup() {
        central_.reset();
        rec_.reset();
    }

    // The rows cover two meter names, plus a name that the late-name fault sends only after the
    // device itself.
    void findsTheMeterByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("lateName");
        QTest::newRow("RU15D") << "RU15D" << false;
        QTest::newRow("VU15R1") << "VU15R1" << false;
        QTest::newRow("RU15D, name after the device") << "RU15D" << true;
    }
    void findsTheMeterByName() {
        QFETCH(QString, name);
        QFETCH(bool, lateName);
        gStandIn->SetName(name);
        gStandIn->SetFault("late-name", lateName);
        QCOMPARE(central_->StartDiscovery(8000), TDiscoveryStart::Started);
        // Even when the name arrives late, the device must be listed under that name and only
        // once, and the link must accept the name as a meter's.
        QTRY_VERIFY_WITH_TIMEOUT(central_->DiscoveredDevices().contains(name), kStepMs);
        QCOMPARE(central_->DiscoveredDevices().size(), 1);
        QVERIFY(BleLink::IsMeterName(name));
    }

    // Discovery, connect, one service discovery, subscription, frames, a command
    // and the disconnect, as the link's handlers drive them.
    void wholeLink() {
        QVERIFY(Linked());
        // The connect event comes only after subscription (Linked waits for it after Subscribe),
        // so the order is device, services, connect.
        QCOMPARE(rec_->events, (QStringList{"device", "services", "connect"}));
        // The object listing need only happen at least once, while connect and StartNotify must
        // each happen exactly once.
        QCOMPARE(gStandIn->Calls().count("ObjectManager.GetManagedObjects") >= 1, true);
        QCOMPARE(gStandIn->Calls().count("Device1.Connect"), 1);
        QCOMPARE(gStandIn->Calls().count("GattCharacteristic1.StartNotify"), 1);

        // At least two notified frames must arrive, each a whole frame with a matching checksum.
        QTRY_VERIFY_WITH_TIMEOUT(rec_->values.size() >= 2, kStepMs);
        for (const QByteArray& v : std::as_const(rec_->values)) QVERIFY(FrameChecks(v));

        const QByteArray command = QByteArray::fromHex("41038021 0A01 0000");
        central_->Disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(gStandIn->Calls().contains("Device1.Disconnect"), kStepMs);
        // After Disconnect the central refuses writes; frames are counted after 1.2 s and must not
        // grow during the next 1.2 s, and a disconnect the test asked for reports no disconnect
        // event.
        QVERIFY(!central_->Write(command));
        QTest::qWait(1200);  // nothing more: no frame, no disconnect event
        const qsizetype frames = rec_->values.size();
        QTest::qWait(1200);
        QCOMPARE(rec_->values.size(), frames);
        QVERIFY(!rec_->events.contains("disconnect"));
    }

    // The write-request-only fault leaves the characteristic offering only writes with a response,
    // so the central must switch write type.
    void commandsUseTheWriteTypeTheMeterOffers_data() {
        QTest::addColumn<bool>("requestOnly");
        QTest::addColumn<QString>("kind");
        QTest::newRow("without a response where allowed") << false << "command";
        QTest::newRow("with a response where that is all") << true << "request";
    }
    void commandsUseTheWriteTypeTheMeterOffers() {
        QFETCH(bool, requestOnly);
        QFETCH(QString, kind);
        gStandIn->SetFault("write-request-only", requestOnly);
        QVERIFY(Linked());
        const QByteArray command = QByteArray::fromHex("41038021 0A01 0000");
        QVERIFY(central_->Write(command));
        QTRY_COMPARE_WITH_TIMEOUT(gStandIn->Writes().size(), 1, kStepMs);
        QCOMPARE(gStandIn->Writes().first(), std::make_pair(command, kind));
    }

    void aRadioSwitchedOffCannotSearch() {
        gStandIn->SetPowered(false);
        // With the adapter powered off, discovery must not start, and the failure is kept as
        // RadioOff.
        QCOMPARE(central_->StartDiscovery(8000), TDiscoveryStart::CannotStart);
        QCOMPARE(central_->LastFailure(), TBleFailure::RadioOff);
    }

    // A refused connect ends in disconnect without services, while a missing characteristic or
    // refused notifications end in subscribe failed after services.
    void faultsEndInTheirEvent_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("refused connect") << "refuse-connect" << QStringList{"device", "disconnect"};
        QTest::newRow("service without the characteristic")
            << "no-characteristic" << QStringList{"device", "services", "subscribe failed"};
        QTest::newRow("notifications refused")
            << "notify-refused" << QStringList{"device", "services", "subscribe failed"};
    }
    void faultsEndInTheirEvent() {
        QFETCH(QString, fault);
        QFETCH(QStringList, events);
        gStandIn->SetFault(fault);
        // The result of Linked is ignored because it fails by design here; only the event list is
        // checked, and checked again after 500 ms so that no late event slips in.
        Linked();
        QTRY_COMPARE_WITH_TIMEOUT(rec_->events, events, kStepMs);
        QTest::qWait(500);
        QCOMPARE(rec_->events, events);
    }

    // The meter vanishes only once frames flow; this must give exactly one disconnect, after which
    // the central refuses writes.
    void vanishingMidLinkIsADisconnect() {
        QVERIFY(Linked());
        QTRY_VERIFY_WITH_TIMEOUT(!rec_->values.isEmpty(), kStepMs);
        gStandIn->Vanish();
        QTRY_VERIFY_WITH_TIMEOUT(rec_->events.endsWith("disconnect"), kStepMs);
        QCOMPARE(rec_->events.count("disconnect"), 1);
        QVERIFY(!central_->Write(QByteArray(8, '\0')));
    }

    // A failed write is not a lost link: commands have no answer anyway.
    void aWriteErrorKeepsTheLink() {
        QVERIFY(Linked());
        // Even with write-error set, Write returns true; the half-second wait lets the failed
        // write finish before frames are counted, so a newer frame shows that the link outlived
        // it.
        gStandIn->SetFault("write-error");
        QVERIFY(central_->Write(QByteArray::fromHex("C0010101 0A01 0000")));
        QTest::qWait(500);
        const qsizetype frames = rec_->values.size();
        QTRY_VERIFY_WITH_TIMEOUT(rec_->values.size() > frames, kStepMs);
        QVERIFY(!rec_->events.contains("disconnect"));
        gStandIn->SetFault("write-error", false);
        QVERIFY(central_->Write(QByteArray::fromHex("C0010101 0A01 0000")));
        QTRY_COMPARE_WITH_TIMEOUT(gStandIn->Writes().size(), 1, kStepMs);
    }

    // Connected, but the services never resolve: the watchdog lets go.
    void aStackThatNeverAnswersIsGivenUp() {
        // silent-connect lets Device1.Connect through, but services never resolve; until 2 s
        // before kLinkSetupTimeoutMs only the device event may exist, and within 6 s more the
        // watchdog must report a disconnect.
        gStandIn->SetFault("silent-connect");
        QVERIFY(Reach());
        QTRY_VERIFY_WITH_TIMEOUT(gStandIn->Calls().contains("Device1.Connect"), kStepMs);
        QTest::qWait(QtBleCentral::kLinkSetupTimeoutMs - 2000);
        QCOMPARE(rec_->events, QStringList{"device"});
        QTRY_COMPARE_WITH_TIMEOUT(rec_->events, (QStringList{"device", "disconnect"}), 6000);
    }

  private:
    // Finds the device and asks for its services, as the link's handlers do.
    bool Reach() {
        if (central_->StartDiscovery(8000) != TDiscoveryStart::Started) return false;
        // The handlers pick the device on its event, not before.
        if (!QTest::qWaitFor([&] { return rec_->events.contains("device"); }, kStepMs))
            return false;
        central_->CancelDiscovery();
        central_->ChooseDevice(0);
        central_->DiscoverServices();
        return true;
    }
    // Runs the road to a subscription as the link's handlers do; true once up.
    bool Linked() {
        // Each step waits for one more event and then checks that it is the expected one, so a
        // failure event such as disconnect or subscribe failed returns false at once instead of
        // waiting out a timeout.
        if (!Reach()) return false;
        if (!QTest::qWaitFor([&] { return rec_->events.size() > 1; }, kStepMs) ||
            !rec_->events.endsWith("services"))
            return false;
        if (!central_->Subscribe(BleLink::ServiceUuid(), BleLink::CharacteristicUuid()))
            return false;
        return QTest::qWaitFor([&] { return rec_->events.size() > 2; }, kStepMs) &&
               rec_->events.endsWith("connect");
    }

    std::unique_ptr<QtBleCentral> central_;
    std::unique_ptr<Recorder> rec_;
};

// The window's Bluetooth LE link on the real central.
class WindowOnBluezTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        if (!gStandIn->Running()) QSKIP(qPrintable(gStandIn->SkipReason()));
        gStandIn->Reset();
        // The window gets a real Qt central, and T3 is stopped here; connectReadCommandAndComeBack
        // later requires it to be active again after the link is lost.
        fixture_ = std::make_unique<FormFixture>(nullptr, std::make_unique<QtBleCentral>());
        fixture_->form->connection->T3->stop();
    }
    void cleanup() { fixture_.reset(); }

    void connectReadCommandAndComeBack() {
        TForm1& f = *fixture_->form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(f.connection->B2, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kStepMs);
        // The log is compared from "Services scan off" on, so whatever discovery logged before
        // that line does not matter.
        QCOMPARE(LogFrom(f, "Services scan off"),
                 (QStringList{"Services scan off", "Services tuning", "Characteristic tuning",
                              "Подключено"}));
        QCOMPARE(f.connection->B2->text(), QString("Отключить"));
        QTRY_VERIFY_WITH_TIMEOUT(f.meterScreens->L_prim_n->text().endsWith("Ом"), kStepMs);
        // The meter is woken a second after connecting, without a response.
        QTRY_VERIFY_WITH_TIMEOUT(!gStandIn->Writes().isEmpty(), kStepMs);
        // The first write must be the wake command, sent without a response.
        QCOMPARE(gStandIn->Writes().first(),
                 std::make_pair(QByteArray::fromHex("C0010101 0A01 0000"), QString("command")));

        // A frequency picked in the window reaches the meter, and it obeys.
        const QString freqBefore = f.meterScreens->L_freq_RLC->text();
        QTest::mouseClick(f.meterScreens->L_freq_RLC, Qt::LeftButton);
        // Row 3 of the frequency list is picked with a real click; the last write must be its
        // settings command, and the label must change once the meter reports the new frequency.
        QVERIFY(ClickItem(f.pickers->ListBox_freq_RLC, 3));
        QTRY_VERIFY_WITH_TIMEOUT(gStandIn->Writes().size() >= 2, kStepMs);
        QCOMPARE(gStandIn->Writes().last(),
                 std::make_pair(QByteArray::fromHex("41038021 0A01 0000"), QString("command")));
        QTRY_VERIFY_WITH_TIMEOUT(f.meterScreens->L_freq_RLC->text() != freqBefore, kStepMs);

        // Out of reach: the link ends as the link defines, the watch runs again.
        QTest::mouseClick(f.connection->CheckBox_connect_auto, Qt::LeftButton);
        gStandIn->Vanish();
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.MeterConnected, kStepMs);
        QCOMPARE(LogLines(f).last(), QString("Отключено"));
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QVERIFY(f.connection->T3->isActive());

        // Back in reach: the watch finds it again and readings resume.
        gStandIn->ComeBack();
        // Four step timeouts leave room for the meter to be noticed again and for the whole link
        // to be set up again.
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, 4 * kStepMs);
        QTRY_VERIFY_WITH_TIMEOUT(f.meterScreens->L_prim_n->text().endsWith("Ом"), kStepMs);
        f.close();
    }

    // The daemon keeps the device it knows after a disconnect: the next
    // search starts from that cached device.
    void theButtonDisconnectsAndConnectsAgain() {
        TForm1& f = *fixture_->form;
        // T2Timer is invoked directly before each B2Click, so the test need not wait for T2 to
        // fire.
        f.connection->B2Click();
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kStepMs);
        QTRY_VERIFY_WITH_TIMEOUT(f.meterScreens->L_prim_n->text().endsWith("Ом"), kStepMs);
        f.connection->T2Timer();
        f.connection->B2Click();
        // The flags must drop at once, before BlueZ has even seen Device1.Disconnect; 1.5 s later
        // the reading is still blank and Отключено was logged only once.
        QVERIFY(!f.state.MeterConnected && !f.state.BleLinkUp);
        QTRY_VERIFY_WITH_TIMEOUT(gStandIn->Calls().contains("Device1.Disconnect"), kStepMs);
        QTest::qWait(1500);  // no frame and no second disconnect come late
        QVERIFY(f.meterScreens->L_prim_n->text().isEmpty());
        QCOMPARE(LogLines(f).count("Отключено"), 1);

        f.connection->T2Timer();
        f.connection->B2Click();
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kStepMs);
        QTRY_VERIFY_WITH_TIMEOUT(f.meterScreens->L_prim_n->text().endsWith("Ом"), kStepMs);
        // Two Device1.Connect calls in all show that the second connect went through BlueZ again,
        // on the device the daemon kept.
        QCOMPARE(gStandIn->Calls().count("Device1.Connect"), 2);
    }

    void powerOffFromTheWindowEndsTheLink() {
        TForm1& f = *fixture_->form;
        f.connection->B2Click();
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kStepMs);
        // The power-off command ends the link; the window logs Отключено last, clears BleLinkUp,
        // and the last write seen is the 8-byte command.
        f.connection->Commands().SendFunctionCommand(protocol::FnPowerOff);
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.MeterConnected, kStepMs);
        QCOMPARE(LogLines(f).last(), QString("Отключено"));
        QVERIFY(!f.state.BleLinkUp);
        QCOMPARE(gStandIn->Writes().last().first.size(), 8);
    }

    // The name comes in a later scan response: the device is listed under
    // its address first, and chosen once its name is known.
    void aNameThatArrivesLateIsFound() {
        TForm1& f = *fixture_->form;
        gStandIn->SetFault("late-name");
        f.connection->B2Click();
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kStepMs);
        // Only the first five lines from DEV1 on are compared: the device under its address first,
        // then under RU15D, before service discovery.
        QCOMPARE(LogFrom(f, "DEV1").mid(0, 5),
                 (QStringList{"DEV1", "C8-FD-19-4A-20-5B", "DEV1", "RU15D", "Services scan off"}));
    }

    // A refused connect and silent-connect skip the tuning lines, while both characteristic faults
    // end with Characteristic error before Отключено.
    void faultsEndInTheLinksLines_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("refused connect")
            << "refuse-connect" << QStringList{"Services scan off", "Отключено"};
        QTest::newRow("service without the characteristic")
            << "no-characteristic"
            << QStringList{"Services scan off", "Services tuning", "Characteristic tuning",
                           "Characteristic error", "Отключено"};
        QTest::newRow("notifications refused")
            << "notify-refused"
            << QStringList{"Services scan off", "Services tuning", "Characteristic tuning",
                           "Characteristic error", "Отключено"};
        // Connected, but the services never come: the setup watchdog lets go.
        QTest::newRow("services never resolve")
            << "silent-connect" << QStringList{"Services scan off", "Отключено"};
    }
    void faultsEndInTheLinksLines() {
        QFETCH(QString, fault);
        QFETCH(QStringList, log);
        TForm1& f = *fixture_->form;
        gStandIn->SetFault(fault);
        f.connection->B2Click();
        // The timeout is the setup watchdog's full time plus a step, since silent-connect ends
        // only when the watchdog fires; the further 300 ms catches lines that come late.
        QTRY_VERIFY_WITH_TIMEOUT(LogLines(f).contains("Отключено"),
                                 QtBleCentral::kLinkSetupTimeoutMs + kStepMs);
        QTest::qWait(300);
        QCOMPARE(LogFrom(f, "Services scan off"), log);
        // Afterwards both flags are down, B2 reads Подключить again and T2 is active.
        QVERIFY(!f.state.MeterConnected && !f.state.BleLinkUp);
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QVERIFY(f.connection->T2->isActive());  // gives the button back
    }

  private:
    std::unique_ptr<FormFixture> fixture_;
};

int main(int argc, char** argv) {
    // Before anything touches Qt Bluetooth or the system bus.
    BluezStandIn standIn(RLC_PYTHON3, RLC_SOURCE_DIR "/tests/bluez/bluez_stand_in.py",
                         RLC_METER_PATH);
    gStandIn = &standIn;
    QApplication app(argc, argv);
    int status = 0;
    {
        // Each test object lives in its own scope, so it is destroyed before the next class runs.
        QtBleCentralTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        WindowOnBluezTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_ble_bluez.moc"
