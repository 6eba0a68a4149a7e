// SPDX-License-Identifier: GPL-3.0-or-later
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/main.h"
#include "connection/connection_manager.h"
#include "control/front_panel.h"
#include "control/language_control.h"
#include "control/meter_screens.h"
#include "control/model_chooser.h"
#include "control/picker_control.h"
#include "control/profile_control.h"
#include "control/recording_control.h"
#include "control/reference_editor.h"
#include "support/form_fixture.h"
#include "window/widget_factory.h"

namespace {

// Collects the item texts in index order so a whole list can be compared in one QCOMPARE; a box
// with no items gives an empty list.
QStringList Items(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

}  // namespace

// Qt Test calls init before and cleanup after every test slot, so each test gets a newly built and
// shown form and sees nothing left over from another test.
class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    // The wait lets the window be mapped before mouse events are sent to it; a failed QVERIFY in
    // init fails the test that was about to run.
    void init() {
        fixture_ = std::make_unique<FormFixture>();
        // form_ does not own the form. It points into the fixture and is only valid between init
        // and cleanup.
        form_ = fixture_->form.get();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_));
    }
    // Resetting fixture_ releases the fixture together with its form member; form_ is left
    // dangling until the next init sets it again.
    void cleanup() { fixture_.reset(); }

    void startsWithOnlyTheRlcdScreenAndNoPicker() {
        TForm1& f = *form_;
        QVERIFY(f.meterScreens->Panel_RLCD->isVisible());
        QVERIFY(!f.meterScreens->Panel_RD->isVisible());
        QVERIFY(!f.meterScreens->Panel_U->isVisible());
        // Nothing at start has reached for the pickers, and built they stay hidden.
        QVERIFY(!f.pickers->PickersBuilt());
        // QVERIFY2 reports the failing frame by objectName, so a failure shows which picker is
        // showing.
        for (QFrame* picker : std::initializer_list<QFrame*>{
                 f.pickers->P_prim_RLC, f.pickers->P_sec_RLC, f.pickers->P_ser_per,
                 f.pickers->P_level_RLC, f.pickers->P_freq_RLC, f.pickers->P_Source_RLC})
            QVERIFY2(!picker->isVisible(), qPrintable(picker->objectName()));
        QVERIFY(!f.meterScreens->JP5->isVisible());
        QVERIFY(!f.modelChooser->P16->isVisible());
        QVERIFY(!f.frontPanel->SP5->isVisible());
        // Of the controls checked here, the language combo is the only one expected to be visible
        // at start.
        QVERIFY(f.language->LangCombo1->isVisible());
        QVERIFY(!f.meterScreens->L_Source_RLC->isVisible());
    }

    void startsWithRecordingAndSavingDisabledAndProfileEditingDown() {
        TForm1& f = *form_;
        QVERIFY(!f.recording->SP1->isEnabled());
        QVERIFY(!f.profileControl->SB3->isEnabled());
        // SB4 starts as a checked toggle, and SP1 is a toggle that starts unchecked.
        QVERIFY(f.profileControl->SB4->isCheckable() && f.profileControl->SB4->isChecked());
        QVERIFY(f.recording->SP1->isCheckable() && !f.recording->SP1->isChecked());
        // Captions and the title are compared exactly, so any change to those strings must be made
        // here too.
        QCOMPARE(f.recording->SP1->text(), QString("Пуск"));
        QCOMPARE(f.connection->B2->text(), QString("Подключить"));
        QCOMPARE(f.windowTitle(), QString("Регистратор данных для RLC метров КС версия 1.8"));
    }

    // Never smaller than its design (1024 x 600); wider and taller as the
    // user likes.
    void keepsItsMinimumSize_data() {
        // The first two columns are the size requested; the last two are the size the form must
        // end at.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("expectedWidth");
        QTest::addColumn<int>("expectedHeight");
        QTest::newRow("too low") << 1024 << 400 << 1024 << 600;
        // 700 x 300 is below both minimums, so both axes clamp and the form ends at 1024 x 600.
        QTest::newRow("too narrow and low") << 700 << 300 << 1024 << 600;
        QTest::newRow("wide") << 1400 << 700 << 1400 << 700;
        QTest::newRow("tall") << 1024 << 800 << 1024 << 800;
    }
    void keepsItsMinimumSize() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, expectedWidth);
        QFETCH(int, expectedHeight);
        // The window system may apply a resize later, so the height is polled with QTRY_COMPARE
        // until it settles and the width is then read once.
        form_->resize(width, height);
        QTRY_COMPARE(form_->height(), expectedHeight);
        QCOMPARE(form_->width(), expectedWidth);
    }

    void memoClickOpensModelChooserUntilThePointerLeaves() {
        TForm1& f = *form_;
        // The click goes to the viewport because a QPlainTextEdit receives its mouse events there,
        // not on the outer widget.
        QTest::mouseClick(f.connection->Memo1->viewport(), Qt::LeftButton);
        QVERIFY(f.modelChooser->P16->isVisible());
        QEvent leave(QEvent::Leave);
        // A Leave event sent straight to P16 closes it, so no real pointer movement is needed.
        QCoreApplication::sendEvent(f.modelChooser->P16, &leave);
        QVERIFY(!f.modelChooser->P16->isVisible());
    }

    void memoClickDoesNothingOnceConnected() {
        TForm1& f = *form_;
        // This call is the only step before the click, so the test pins that it alone turns the
        // memo click off.
        f.modelChooser->DisableModelChooserClick();
        QTest::mouseClick(f.connection->Memo1->viewport(), Qt::LeftButton);
        QVERIFY(!f.modelChooser->P16->isVisible());
    }

    void pointerOverSideReadoutsHidesTheCaret() {
        TForm1& f = *form_;
        f.meterScreens->L_righ5->show();
        f.meterScreens->L_righ6->show();
        // L_righ5 first gets text, focus and a full selection, so hasFocus and hasSelectedText
        // would both stay true unless the move over L_righ6 clears them.
        f.meterScreens->L_righ5->setText("V 1,000");
        f.meterScreens->L_righ5->setFocus();
        f.meterScreens->L_righ5->selectAll();
        QTest::mouseMove(f.meterScreens->L_righ6, QPoint(5, 5));
        // QTest::mouseMove with no button held may not deliver a MouseMove to a widget without
        // mouse tracking, so one is also sent directly at (5, 5) in L_righ6's own coordinates.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.meterScreens->L_righ6, &move);
        QVERIFY(!f.meterScreens->L_righ5->hasFocus());
        QVERIFY(!f.meterScreens->L_righ5->hasSelectedText());
    }

    // Each row names a combo by objectName and gives its items in order, the expected current
    // index and whether it is editable.
    void comboBoxesHoldTheirItems_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("editable");
        // Fractions are written with the locale's decimal separator.
        const QString point = QLocale().decimalPoint();
        // CBox5 and CBox51 share this list. With a comma locale "0" + point + "2%" becomes "0,2%",
        // and with a dot locale it becomes "0.2%".
        const QStringList tolerances = {"выкл.",
                                        "0" + point + "2%",
                                        "0" + point + "3%",
                                        "0" + point + "5%",
                                        "1%",
                                        "2%",
                                        "3%",
                                        "5%",
                                        "10%",
                                        "20%",
                                        ">",
                                        "<"};
        QTest::newRow("CBox10") << "CBox10" << QStringList{"Измерение 1 детали", "Мульти"} << 0
                                << false;
        QTest::newRow("CBox6") << "CBox6" << QStringList{"R1"} << 0 << true;
        QTest::newRow("CBox2") << "CBox2" << QStringList{"R", "L", "C"} << 0 << false;
        QTest::newRow("CBox5") << "CBox5" << tolerances << 0 << true;
        QTest::newRow("CBox51") << "CBox51" << tolerances << 0 << true;
        QTest::newRow("CBox1") << "CBox1" << QStringList{"Ом", "кОм", "МОм"} << 0 << false;
        QTest::newRow("CBox3") << "CBox3" << QStringList{"мкГн", "мГн", "Гн"} << 0 << false;
        QTest::newRow("CBox4") << "CBox4" << QStringList{"рФ", "нФ", "мкФ"} << 0 << false;
        QTest::newRow("CBox11") << "CBox11" << QStringList{"R", "Q", "D"} << 0 << false;
        QTest::newRow("CBox31") << "CBox31" << QStringList{"Ом", "кОм", "МОм"} << 0 << false;
        // CB1 is the only row that does not start on its first item (index 1). Its dotted items
        // are literals, so they do not follow the locale.
        QTest::newRow("CB1") << "CB1" << QStringList{"0.5с", "1с", "2с"} << 1 << false;
    }
    void comboBoxesHoldTheirItems() {
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        QFETCH(int, selected);
        QFETCH(bool, editable);
        // findChild searches all descendants by objectName; a missing or renamed combo gives
        // nullptr, which QVERIFY reports before it is used.
        auto* combo = form_->findChild<QComboBox*>(name);
        QVERIFY(combo);
        QCOMPARE(Items(combo), items);
        QCOMPARE(combo->currentIndex(), selected);
        QCOMPARE(combo->isEditable(), editable);
    }

    void referenceControlsStartAsDesigned() {
        TForm1& f = *form_;
        // isVisibleTo(&f) checks only the chain from the control up to the form, so the result
        // does not depend on the form's own window state.
        QVERIFY(f.reference->CBox1->isVisibleTo(&f));
        QVERIFY(!f.reference->CBox3->isVisibleTo(&f));
        QVERIFY(!f.reference->CBox4->isVisibleTo(&f));
        QCOMPARE(f.reference->CBox5->currentText(), QString("выкл."));
        QCOMPARE(f.reference->CBox5->maxVisibleItems(), 16);
        QCOMPARE(f.profileControl->CBox6->maxVisibleItems(), 20);
        QCOMPARE(f.profileControl->CBox6->lineEdit()->maxLength(), 18);
        // E2 and E11 start with the same five-digit text, which is inside their limit of 7
        // characters.
        for (QLineEdit* e : {f.reference->E2, f.reference->E11}) {
            QCOMPARE(e->text(), QString("10000"));
            QCOMPARE(e->maxLength(), 7);
        }
        QVERIFY(!f.profileControl->BB2->isVisibleTo(&f));
    }

    // T3 is the only timer expected to be active; every other one must exist with its interval in
    // milliseconds and stay stopped.
    void timersHaveTheirIntervalsAndOnlyTheLinkWatchRuns_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("running");
        QTest::newRow("T2") << "T2" << 2000 << false;
        QTest::newRow("T3") << "T3" << 2500 << true;
        QTest::newRow("T4") << "T4" << 1000 << false;
        QTest::newRow("T14") << "T14" << 500 << false;
        QTest::newRow("T33") << "T33" << 3000 << false;
        QTest::newRow("T34") << "T34" << 2000 << false;
        QTest::newRow("T50") << "T50" << 2000 << false;
        QTest::newRow("Timer_TX") << "Timer_TX" << 50 << false;
    }
    void timersHaveTheirIntervalsAndOnlyTheLinkWatchRuns() {
        QFETCH(QString, name);
        QFETCH(int, interval);
        QFETCH(bool, running);
        auto* t = form_->findChild<QTimer*>(name);
        QVERIFY(t);
        QCOMPARE(t->interval(), interval);
        // Each timer is looked up by objectName, so a renamed timer fails the QVERIFY above
        // instead of crashing.
        QCOMPARE(t->isActive(), running);
    }

    void windowFontIsCalibriOrItsStandIn_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("family");
        // Calibri wins whenever it is listed, even when Carlito comes first; the lowercase
        // "carlito" row shows that the match ignores case but returns the spelling "Carlito".
        QTest::newRow("calibri installed") << QStringList{"DejaVu Sans", "Calibri"} << "Calibri";
        QTest::newRow("both installed") << QStringList{"Carlito", "Calibri"} << "Calibri";
        QTest::newRow("only its stand-in") << QStringList{"DejaVu Sans", "carlito"} << "Carlito";
        // Not what the font system would put in for a missing Calibri.
        QTest::newRow("neither") << QStringList{"DejaVu Sans", "DejaVu Math TeX Gyre"}
                                 << "DejaVu Sans";
    }
    void windowFontIsCalibriOrItsStandIn() {
        QFETCH(QStringList, installed);
        QFETCH(QString, family);
        // The second argument is what comes back when neither family is listed, as the "neither"
        // row shows.
        QCOMPARE(widgets::WindowFontFamily(installed, "DejaVu Sans"), family);
    }

    // A font wider than the design's is drawn smaller in proportion, one no
    // wider at its design size.
    void widerFontsAreDrawnSmaller() {
        QFont carlito("Carlito");
        // QFontInfo reports the family that was actually resolved, so the Carlito check runs only
        // when Carlito is installed, and a missing DejaVu Sans skips the rest.
        if (QFontInfo(carlito).family() == "Carlito") QCOMPARE(widgets::DesignScale(carlito), 1.0);
        QFont dejavu("DejaVu Sans");
        if (QFontInfo(dejavu).family() != "DejaVu Sans") QSKIP("DejaVu Sans is not installed");
        const double scale = widgets::DesignScale(dejavu);
        // The scale must lie strictly between 0.7 and 0.8; on failure the message prints the scale
        // that was computed.
        QVERIFY2(scale > 0.7 && scale < 0.8, qPrintable(QString::number(scale)));
    }

  private:
    // The fixture owns the form, and form_ is only a shortcut to it.
    std::unique_ptr<FormFixture> fixture_;
    TForm1* form_ = nullptr;
};

// QTEST_MAIN builds main, which creates the application object and runs every private slot; the
// moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WindowTest)
#include "test_window.moc"
