// SPDX-License-Identifier: GPL-3.0-or-later
#include <QBluetoothLocalDevice>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/demo_radio.h"
#include "app/main.h"
#include "connection/command_sender.h"
#include "connection/connection_manager.h"
#include "control/meter_screens.h"
#include "control/picker_control.h"
#include "link/qt_ble_central.h"
#include "protocol/command.h"
#include "support/ble_radio.h"
#include "support/form_fixture.h"
#include "support/pty_port.h"
#include "support/shown_form.h"

using namespace ble_test;

// The whole road on a shown window: connect, frames, a command, a lost link and
// the automatic way back.
class BleSessionTest : public QObject {
    Q_OBJECT

  private slots:
    // Each test builds its own fixture; the radio reference stays valid because the fixture lives
    // to the end of the test. The window is shown and auto-connect turned on, and one T3Timer call
    // starts the search.
    void linkDropsAndComesBackWithAutoConnect() {
        auto owned = std::make_unique<DemoRadio>(ExactMeter());
        DemoRadio& radio = *owned;
        FormFixture fixture(nullptr, std::move(owned));
        TForm1& f = *fixture.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(f.connection->CheckBox_connect_auto, Qt::LeftButton);

        f.connection->T3Timer();
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kLinkTimeoutMs);
        QCOMPARE(f.connection->B2->text(), QString("Отключить"));
        // A second after connecting the meter is woken (brightness bit set: SP4 is up).
        QTRY_VERIFY_WITH_TIMEOUT(!radio.Writes().isEmpty(), kLinkTimeoutMs);
        // Writes() records every value sent over the radio, so the first entry is the wake
        // command. The adapter sends the same command without the last two bytes, as
        // test_connection reads it.
        QCOMPARE(radio.Writes().first(), QByteArray::fromHex("C0010101 0A01 0000"));
        // A readout ending in "Ом" shows that a decoded frame reached the screen.
        QTRY_VERIFY_WITH_TIMEOUT(f.meterScreens->L_prim_n->text().endsWith("Ом"), kLinkTimeoutMs);
        QVERIFY(f.meterScreens->Panel_RLCD->isVisible());

        // A frequency choice reaches the meter as the 8-byte form, and it obeys.
        const qsizetype before = radio.Writes().size();
        QTest::mouseClick(f.meterScreens->L_freq_RLC, Qt::LeftButton);
        QVERIFY(ClickItem(f.pickers->ListBox_freq_RLC, 3));
        QCOMPARE(radio.Writes().size(), before + 1);
        QCOMPARE(radio.Writes().last(), QByteArray::fromHex("41038021 0A01 0000"));
        QCOMPARE(radio.Meter().Settings().FreqIndex(), 3);
        QCOMPARE(radio.Meter().Settings().FreqAuto(), 0);

        // GoOutOfRange drops the link from the radio's side. The window must return to
        // disconnected with the watch running and the readout cleared.
        radio.GoOutOfRange();
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.MeterConnected, kLinkTimeoutMs);
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QVERIFY(LogLines(f).contains("Отключено"));
        QVERIFY(f.connection->T3->isActive());
        QVERIFY(f.meterScreens->L_prim_n->text().isEmpty());

        // Back in reach: the watch's own ticks find it again and readings resume.
        radio.ComeBack();
        // T3 is not stopped in this test, so the real watch ticks must find the meter, which takes
        // several of them; hence the fourfold timeout.
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, 4 * kLinkTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(f.meterScreens->L_prim_n->text().endsWith("Ом"), kLinkTimeoutMs);
        QVERIFY(!f.connection->B2->isEnabled());  // auto-connect keeps it
    }

    // T3 is stopped so no watch tick interferes. The power-off command goes out in the radio's
    // 8-byte form, and the meter then ends the link itself.
    void powerOffFromTheWindowEndsTheLink() {
        auto owned = std::make_unique<DemoRadio>(ExactMeter());
        DemoRadio& radio = *owned;
        FormFixture fixture(nullptr, std::move(owned));
        TForm1& f = *fixture.form;
        f.connection->T3->stop();
        f.connection->B2Click();
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kLinkTimeoutMs);
        f.connection->Commands().SendFunctionCommand(protocol::FnPowerOff);
        QCOMPARE(radio.Writes().last().size(), 8);
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.MeterConnected, kLinkTimeoutMs);
        QVERIFY(!radio.Linked());
    }

    // The T2 tick is run by hand between connecting and the disconnect click. The drop must be
    // synchronous: state cleared and the radio unlinked and off before B2Click returns. The 1.5 s
    // wait checks that nothing arrives afterwards.
    void disconnectButtonDropsTheLinkAtOnce() {
        auto owned = std::make_unique<DemoRadio>(ExactMeter());
        DemoRadio& radio = *owned;
        FormFixture fixture(nullptr, std::move(owned));
        TForm1& f = *fixture.form;
        f.connection->T3->stop();
        f.connection->B2Click();
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kLinkTimeoutMs);
        f.connection->T2Timer();
        f.connection->B2Click();
        QVERIFY(!f.state.MeterConnected && !f.state.BleLinkUp);
        QVERIFY(!radio.Linked() && !radio.Enabled());
        QCOMPARE(LogLines(f).count("Отключено"), 1);
        QTest::qWait(1500);  // no frame and no second disconnect come late
        QVERIFY(f.meterScreens->L_prim_n->text().isEmpty());
        QCOMPARE(LogLines(f).count("Отключено"), 1);
    }
};

