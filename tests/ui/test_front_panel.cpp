// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/main.h"
#include "connection/command_sender.h"
#include "connection/connection_manager.h"
#include "control/front_panel.h"
#include "control/meter_screens.h"
#include "control/model_chooser.h"
#include "control/picker_control.h"
#include "control/profile_control.h"
#include "control/recording_control.h"
#include "protocol/frame.h"
#include "protocol/settings.h"
#include "support/shown_form.h"

namespace {

// Finds a button by object name anywhere under the form. `findChild` returns null when no child
// has that name, so a misspelt row name fails at the click rather than here.
QPushButton* ButtonNamed(TForm1& f, const QString& name) {
    return f.findChild<QPushButton*>(name);
}

// Maps index 0 to 3 onto the chooser's four radio buttons in order, so model must lie in that
// range. Clicking rather than `setChecked` runs the chooser's own click handling.
void ChooseModel(TForm1& f, int model) {
    QRadioButton* buttons[] = {f.modelChooser->RB1, f.modelChooser->RB2, f.modelChooser->RB3,
                               f.modelChooser->RB4};
    buttons[model]->click();
}

// Builds a measurement frame from the fields and hands its bytes straight to the form's decoder,
// with no serial port in between.
void Feed(TForm1& f, const protocol::TFrameFields& fields) {
    const protocol::TMeasurementFrame frame = protocol::BuildMeasurementFrame(fields);
    f.DecodeMeasurementFrame(std::span<const std::uint8_t>(frame.data(), frame.size()));
}

// Fields for a frame that reports a display mode: flags go into `subMode`, and the three values
// default to 100, 300 and 0.
protocol::TFrameFields ModeFrame(std::uint8_t mode, std::uint8_t flags = 0, float v1 = 100,
                                 float v2 = 300, float v3 = 0) {
    protocol::TFrameFields fields;
    fields.status.displayMode = mode;
    fields.subMode = flags;
    fields.value1 = v1;
    fields.value2 = v2;
    fields.value3 = v3;
    // Only a mode 1 frame gets a settings block, taken from a meter left at its defaults. Frames
    // for other modes keep `fields.settings` as constructed.
    if (mode == 1) {
        protocol::TMeterSettings s;
        protocol::TMeterState st;
        protocol::ApplyDefaults(s, st);
        fields.settings = protocol::ReportedSettingsBytes(s);
    }
    return fields;
}

// Compares pixel content through `QImage`, so two pixmaps holding the same picture match.
bool Shows(const QLabel* label, const QPixmap& picture) {
    return label->pixmap().toImage() == picture.toImage();
}

}  // namespace

// The meter's function keys on a shown window whose adapter is a
// pseudo-terminal; the bytes the meter would get are read back.
class FrontPanelTest : public QObject {
    Q_OBJECT

  private slots:
    // Each test gets a freshly shown form. `Start` must succeed before the body runs, or the test
    // stops here.
    void init() {
        w_ = std::make_unique<ShownForm>();
        QVERIFY(w_->Start());
        w_->form->frontPanel->SP5->show();  // as after the first tick once connected
    }
    // Destroying the fixture drops the form and its port, so no bytes or state carry into the next
    // test.
    void cleanup() { w_.reset(); }

    // Function commands have no connection check of their own.
    void functionButtonsSendTheirCode_data() {
        // Columns are the button's object name, the state of SP4 before the click, whether the
        // link is up, and the exact six bytes expected on the port.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("sp4Down");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("RLCD, brightness down")
            << "Button2" << true << true << QByteArray::fromHex("81010101 0A01");
        QTest::newRow("RLCD, brightness up")
            << "Button2" << false << true << QByteArray::fromHex("C1010101 0A01");
        QTest::newRow("RD") << "Button1" << false << true << QByteArray::fromHex("C2010101 0A01");
        QTest::newRow("RD, not connected")
            << "Button1" << true << false << QByteArray::fromHex("82010101 0A01");
        QTest::newRow("U on КС15")
            << "Button3" << false << true << QByteArray::fromHex("C3010101 0A01");
        QTest::newRow("power off")
            << "SP5" << false << true << QByteArray::fromHex("C9010101 0A01");
    }
    void functionButtonsSendTheirCode() {
        QFETCH(QString, button);
        QFETCH(bool, sp4Down);
        QFETCH(bool, connected);
        QFETCH(QByteArray, command);
        TForm1& f = *w_->form;
        if (connected) w_->Connect();
        // SP4 is set with `setChecked`, not clicked. The check below expects only the function
        // button's six bytes, so setting SP4 this way must send nothing.
        f.frontPanel->SP4->setChecked(sp4Down);
        QTest::mouseClick(ButtonNamed(f, button), Qt::LeftButton);
        // Six bytes is one command's length. Reading exactly that shows the click sent one
        // command.
        QCOMPARE(w_->port.Read(6), command);
        // The mode buttons do not switch the screen themselves.
        QVERIFY(f.meterScreens->Panel_RLCD->isVisible() && !f.meterScreens->Panel_RD->isVisible());
        // Function commands leave decoding running. The toggle tests below expect `DecodePaused`
        // at 1 instead.
        QCOMPARE(f.state.DecodePaused, 0);
    }

