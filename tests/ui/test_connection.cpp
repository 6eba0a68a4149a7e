// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/main.h"
#include "connection/command_sender.h"
#include "connection/connection_manager.h"
#include "control/front_panel.h"
#include "control/language_control.h"
#include "control/meter_screens.h"
#include "control/model_chooser.h"
#include "control/profile_control.h"
#include "control/recording_control.h"
#include "support/form_fixture.h"
#include "support/process_cpu.h"
#include "support/pty_port.h"
#include "support/rlcd_frames.h"

namespace {

// Shorthand that turns hex text into bytes for comparing against what the window wrote to the
// port.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// A radio that only remembers whether it is switched on.
class RecordingBle final : public NullBleCentral {
  public:
    // Keeps a reference to the caller's bool, which must outlive the radio. Discovery always
    // reports Started, and every write succeeds.
    explicit RecordingBle(bool& enabled) : enabled_(enabled) {}
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    TDiscoveryStart StartDiscovery(int) override { return TDiscoveryStart::Started; }
    void Disconnect() override {}
    bool Write(const QByteArray&) override { return true; }

  private:
    bool& enabled_;
};

// Returns the last line of the log, or an empty string when the log is empty.
QString LastLogLine(const TForm1& f) {
    const QStringList lines = f.connection->Memo1->toPlainText().split('\n');
    return lines.isEmpty() ? QString() : lines.last();
}

// An adapter on the far side of the pseudo-terminal that answers every "AT"
// after `delayMs`, in the given pieces a `gapMs` pause apart.
class AnsweringAdapter : public QObject {
  public:
    // Polls the far side every 1 ms. A read containing "AT" schedules one full answer, and bytes
    // are not kept between reads.
    AnsweringAdapter(PtyPort& port, int delayMs, QList<QByteArray> pieces, int gapMs = 0)
        : port_(port), delayMs_(delayMs), pieces_(std::move(pieces)), gapMs_(gapMs) {
        poll_.setInterval(1);
        connect(&poll_, &QTimer::timeout, this, [this] {
            const auto bytes = port_.pty.ReadAvailable();
            if (QByteArray(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<qsizetype>(bytes.size()))
                    .contains("AT"))
                Answer();
        });
        poll_.start();
    }

  private:
    // Piece n is written at delayMs + n*gapMs; for example delay 20 and gap 40 with "O","K" gives
    // "O" at 20 ms and "K" at 60 ms. The timers use this as their context, so writes still pending
    // are dropped when the adapter is destroyed.
    void Answer() {
        int at = delayMs_;
        for (const QByteArray& piece : pieces_) {
            QTimer::singleShot(at, Qt::PreciseTimer, this, [this, piece] {
                port_.pty.Write(std::span(reinterpret_cast<const std::uint8_t*>(piece.constData()),
                                          static_cast<std::size_t>(piece.size())));
            });
            at += gapMs_;
        }
    }

    // The port must outlive this object, because the poll and the pending writes both use it.
    PtyPort& port_;
    int delayMs_;
    QList<QByteArray> pieces_;
    int gapMs_;
    QTimer poll_;
};

// The adapter's side of a connect request: counts each "AT+CONNL" and answers
// it with `replies`, 100 ms apart (none: the adapter stays silent).
class ConnectAnswers : public QObject {
  public:
    // Keeps all bytes received, so a request split across reads is still counted. The while loop
    // answers each newly seen "AT+CONNL" once. Its replies go out 100, 200, ... ms later; for
    // example {"OK+CONNL","OK+CONNF"} arrive at 100 and 200 ms.
    ConnectAnswers(PtyPort& port, QList<QByteArray> replies)
        : port_(port), replies_(std::move(replies)) {
        poll_.setInterval(1);
        connect(&poll_, &QTimer::timeout, this, [this] {
            const auto bytes = port_.pty.ReadAvailable();
            received_.append(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size()));
            while (received_.count("AT+CONNL") > requests_) {
                ++requests_;
                int at = 100;
                for (const QByteArray& reply : replies_) {
                    QTimer::singleShot(at, this, [this, reply] {
                        port_.pty.Write(
                            std::span(reinterpret_cast<const std::uint8_t*>(reply.constData()),
                                      static_cast<std::size_t>(reply.size())));
                    });
                    at += 100;
                }
            }
        });
        poll_.start();
    }
    // The number of connect requests seen so far, answered or not.
    int Requests() const { return requests_; }