// The adapter and the radio together: the adapter wins.
class AdapterOverRadioTest : public QObject {
    Q_OBJECT

  private slots:
    void connectUsesTheAdapterOnly() {
        // The pseudo-terminal stands in for the adapter, and FindAdapterPort opens it. Drain
        // discards what was written while the port opened, so Read(8) sees only the connect
        // request.
        PtyPort port;
        auto owned = std::make_unique<DemoRadio>(ExactMeter());
        DemoRadio& radio = *owned;
        FormFixture fixture(std::make_unique<FixedPortLocator>(port.Path()), std::move(owned));
        TForm1& f = *fixture.form;
        QVERIFY(f.connection->Serial().FindAdapterPort());
        port.Drain();
        // With an adapter open, neither the click nor a watch tick may start radio discovery.
        f.connection->B2Click();
        QCOMPARE(port.Read(8), QByteArray("AT+CONNL"));
        QVERIFY(!f.state.UseDirectBle && !f.state.Scanning);
        QCOMPARE(radio.DiscoveriesStarted(), 0);
        f.connection->T3Timer();
        QCOMPARE(radio.DiscoveriesStarted(), 0);
    }

    // Connected over the radio, an adapter that appears takes the commands.
    void commandsGoToTheAdapterOnceItIsThere() {
        PtyPort port;
        // The locator starts with an empty path, so no adapter exists at first and the connection
        // is made over the radio.
        auto ownedLocator = std::make_unique<FixedPortLocator>(QString());
        FixedPortLocator& locator = *ownedLocator;
        auto owned = std::make_unique<DemoRadio>(ExactMeter());
        DemoRadio& radio = *owned;
        FormFixture fixture(std::move(ownedLocator), std::move(owned));
        TForm1& f = *fixture.form;
        f.connection->T3->stop();
        f.connection->B2Click();
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, kLinkTimeoutMs);
        locator.SetPath(port.Path());
        QVERIFY(f.connection->Serial().FindAdapterPort());
        port.Drain();
        const qsizetype writes = radio.Writes().size();
        // Once the adapter is open, the command goes to the port in its 6-byte form, and the
        // radio's write count stays unchanged.
        f.connection->Commands().SendFunctionCommand(protocol::FnRd);
        QCOMPARE(port.Read(6), QByteArray::fromHex("C2010101 0A01"));
        QCOMPARE(radio.Writes().size(), writes);
    }
};

// The real Qt Bluetooth central on a machine with no radio (and no Bluetooth
// daemon): starting with auto-connect on must end in the failure path.
class RealCentralTest : public QObject {
    Q_OBJECT

  private slots:
    void startWithAutoConnectAndNoRadio() {
        // A real radio would change the outcome, so the test runs only on a machine with none.
        if (!QBluetoothLocalDevice::allDevices().isEmpty())
            QSKIP("this machine has a Bluetooth radio");
        QTemporaryDir dir;
        // The settings file is written before the form is built, so the form starts with
        // auto-connect on: 206 bytes, all zero except byte 204.
        QByteArray dat(206, '\0');
        dat[204] = 1;  // auto-connect
        QFile file(dir.path() + "/1.dat");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(dat);
        file.close();

        TForm1Ports ports;
        // The real QtBleCentral is used here, not the simulated radio. settingsFolder points the
        // form at the prepared file.
        ports.ble = std::make_unique<QtBleCentral>();
        ports.settingsFolder = dir.path();
        TForm1 f(std::move(ports));
        f.show();
        QVERIFY(f.connection->CheckBox_connect_auto->isChecked());
        QVERIFY(!f.connection->B2->isEnabled());
        // The watch's first tick comes 2.5 s after start.
        QTRY_VERIFY_WITH_TIMEOUT(LogLines(f).contains(kScanFailed), kLinkTimeoutMs);
        // The last line must be the same no-radio reason that the NoRadio row of test_ble_link
        // expects.
        QCOMPARE(LogLines(f).last(),
                 QString("Bluetooth LE: нет радиомодуля или не запущена служба Bluetooth"));
        QVERIFY(!f.state.UseDirectBle && !f.state.Scanning);
        QVERIFY(f.connection->B2->isEnabled());
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));

        // A click tries once more and gives the button straight back.
        QTest::mouseClick(f.connection->B2, Qt::LeftButton);
        // A click fails synchronously and writes a second kScanFailed line; the button is never
        // left disabled.
        QCOMPARE(LogLines(f).count(kScanFailed), 2);
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QVERIFY(f.connection->B2->isEnabled());
        f.close();
    }
};

// Runs the three classes in turn under one QApplication, since windows are shown. Each object sits
// in its own scope so it is destroyed before the next runs. ORing the statuses makes the exit code
// non-zero if any class failed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    {
        BleSessionTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        AdapterOverRadioTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        RealCentralTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_ble_session.moc"