    void uButtonByModel_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("sent");
        // Only the КС15 and КС17 rows expect the U command to go out.
        QTest::newRow("КС15") << 0 << true;
        QTest::newRow("КС16") << 1 << false;
        QTest::newRow("КС17") << 2 << true;
        QTest::newRow("КС19") << 3 << false;
    }
    void uButtonByModel() {
        QFETCH(int, model);
        QFETCH(bool, sent);
        TForm1& f = *w_->form;
        w_->Connect();
        ChooseModel(f, model);
        // The handler is called directly, so the button's enabled or visible state plays no part.
        f.frontPanel->Button3Click();
        // An empty array means nothing at all was written for the other models.
        QCOMPARE(w_->port.Read(6), sent ? QByteArray::fromHex("C3010101 0A01") : QByteArray());
        // The transmit timer runs exactly when a command went out.
        QCOMPARE(f.connection->Timer_TX->isActive(), sent);
    }

    // Default record: FreqAuto, Sound, Rate 2, LevelIndex 1, SourceAuto 0.
    void togglesChangeTheRecordAndSendIt_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("sound off") << "SP2" << QByteArray::fromHex("41240021 0A01");
        QTest::newRow("hold on") << "SP3" << QByteArray::fromHex("412480A1 0A01");
        QTest::newRow("brightness down") << "SP4" << QByteArray::fromHex("01248021 0A01");
    }
    // A settings toggle changes the record, sends it, pauses decoding and starts `Timer_TX`.
    void togglesChangeTheRecordAndSendIt() {
        QFETCH(QString, button);
        QFETCH(QByteArray, command);
        TForm1& f = *w_->form;
        w_->Connect();
        QTest::mouseClick(ButtonNamed(f, button), Qt::LeftButton);
        QCOMPARE(w_->port.Read(6), command);
        QCOMPARE(f.state.DecodePaused, 1);
        QVERIFY(f.connection->Timer_TX->isActive());
    }

    void holdTakesRecordingAwayUntilReleased_data() {
        QTest::addColumn<bool>("profileEditing");
        QTest::newRow("profile editing off") << false;
        QTest::newRow("profile editing on") << true;
    }
    void holdTakesRecordingAwayUntilReleased() {
        QFETCH(bool, profileEditing);
        TForm1& f = *w_->form;
        w_->Connect();
        // SP1 is enabled first so that hold visibly disables it.
        f.recording->SP1->setEnabled(true);
        QTest::mouseClick(f.frontPanel->SP3, Qt::LeftButton);
        QCOMPARE(f.screen.Settings().Hold(), 1);
        QVERIFY(!f.recording->SP1->isEnabled());
        // SB4 is set between press and release; only its state at the release decides whether SP1
        // comes back.
        f.profileControl->SB4->setChecked(profileEditing);
        QTest::mouseClick(f.frontPanel->SP3, Qt::LeftButton);
        QCOMPARE(f.screen.Settings().Hold(), 0);
        QCOMPARE(f.recording->SP1->isEnabled(), !profileEditing);
    }

    // After both pickers are moved off their first item, SBe1 restores the defaults, re-checks SP2
    // and sends the same bytes as the SP4 row above.
    void defaultsAreShownAndSent() {
        TForm1& f = *w_->form;
        w_->Connect();
        QTest::mouseClick(f.meterScreens->L_freq_RLC, Qt::LeftButton);
        QVERIFY(ClickItem(f.pickers->ListBox_freq_RLC, 1));
        QTest::mouseClick(f.meterScreens->L_SER_PER, Qt::LeftButton);
        QVERIFY(ClickItem(f.pickers->ListBox_ser_per, 1));
        // Discards the two six-byte commands sent by the two picks, so the next read sees only
        // SBe1's.
        w_->port.Read(12);
        f.frontPanel->SP4->setChecked(true);
        QTest::mouseClick(f.frontPanel->SBe1, Qt::LeftButton);
        QCOMPARE(w_->port.Read(6), QByteArray::fromHex("01248021 0A01"));
        QCOMPARE(f.meterScreens->L_freq_RLC->text(), QString("A10кГц"));
        QCOMPARE(f.meterScreens->L_SER_PER->text(), QString("A"));
        QVERIFY(f.frontPanel->SP2->isChecked());
        QCOMPARE(f.state.DecodePaused, 1);
    }

    // Without a link, the settings buttons still change the record and pause decoding, but nothing
    // is written and no transmit timer starts.
    void settingsButtonsWhileNotConnectedKeepTheChange() {
        TForm1& f = *w_->form;
        QTest::mouseClick(f.frontPanel->SP2, Qt::LeftButton);
        QTest::mouseClick(f.frontPanel->SP3, Qt::LeftButton);
        QCOMPARE(f.screen.Settings().Sound(), 0);
        QCOMPARE(f.screen.Settings().Hold(), 1);
        // Even a single byte on the port would fail this.
        QVERIFY(w_->port.Read(1).isEmpty());
        QCOMPARE(f.state.DecodePaused, 1);
        QVERIFY(!f.connection->Timer_TX->isActive());
    }

    void wakeAfterConnectingThenEveryTick() {
        TForm1& f = *w_->form;
        w_->Connect();
        // T4's tick sends the wake command once and starts T34, whose every tick repeats it.
        f.connection->T4Timer();
        QCOMPARE(w_->port.Read(6), QByteArray::fromHex("C0010101 0A01"));
        QVERIFY(f.connection->T34->isActive());
        f.connection->T34Timer();
        f.connection->T34Timer();
        // Two ticks give two six-byte commands, twelve bytes in all.
        QCOMPARE(w_->port.Read(12), QByteArray::fromHex("C0010101 0A01 C0010101 0A01"));
        QVERIFY(f.connection->T34->isActive());  // only an accepted frame stops it
        // An accepted mode 1 frame is what stops T34.
        Feed(f, ModeFrame(1));
        QVERIFY(!f.connection->T34->isActive());
    }

    // The screens follow the meter's frames: RD shows its picture, U its
    // panel, and hold is offered only on the RLCD screen.
    void screensFollowTheReportedMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<int>("picture");  // -1: not the RD screen
        QTest::newRow("RD resistance") << 2 << 0x02 << "Panel_RD" << 2;
        QTest::newRow("RD diode, reverse") << 2 << 0x21 << "Panel_RD" << 1;
        QTest::newRow("RD diode") << 2 << 0x00 << "Panel_RD" << 0;
        QTest::newRow("RD marker sub-mode") << 2 << 0x23 << "Panel_RD" << 1;
        QTest::newRow("U") << 3 << 0x00 << "Panel_U" << -1;
    }
    void screensFollowTheReportedMode() {
        QFETCH(int, mode);
        QFETCH(int, flags);
        QFETCH(QString, panel);
        QFETCH(int, picture);
        TForm1& f = *w_->form;
        f.profileControl->SB4->setChecked(false);
        Feed(f, ModeFrame(static_cast<std::uint8_t>(mode), static_cast<std::uint8_t>(flags)));
        // Exactly the panel named in the row is visible; the other two are hidden.
        for (QFrame* p :
             {f.meterScreens->Panel_RLCD, f.meterScreens->Panel_RD, f.meterScreens->Panel_U})
            QCOMPARE(p->isVisible(), p->objectName() == panel);
        // Hold is unavailable on both the RD and U screens.
        QVERIFY(!f.frontPanel->SP3->isEnabled());
        if (picture >= 0) {
            // The picture column indexes `ImList1`. Index 2 goes with the label "R", while 0 and 1
            // go with "D".
            QVERIFY(Shows(f.meterScreens->Im_Diod,
                          f.meterScreens->ImList1[static_cast<std::size_t>(picture)]));
            QCOMPARE(f.meterScreens->RD_prim_R->text(), QString(picture == 2 ? "R" : "D"));
        } else {
            // The decimal separator is swapped for the current locale's, so the check holds
            // whatever locale the test runs in.
            QCOMPARE(f.meterScreens->U_Prim->text(),
                     QString("V 0,000В").replace(',', QLocale().decimalPoint()));
        }
        // A mode 1 frame brings back the RLCD screen and enables hold again.
        Feed(f, ModeFrame(1));
        QVERIFY(f.meterScreens->Panel_RLCD->isVisible() && !f.meterScreens->Panel_RD->isVisible() &&
                !f.meterScreens->Panel_U->isVisible());
        QVERIFY(f.frontPanel->SP3->isEnabled());
    }

  private:
    std::unique_ptr<ShownForm> w_;
};

// `QTEST_MAIN` creates the application and runs each private slot, calling `init` before it and
// `cleanup` after it.
QTEST_MAIN(FrontPanelTest)
#include "test_front_panel.moc"
