// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/main.h"
#include "connection/connection_manager.h"
#include "connection/serial_link.h"
#include "control/front_panel.h"
#include "control/meter_screens.h"
#include "control/picker_control.h"
#include "support/demo_session.h"

// The window's buttons and pickers against the simulated meter: a request goes
// out, the meter obeys, and the screen follows what the meter then reports.
class ModeButtonsTest : public QObject {
    Q_OBJECT

  private slots:
    // Each test gets a fresh session that is shown and connected by a click; form_ and meter_ only
    // point into it and are not owned.
    void init() {
        session_ = std::make_unique<DemoSession>();
        form_ = session_->form.get();
        meter_ = session_->meter.get();
        QVERIFY(session_->Show());

        QVERIFY(session_->ConnectByClick());
    }
    // Resetting the session destroys the form and meter that form_ and meter_ point at, so init
    // must set them again before the next test uses them.
    void cleanup() { session_.reset(); }

    void rdButtonSwitchesTheMeterAndTheScreen() {
        TForm1& f = *form_;
        QTest::mouseClick(f.frontPanel->Button1, Qt::LeftButton);
        // The panel switches only when the meter's next report comes back in the new mode, not on
        // the click itself, so the test waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(f.meterScreens->Panel_RD->isVisible(), 5000);
        QCOMPARE(meter_->Meter().Mode(), protocol::TDisplayMode::Rd);
        QVERIFY(!f.meterScreens->Panel_RLCD->isVisible() && !f.meterScreens->Panel_U->isVisible());
        QCOMPARE(f.meterScreens->RD_prim_R->text(), QString("R"));
        QVERIFY(f.meterScreens->RD_Prim->text().contains("Ом"));
        // The diode picture must be the third image of ImList1, compared pixel for pixel.
        QVERIFY(f.meterScreens->Im_Diod->pixmap().toImage() ==
                f.meterScreens->ImList1[2].toImage());
        // SP3 stays disabled while the RD screen is up and is enabled again once Button2 brings
        // back the RLCD screen.
        QVERIFY(!f.frontPanel->SP3->isEnabled());

        QTest::mouseClick(f.frontPanel->Button2, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.meterScreens->Panel_RLCD->isVisible(), 5000);
        QVERIFY(!f.meterScreens->Panel_RD->isVisible());
        QVERIFY(f.frontPanel->SP3->isEnabled());
    }

    void uButtonSwitchesTheMeterAndTheScreen() {
        TForm1& f = *form_;
        QTest::mouseClick(f.frontPanel->Button3, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.meterScreens->Panel_U->isVisible(), 5000);
        QCOMPARE(meter_->Meter().Mode(), protocol::TDisplayMode::U);
        QVERIFY(f.meterScreens->U_vrm->text().startsWith("Vскз="));
    }

    void pickerChoiceReachesTheMeterAndComesBack() {
        TForm1& f = *form_;
        // Clicking the frequency label opens its picker list; item 1 is scrolled into view so that
        // its rectangle lies in the viewport and the click lands on it.
        QTest::mouseClick(f.meterScreens->L_freq_RLC, Qt::LeftButton);
        QListWidget* list = f.pickers->ListBox_freq_RLC;
        list->scrollToItem(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        // The label takes the picked value at once, before the meter has confirmed it.
        QCOMPARE(f.meterScreens->L_freq_RLC->text(), QString("100Гц"));
        // Row 1 of the list must arrive at the meter as frequency index 1.
        QTRY_COMPARE_WITH_TIMEOUT(int(meter_->Meter().Settings().FreqIndex()), 1, 3000);
        // The meter's next report carries the setting back; the auto marker is a blank.
        QTRY_COMPARE_WITH_TIMEOUT(f.meterScreens->L_freq_RLC->text(), QString(" 100Гц"), 5000);
        // The screen's state takes the frequency from the meter's report, so 100 here shows the
        // round trip is complete.
        QCOMPARE(f.screen.State().FrequencyHz, 100);
        QCOMPARE(f.pickers->ListBox_freq_RLC->currentRow(), 1);
    }

  private:
    std::unique_ptr<DemoSession> session_;
    TForm1* form_ = nullptr;
    DemoMeter* meter_ = nullptr;
};

QTEST_MAIN(ModeButtonsTest)
#include "test_mode_buttons.moc"