  private:
    PtyPort& port_;
    QList<QByteArray> replies_;
    QByteArray received_;
    int requests_ = 0;
    QTimer poll_;
};

}  // namespace

// The window against a pseudo-terminal standing in for the adapter: the test
// feeds adapter replies straight into the link and reads what the window wrote.
class ConnectionTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // A fresh pseudo-terminal each test, found through a fixed locator, with no radio.
        // locator_ stays usable so tests can repoint it, and Drain makes each test read only its
        // own writes.
        port_ = std::make_unique<PtyPort>();
        auto locator = std::make_unique<FixedPortLocator>(port_->Path());
        locator_ = locator.get();
        fixture_ = std::make_unique<FormFixture>(std::move(locator));
        f_ = fixture_->form.get();
        QVERIFY(f_->connection->Serial().FindAdapterPort());
        port_->Drain();
    }
    // The fixture goes first, because closing the window writes "AT" to the port, which must still
    // exist then.
    void cleanup() {
        fixture_.reset();
        port_.reset();
    }

    void connectRequestThenConnectedThenWake() {
        TForm1& f = *f_;
        // While the request is out the caption is " " and the button is disabled. Adapter replies
        // are fed straight into HandleSerialInput, with no pty round trip.
        f.connection->B2Click();
        QCOMPARE(port_->Read(8), QByteArray("AT+CONNL"));
        QCOMPARE(f.connection->B2->text(), QString(" "));
        QVERIFY(!f.connection->B2->isEnabled());
        QVERIFY(!f.state.UseDirectBle);

        f.connection->Serial().HandleSerialInput("OK+CONNL");
        QCOMPARE(LastLogLine(f), QString("Подключаемся..."));
        f.connection->Serial().HandleSerialInput("OK+CONN\r\n");
        QVERIFY(f.state.MeterConnected);
        QCOMPARE(f.connection->B2->text(), QString("Отключить"));
        QCOMPARE(LastLogLine(f), QString("Подключено"));
        QVERIFY(!f.connection->T3->isActive());
        QVERIFY(f.connection->T2->isActive() && f.connection->T4->isActive());
        QVERIFY(f.recording->SP1->isEnabled());
        QVERIFY(!f.profileControl->SB4->isChecked());
        QVERIFY(!f.profileControl->Button_Add->isEnabled() &&
                !f.profileControl->Button_DEL->isEnabled() && !f.profileControl->BB1->isEnabled());

        // One second later the meter is woken; SP4 is up, so the brightness bit is set.
        f.connection->T4Timer();
        // T4's tick writes the 6-byte wake and stops T4. It starts T34, T50 and Timer_TX, and the
        // command pauses decoding until Timer_TX fires.
        QCOMPARE(port_->Read(6), Hex("C0010101 0A01"));
        QVERIFY(!f.connection->T4->isActive());
        QVERIFY(f.connection->T34->isActive() && f.connection->T50->isActive() &&
                f.connection->Timer_TX->isActive());
        QCOMPARE(f.state.DecodePaused, 1);
        QVERIFY(f.frontPanel->SP5->isVisibleTo(&f) && !f.language->LangCombo1->isVisibleTo(&f));

        f.connection->Commands().Timer_TXTimer();
        QCOMPARE(f.state.DecodePaused, 0);
        QVERIFY(!f.connection->Timer_TX->isActive());

        // The T50 tick swaps the log for the side readouts.
        f.connection->T50Timer();
        QVERIFY(!f.connection->Memo1->isVisibleTo(&f));
        QVERIFY(f.meterScreens->L_righ5->isVisibleTo(&f) &&
                f.meterScreens->L_righ6->isVisibleTo(&f));

        // After a connection the log no longer opens the model chooser.
        f.modelChooser->Memo1Click();
        QVERIFY(!f.modelChooser->P16->isVisibleTo(&f));
    }

    void lostLinkReturnsToDisconnected() {
        TForm1& f = *f_;
        // Connecting needs no prior request. T4 and T50 are run by hand to reach the full
        // connected screen, and a readout is filled so its clearing on "OK+LOST" can be checked.
        f.connection->Serial().HandleSerialInput("OK+CONN");
        f.connection->T4Timer();
        f.connection->T50Timer();
        f.meterScreens->L_prim_n->setText("1,000 кОм");
        f.connection->Serial().HandleSerialInput("OK+LOST");
        QVERIFY(!f.state.MeterConnected);
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QCOMPARE(LastLogLine(f), QString("Отключено"));
        QVERIFY(f.connection->T3->isActive() && f.connection->T2->isActive() &&
                !f.connection->T50->isActive());
        QVERIFY(f.profileControl->SB4->isChecked());
        QVERIFY(!f.recording->SP1->isEnabled());
        QVERIFY(f.connection->Memo1->isVisibleTo(&f) && !f.meterScreens->L_righ5->isVisibleTo(&f));
        QVERIFY(f.language->LangCombo1->isVisibleTo(&f) && !f.frontPanel->SP5->isVisibleTo(&f));
        QVERIFY(f.meterScreens->L_prim_n->text().isEmpty());
        QVERIFY(f.profileControl->Button_Add->isEnabled());
    }

    // Frames that queued up while the window was busy come as one chunk: each
    // is decoded in turn, so the screen shows the last of them.
    void framesRunTogetherAreEachDecoded() {
        TForm1& f = *f_;
        f.connection->Serial().HandleSerialInput("OK+CONN");
        // No wake has run, so decoding is unpaused by hand.
        f.state.DecodePaused = 0;
        const auto bytes = [](const RlcdReport& r) {
            const protocol::TMeasurementFrame frame = RlcdFrameOf(r);
            return QByteArray(reinterpret_cast<const char*>(frame.data()),
                              static_cast<qsizetype>(frame.size()));
        };
        const QByteArray first = bytes({.rs = 1000});
        const QByteArray last = bytes({.rs = 1500});
        // Three frames arrive in one chunk. Then feeding the first frame alone changes the readout
        // and feeding the last restores it, which proves the chunk's readout came from its last
        // frame.
        f.connection->Serial().HandleSerialInput(first + first + last);
        const QString shown = f.meterScreens->L_prim_n->text();
        QVERIFY(!shown.isEmpty());
        f.connection->Serial().HandleSerialInput(first);
        QVERIFY(f.meterScreens->L_prim_n->text() != shown);
        f.connection->Serial().HandleSerialInput(last);
        QCOMPARE(f.meterScreens->L_prim_n->text(), shown);
        QVERIFY(f.state.MeterConnected);
    }

    void manualDisconnectSendsTheDropCommand() {
        TForm1& f = *f_;
        f.connection->Serial().HandleSerialInput("OK+CONN");
        f.connection->B2Click();
        // Disconnecting while connected writes only "AT", and the caption blanks until the adapter
        // reports the loss.
        QCOMPARE(port_->Read(2), QByteArray("AT"));
        QCOMPARE(f.connection->B2->text(), QString(" "));
        QVERIFY(f.state.MeterConnected);  // until the adapter reports the loss
    }

    void failedConnectReplies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("logLine");
        const QString refused("Прибор не ответил, подключение не состоялось");
        QTest::newRow("CONNE") << QByteArray("OK+CONNE") << refused;
        QTest::newRow("CONNF") << QByteArray("OK+CONNF") << refused;
        // Both refusals arrive in one chunk; the log must still end with the refusal line.
        QTest::newRow("both") << QByteArray("OK+CONNEOK+CONNF") << refused;
        QTest::newRow("CONNN") << QByteArray("OK+CONNN") << QString("NN Нет подключения");
    }
    // The caption comes back as soon as the reply arrives, but only the T2 tick re-enables the
    // button, and that tick stops T2.
    void failedConnectReplies() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, logLine);
        TForm1& f = *f_;
        f.connection->B2Click();
        f.connection->Serial().HandleSerialInput(reply);
        QVERIFY(!f.state.MeterConnected);
        QVERIFY(!f.recording->SP1->isEnabled());
        QVERIFY(f.connection->T2->isActive());
        QCOMPARE(LastLogLine(f), logLine);
        // The request is over: the caption comes back with the button.
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        f.connection->T2Timer();
        QVERIFY(f.connection->B2->isEnabled());
        QVERIFY(!f.connection->T2->isActive());
    }

    // However a connect request ends without a link, the log says so, the
    // button comes back as it was, and the next click or auto-connect asks again.
    void refusedConnectCanBeTriedAgain_data() {
        // Each row lists the adapter's replies in order. The empty row leaves the adapter silent,
        // so the window's own timeout must write the line within the 6 s wait.
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<QString>("logLine");
        const QString refused("Прибор не ответил, подключение не состоялось");
        QTest::newRow("CONNF") << QList<QByteArray>{"OK+CONNL", "OK+CONNF"} << refused;
        QTest::newRow("CONNE") << QList<QByteArray>{"OK+CONNL", "OK+CONNE"} << refused;
        QTest::newRow("CONNN") << QList<QByteArray>{"OK+CONNN"} << QString("NN Нет подключения");
        QTest::newRow("no answer")
            << QList<QByteArray>{} << QString("Адаптер не ответил на запрос подключения");
    }
    void refusedConnectCanBeTriedAgain() {
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QString, logLine);
        TForm1& f = *f_;
        // The window is shown so the mouse clicks reach a real button. Each of two attempts must
        // add exactly one request and one log line and give the button back.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        ConnectAnswers adapter(*port_, replies);
        auto said = [&f, &logLine] {
            return f.connection->Memo1->toPlainText().split('\n').count(logLine);
        };
        QTRY_VERIFY(f.connection->B2->isEnabled());
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QTest::mouseClick(f.connection->B2, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(adapter.Requests(), attempt, 2000);
            QTRY_COMPARE_WITH_TIMEOUT(said(), attempt, 6000);
            QCOMPARE(f.connection->B2->text(), QString("Подключить"));
            QVERIFY(!f.state.MeterConnected);
            QTRY_VERIFY_WITH_TIMEOUT(f.connection->B2->isEnabled(), 4000);
        }
        // With auto-connect on, one watch tick must send a third request after the two refused
        // ones.
        QTest::mouseClick(f.connection->CheckBox_connect_auto, Qt::LeftButton);
        f.connection->T3Timer();
        QTRY_VERIFY_WITH_TIMEOUT(adapter.Requests() >= 3, 2000);
    }

    void autoConnectTriesOnEveryWatchTick() {
        TForm1& f = *f_;
        QTest::mouseClick(f.connection->CheckBox_connect_auto, Qt::LeftButton);
        QVERIFY(f.connection->CheckBox_connect_auto->isChecked());
        QVERIFY(!f.connection->B2->isEnabled());
        // The checkbox click saves the setting at once: byte 204 of 1.dat is 1.
        QFile dat(fixture_->settingsDir.path() + "/1.dat");
        QVERIFY(dat.open(QIODevice::ReadOnly));
        QCOMPARE(dat.readAll().mid(204, 1), QByteArray(1, '\x01'));
        dat.close();

        // Every tick sends a new request, while the caption stays and the button stays disabled.
        for (int tick = 0; tick < 2; ++tick) {
            f.connection->T3Timer();
            QCOMPARE(port_->Read(8), QByteArray("AT+CONNL"));
            QCOMPARE(f.connection->B2->text(), QString("Подключить"));
            QVERIFY(!f.connection->B2->isEnabled());
        }
        f.connection->T2Timer();
        QVERIFY(!f.connection->B2->isEnabled());  // auto-connect keeps the button off

        QTest::mouseClick(f.connection->CheckBox_connect_auto, Qt::LeftButton);
        QVERIFY(f.connection->B2->isEnabled());
    }

    void closingTheWindowDropsTheRadioLink() {
        QVERIFY(f_->connection->Serial().IsOpen());
        // Destroying the window with the port open writes "AT", the same drop command a disconnect
        // click sends.
        fixture_.reset();  // the window goes away with the port open
        QCOMPARE(port_->Read(2), QByteArray("AT"));
    }

    void choosingALanguageStoresItAndDropsTheLink() {
        TForm1& f = *f_;
        f.connection->T3->stop();
        f.language->LangCombo1->setCurrentIndex(1);
        // activated is emitted by hand, because setCurrentIndex alone does not emit it. The choice
        // must drop the link, restart the watch, and store index 1 in bytes 200..203 as 01 00 00
        // 00.
        emit f.language->LangCombo1->activated(1);
        QCOMPARE(port_->Read(2), QByteArray("AT"));
        QVERIFY(f.connection->T3->isActive());
        QFile dat(fixture_->settingsDir.path() + "/1.dat");
        QVERIFY(dat.open(QIODevice::ReadOnly));
        QCOMPARE(dat.readAll().mid(200, 4), Hex("01000000"));
    }

    void connectWithNeitherAdapterNorRadioGivesTheButtonBack() {
        // With neither an adapter nor a radio, the click ends at once. T2 then gives the button
        // back.
        FormFixture bare;  // no adapter locator, no Bluetooth LE
        TForm1& f = *bare.form;
        f.connection->B2Click();
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QVERIFY(f.connection->T2->isActive());
        f.connection->T2Timer();
        QVERIFY(f.connection->B2->isEnabled());
    }

    // A direct link dropped with B2 switches the radio off, whether or not the
    // adapter has been chosen for connecting since.
    void disconnectingTheDirectLinkSwitchesTheRadioOff_data() {
        // Rows: the direct link still chosen, or the adapter chosen after the link came up.
        QTest::addColumn<bool>("useDirectBle");
        QTest::newRow("direct link in use") << true;
        QTest::newRow("adapter chosen since") << false;
    }
    void disconnectingTheDirectLinkSwitchesTheRadioOff() {
        QFETCH(bool, useDirectBle);
        // RecordingBle writes into radioOn, which the form switches on as it is created. The
        // connected direct-link state is then built by hand, with scanning also set, and one click
        // must clear every flag and switch the radio off.
        bool radioOn = false;
        FormFixture bare(nullptr, std::make_unique<RecordingBle>(radioOn));
        TForm1& f = *bare.form;
        QVERIFY(radioOn);  // switched on at creation
        f.state.BleLinkUp = true;
        f.connection->EnterConnectedState();
        f.state.UseDirectBle = useDirectBle;
        f.state.Scanning = true;
        f.connection->B2Click();
        QVERIFY(!radioOn);
        QVERIFY(!f.state.BleLinkUp && !f.state.Scanning && !f.state.MeterConnected);
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QVERIFY(f.connection->T3->isActive());
    }

    // The adapter pulled out while connected: the port is closed at once (its
    // notifier would otherwise fire for ever), the window disconnects and says
    // why, and the watch runs again so the adapter is taken back when it returns.
    void unpluggedAdapterDisconnectsAndIsTakenBack() {
        TForm1& f = *f_;
        SerialAdapterLink& serial = f.connection->Serial();
        // T4 and T50 are run by hand to reach the full connected screen, with the watch stopped.
        serial.HandleSerialInput("OK+CONN");
        f.connection->T4Timer();
        f.connection->T50Timer();
        QVERIFY(f.state.MeterConnected && !f.connection->T3->isActive());
        const QString path = port_->Path();

        // Destroying the pty removes the device under the open port. Within 2 s the link must
        // close it and disconnect. CpuShareOver(1000) under 0.2 shows the event loop is idle
        // afterwards.
        port_.reset();  // the device goes away under the open port
        QTRY_VERIFY_WITH_TIMEOUT(!serial.IsOpen(), 2000);
        QVERIFY(!f.state.MeterConnected && !f.state.AdapterPortOpen);
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QVERIFY(f.connection->T3->isActive());
        QVERIFY(!f.connection->T34->isActive());
        QVERIFY(f.connection->Memo1->isVisibleTo(&f) && f.language->LangCombo1->isVisibleTo(&f));
        QVERIFY(
            f.connection->Memo1->toPlainText().contains("Адаптер потерян, порт закрыт: " + path));
        QVERIFY2(CpuShareOver(1000) < 0.2, "the event loop spins after the port vanished");

        // The adapter comes back under another path; auto-connect takes it again.
        port_ = std::make_unique<PtyPort>();
        locator_->SetPath(port_->Path());
        f.connection->CheckBox_connect_auto->setChecked(true);
        f.connection->T3Timer();
        QVERIFY(serial.IsOpen());
        QCOMPARE(port_->Read(8), QByteArray("AT+CONNL"));
    }

    // A named port that cannot be used says why, once per reason rather than
    // on every watch tick.
    void unusablePortSaysWhyOnce_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("missing") << "/nonexistent/ttyUSB9"
                                 << "Порт не найден: /nonexistent/ttyUSB9";
        // This row's empty path and bare prefix are filled in by the test with a temporary file's
        // path.
        QTest::newRow("regular file") << ""
                                      << "Это не последовательный порт: ";
        QTest::newRow("folder") << "/"
                                << "Это не последовательный порт: /";
    }
    void unusablePortSaysWhyOnce() {
        QFETCH(QString, path);
        QFETCH(QString, line);
        QTemporaryDir dir;
        // Opening QFile for writing creates the plain file, which exists but is no serial port.
        // The path is appended to the expected line.
        if (path.isEmpty()) {
            path = dir.filePath("plain");
            QFile plain(path);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            line += path;
        }
        FormFixture bare(std::make_unique<FixedPortLocator>(path));
        TForm1& f = *bare.form;
        // Three ticks keep failing on the same cause, yet the line must appear only once.
        for (int tick = 0; tick < 3; ++tick) f.connection->T3Timer();
        QVERIFY(!f.connection->Serial().IsOpen());
        QCOMPARE(f.connection->Memo1->toPlainText().count(line), 1);
    }

    void reasonIsLoggedAgainAfterTheCauseChanged() {
        QTemporaryDir dir;
        const QString path = dir.filePath("adapter");
        auto owned = std::make_unique<FixedPortLocator>(path);
        FixedPortLocator* locator = owned.get();
        FormFixture bare(std::move(owned));
        TForm1& f = *bare.form;
        // Two ticks on a missing file log one line. Opening a real port in between makes the same
        // missing path be reported a second time, for a total of 2.
        f.connection->T3Timer();
        f.connection->T3Timer();
        PtyPort adapter;
        locator->SetPath(adapter.Path());  // the right port: it opens
        f.connection->T3Timer();
        QVERIFY(f.connection->Serial().IsOpen());
        f.connection->Serial().Close();
        locator->SetPath(path);
        f.connection->T3Timer();
        QCOMPARE(f.connection->Memo1->toPlainText().count("Порт не найден: " + path), 2);
    }

    // Linux keeps serial ports for the dialout group: say how to get in.
    void permissionDeniedNamesTheDialoutGroup() {
        TForm1& f = *f_;
        // The line is built statically from the lexicons, the error and the path. Only the Linux
        // build must name the dialout group.
        const QString line = SerialAdapterLink::OpenFailureLine(
            f.lexicons, QSerialPort::PermissionError, "/dev/null");
        QVERIFY(line.startsWith("Нет доступа к порту: /dev/null"));
#ifdef Q_OS_LINUX
        QVERIFY(line.contains("dialout"));
#endif
    }

    // A command still waiting for its turn when the port closes fails, and the
    // pause of frame decoding it asked for still ends.
    void commandWaitingWhenThePortClosesStillEndsThePause() {
        TForm1& f = *f_;
        SerialAdapterLink& serial = f.connection->Serial();
        serial.HandleSerialInput("OK+CONN");
        // The wake pauses decoding, and the queued FnWake asks for a second pause. Timer_TX ends
        // the first, leaving DecodePaused at 1. Closing the port drops the queued write, and
        // within 1 s the pause must still reach 0.
        f.connection->T4Timer();  // the wake command goes out at once
        f.connection->Commands().SendFunctionCommand(protocol::FnWake);  // this one waits
        QVERIFY(serial.WritesWaiting());
        f.connection->Commands().Timer_TXTimer();  // the first pause ends meanwhile
        QCOMPARE(f.state.DecodePaused, 1);
        serial.Close();
        QVERIFY(!serial.WritesWaiting());
        QTRY_COMPARE_WITH_TIMEOUT(f.state.DecodePaused, 0, 1000);
    }

    void serialErrorsOnlyClearTheFourthSideReadout() {
        FormFixture bare;
        TForm1& f = *bare.form;
        f.meterScreens->L_righ4->setText("Ɵ 1,0°");
        // Writing to the closed port fails, and the angle readout in L_righ4 must be cleared.
        f.connection->Serial().Write("AT");  // the port is closed
        QVERIFY(f.meterScreens->L_righ4->text().isEmpty());
    }

    // The start-up probe takes an answer that comes late in its wait or in
    // pieces; only a silent adapter gets the message, naming the port it was
    // found on.
    void probeAcceptsLateAndSplitAnswers_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<QByteArrayList>("pieces");
        // Eight rows answer "OK" after 186, 188, ... 200 ms, late in the probe's wait. The split
        // rows deliver "O" first and the rest 40 or 30 ms later.
        for (int delay = 186; delay <= 200; delay += 2)
            QTest::addRow("OK after %d ms", delay) << delay << 0 << QByteArrayList{"OK"};
        QTest::newRow("O, pause, K") << 20 << 40 << QByteArrayList{"O", "K"};
        QTest::newRow("O, pause, K+LOST") << 50 << 30 << QByteArrayList{"O", "K+LOST"};
    }
    void probeAcceptsLateAndSplitAnswers() {
        QFETCH(int, delayMs);
        QFETCH(int, gapMs);
        QFETCH(QByteArrayList, pieces);
        SerialAdapterLink& serial = f_->connection->Serial();
        // The spy counts ProbeUnanswered. An answered probe must end within 3 s with no signal and
        // the port left open.
        QSignalSpy unanswered(&serial, &SerialAdapterLink::ProbeUnanswered);
        AnsweringAdapter adapter(*port_, delayMs, pieces, gapMs);
        serial.ProbeAdapter();
        QTRY_VERIFY_WITH_TIMEOUT(!serial.ProbeRunning(), 3000);
        QCOMPARE(unanswered.count(), 0);
        QVERIFY(serial.IsOpen());
    }

    void silentAdapterIsReportedByItsPortName() {
        // No AnsweringAdapter exists here, so the probe hears nothing. It must signal once with
        // the port's path as its argument and close the port.
        SerialAdapterLink& serial = f_->connection->Serial();
        QSignalSpy unanswered(&serial, &SerialAdapterLink::ProbeUnanswered);
        serial.ProbeAdapter();
        QTRY_VERIFY_WITH_TIMEOUT(!serial.ProbeRunning(), 3000);
        QCOMPARE(unanswered.count(), 1);
        QCOMPARE(unanswered.at(0).at(0).toString(), port_->Path());
        QVERIFY(!serial.IsOpen());
    }

  private:
    // Declared before fixture_, so on destruction the fixture, and with it the window, goes before
    // the port it writes to.
    std::unique_ptr<PtyPort> port_;
    std::unique_ptr<FormFixture> fixture_;
    FixedPortLocator* locator_ = nullptr;
    TForm1* f_ = nullptr;
};

QTEST_MAIN(ConnectionTest)
#include "test_connection.moc"
