// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/main.h"
#include "control/log_table.h"
#include "control/profile_control.h"
#include "control/reference_editor.h"
#include "support/form_fixture.h"
#include "support/rlcd_frames.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"

namespace {

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

}  // namespace

// The reference editor on a shown window with a comma locale: what typing does
// to the boxes, where the focus goes, which unit list shows.
class ReferenceEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before any init(), so every FormFixture built in init() starts under a
    // comma-decimal locale; the expected texts in this file ("12,34", "0,5%", "-90,00") depend on
    // it.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // Each test gets a new form that is shown, exposed and made the active window, because
    // focusWidget(), key clicks and focus moves only work on an active, visible window.
    void init() {
        fixture_ = std::make_unique<FormFixture>();
        f_ = fixture_->form.get();
        f_->show();
        QVERIFY(QTest::qWaitForWindowExposed(f_));
        QApplication::setActiveWindow(f_);
    }
    // Destroys the form before the next init() builds another, so no focus or state carries over
    // between tests.
    void cleanup() { fixture_.reset(); }

    // Worked rows: in "1a2,3,4" the letter goes and only the first comma stays, giving "12,34"; a
    // comma before any digit is dropped; a minus sign and a blank are dropped; a point is not this
    // locale's separator, so "1.5" becomes "15".
    void typedReferenceKeepsDigitsAndOneSeparator_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letters and extra commas") << "1a2,3,4"
                                                  << "12,34";
        QTest::newRow("leading comma") << ",5,6"
                                       << "5,6";
        QTest::newRow("sign and blank") << "-1 5"
                                        << "15";
        QTest::newRow("point in a comma locale") << "1.5"
                                                 << "15";
    }
    void typedReferenceKeepsDigitsAndOneSeparator() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // The primary value edit and the secondary value edit must both filter the same way, and
        // the caret must end after the last kept character.
        for (QLineEdit* edit : {f_->reference->E2, f_->reference->E11}) {
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, typed);
            QCOMPARE(edit->text(), shown);
            QCOMPARE(edit->cursorPosition(), shown.size());
        }
    }

    // A refused key typed in the middle must leave both the text and the caret where they were:
    // here caret 2 of "1234" stays at 2, not at the end.
    void caretStaysWhereTheUserTyped() {
        f_->reference->E2->setFocus();
        f_->reference->E2->setText("1234");
        f_->reference->E2->setCursorPosition(2);
        QTest::keyClick(f_->reference->E2, Qt::Key_X);
        QCOMPARE(f_->reference->E2->text(), QString("1234"));
        QCOMPARE(f_->reference->E2->cursorPosition(), 2);
    }

    // A typed tolerance stays in its box while it is typed ("0,5" would be
    // cut to "0%" after its first key otherwise); confirming it moves on.
    void typedToleranceStaysUntilConfirmed_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("next");
        // CBox5 hands the focus on to SE2 and CBox51 to CBox2; a click elsewhere sends it to the
        // clicked E11 instead.
        for (const char* box : {"CBox5", "CBox51"}) {
            const QString next = QString(box) == "CBox5" ? "SE2" : "CBox2";
            QTest::addRow("%s Return", box) << box << "Return" << next;
            QTest::addRow("%s Enter", box) << box << "Enter" << next;
            QTest::addRow("%s Tab", box) << box << "Tab" << next;
            QTest::addRow("%s click elsewhere", box) << box << "click"
                                                     << "E11";
        }
    }
    void typedToleranceStaysUntilConfirmed() {
        QFETCH(QString, box);
        QFETCH(QString, confirm);
        QFETCH(QString, next);
        // Found by object name, so the row's box name must match the widget's objectName.
        auto* combo = f_->findChild<QComboBox*>(box);
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        combo->lineEdit()->selectAll();
        // Keys go one at a time with a focus check after each, because the focus leaving after "0"
        // or "," is exactly what this test guards against.
        for (const char* key : {"0", ",", "5"}) {
            // The focus may sit on the combo or on its line edit, so keys go to whichever holds
            // it.
            QTest::keyClicks(QApplication::focusWidget(), key);
            QVERIFY2(QApplication::focusWidget() == combo ||
                         QApplication::focusWidget() == combo->lineEdit(),
                     "the focus left while typing");
        }
        // The typed "0,5" is shown with a percent sign appended.
        QCOMPARE(combo->currentText(), QString("0,5%"));
        if (confirm == "Return") QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (confirm == "Enter") QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        if (confirm == "Tab") QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (confirm == "click") QTest::mouseClick(f_->reference->E11, Qt::LeftButton);
        QCOMPARE(combo->currentText(), QString("0,5%"));
        QWidget* expected = f_->findChild<QWidget*>(next);
        QWidget* focus = QApplication::focusWidget();
        // The focus may land on a child of the expected widget (such as the inner editor of a spin
        // box), so an ancestor match also passes; on failure the message names the focused widget,
        // or "nothing" if there is none.
        QVERIFY2(focus == expected || expected->isAncestorOf(focus),
                 qPrintable(focus ? focus->objectName() : QString("nothing")));
    }

    // A tolerance typed away to no number ("%" after a Space over the selected
    // text, or Backspace) is refused when confirmed: the box gets back the
    // tolerance it had, and parts are not all rejected as invalid input.
    void toleranceWithoutNumberIsRefused_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typing");
        QTest::addColumn<QString>("confirm");
        // Two boxes, two ways of erasing and three ways of confirming give twelve rows; Enter is
        // not among them here.
        for (const char* box : {"CBox5", "CBox51"})
            for (const char* typing : {"Space", "Backspace"})
                for (const char* confirm : {"Return", "Tab", "click"})
                    QTest::addRow("%s %s %s", box, typing, confirm) << box << typing << confirm;
    }
    void toleranceWithoutNumberIsRefused() {
        QFETCH(QString, box);
        QFETCH(QString, typing);
        QFETCH(QString, confirm);
        auto* combo = f_->findChild<QComboBox*>(box);
        // Item 4 is "1%" in the list checked at the end of this file.
        combo->setCurrentIndex(4);  // 1%
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        combo->lineEdit()->selectAll();
        QTest::keyClick(QApplication::focusWidget(),
                        typing == "Space" ? Qt::Key_Space : Qt::Key_Backspace);
        // Space over the selected text or Backspace has removed the number, so no "1" is left
        // before confirming.
        QVERIFY(!combo->currentText().contains('1'));
        if (confirm == "Return") QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (confirm == "Tab") QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (confirm == "click") QTest::mouseClick(f_->reference->E11, Qt::LeftButton);
        // Whichever way it was confirmed, the box is back to the tolerance it held before the
        // edit.
        QCOMPARE(combo->currentText(), QString("1%"));

        // 1000 Ω against 1000 Ω, Q against Q: both within 1 %.
        f_->reference->E2->setText("1");
        // Unit index 1 of the resistance list is kilo-ohms, so "1" in E2 means 1000 Ω.
        f_->reference->CBox1->setCurrentIndex(1);
        f_->reference->CBox11->setCurrentIndex(logcore::secondary::Q);
        f_->reference->E11->setText("2");
        // Q is reactance over resistance, 2000 / 1000 = 2, matching the "2" typed into E11; a
        // verdict of 0 is the within-tolerance case.
        FeedRlcd(*f_, {.rs = 1000.0f, .xs = 2000.0f});
        QCOMPARE(f_->screen.State().ToleranceVerdict, 0);
    }

    // While a tolerance is typed away to no number and not yet confirmed, the
    // readings are still sorted by the tolerance in use, not all rejected as
    // invalid input: a run going on meanwhile logs true verdicts.
    void toleranceBeingTypedKeepsTheOneInUse_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("typing");
        // Two boxes, off or 1%, and two ways of erasing give eight rows.
        for (const char* box : {"CBox5", "CBox51"})
            for (int item : {0, 4})  // off, 1%
                for (const char* typing : {"Space", "Backspace"})
                    QTest::addRow("%s %s %s", box, item == 0 ? "off" : "1%", typing)
                        << box << item << typing;
    }
    void toleranceBeingTypedKeepsTheOneInUse() {
        QFETCH(QString, box);
        QFETCH(int, item);
        QFETCH(QString, typing);
        f_->profileControl->SB4->setChecked(false);
        f_->reference->E2->setText("1");
        f_->reference->CBox1->setCurrentIndex(1);
        f_->reference->CBox11->setCurrentIndex(logcore::secondary::Q);
        f_->reference->E11->setText("0,01");
        auto* combo = f_->findChild<QComboBox*>(box);
        combo->setCurrentIndex(item);
        // setCurrentIndex alone does not emit activated, which Qt only sends for user choices, so
        // the test emits it to make the editor act on the choice as if a user had picked it.
        emit combo->activated(item);
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        combo->lineEdit()->selectAll();
        QTest::keyClick(QApplication::focusWidget(),
                        typing == "Space" ? Qt::Key_Space : Qt::Key_Backspace);
        // The focus is still in the box, so the erased text has not been confirmed when the
        // readings arrive.
        QVERIFY(QApplication::focusWidget() == combo ||
                QApplication::focusWidget() == combo->lineEdit());

        // About 1 kΩ with Q 0,01: within 1 %, and off checks nothing.
        FeedRlcd(*f_, {.rs = 1000.0f, .xs = 10.0f});
        QCOMPARE(f_->screen.State().ToleranceVerdict, 0);
        // R and Q both 10 % high: rejected by 1 %, let through when off.
        FeedRlcd(*f_, {.rs = 1100.0f, .xs = 12.1f});
        // With off (item 0) the verdict stays 0; with 1% it must be non-zero.
        QCOMPARE(f_->screen.State().ToleranceVerdict != 0, item != 0);
    }

    // Chosen from the list, a tolerance moves the focus on at once.
    void chosenToleranceMovesTheFocusOn() {
        // Each box is paired with the widget that gets the focus after a confirmed choice, the
        // same targets as in the typed-tolerance rows.
        for (auto [box, next] :
             {std::pair<QComboBox*, QWidget*>{f_->reference->CBox5, f_->profileControl->SE2},
              std::pair<QComboBox*, QWidget*>{f_->reference->CBox51, f_->reference->CBox2}}) {
            QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
            box->showPopup();
            QAbstractItemView* view = box->view();
            // Waiting longer than the double-click interval keeps the click on the item from
            // pairing with the earlier click into a double click.
            QTest::qWait(QApplication::doubleClickInterval() + 100);
            // Row 3 of the list is "0,5%".
            const QRect item = view->visualRect(view->model()->index(3, 0));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
            // Polls until the popup has closed after the item was chosen.
            QTRY_VERIFY(!view->isVisible());
            QCOMPARE(box->currentText(), QString("0,5%"));
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus == next || next->isAncestorOf(focus));
        }
    }

    // A unit prefix typed into a value ("1k") chooses the unit beside it and
    // the box keeps the number; where the list lacks the unit the number is
    // written in the nearest one.
    void typedPrefixChoosesTheUnit_data() {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unitBox");
        QTest::addColumn<QString>("unit");
        // Rows mix Latin and Cyrillic prefixes ("k" and "к", "мк", "п"); each must choose the same
        // unit.
        QTest::newRow("1k R") << true << 0 << "1k"
                              << "1"
                              << "CBox1"
                              << "кОм";
        QTest::newRow("4,7M R") << true << 0 << "4,7M"
                                << "4,7"
                                << "CBox1"
                                << "МОм";
        // The resistance list stops at mega-ohms, so 1 G is written as 1000 in МОм.
        QTest::newRow("1G R") << true << 0 << "1G"
                              << "1000"
                              << "CBox1"
                              << "МОм";
        QTest::newRow("10мк L") << true << 1 << "10мк"
                                << "10"
                                << "CBox3"
                                << "мкГн";
        QTest::newRow("22m L") << true << 1 << "22m"
                               << "22"
                               << "CBox3"
                               << "мГн";
        QTest::newRow("100n C") << true << 2 << "100n"
                                << "100"
                                << "CBox4"
                                << "нФ";
        QTest::newRow("2,2п C") << true << 2 << "2,2п"
                                << "2,2"
                                << "CBox4"
                                << "рФ";
        QTest::newRow("1к secondary R") << false << 0 << "1к"
                                        << "1"
                                        << "CBox31"
                                        << "кОм";
        // Q has no unit box, so the prefix is applied to the number itself: 1k becomes 1000, and
        // the empty unit box skips the unit check.
        QTest::newRow("1k Q") << false << 1 << "1k"
                              << "1000"
                              << ""
                              << "";
    }
    void typedPrefixChoosesTheUnit() {
        QFETCH(bool, primary);
        QFETCH(int, parameter);
        QFETCH(QString, typed);
        QFETCH(QString, value);
        QFETCH(QString, unitBox);
        QFETCH(QString, unit);
        (primary ? f_->reference->CBox2 : f_->reference->CBox11)->setCurrentIndex(parameter);
        QLineEdit* edit = primary ? f_->reference->E2 : f_->reference->E11;
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        for (const QChar ch : typed) {
            // Each character goes as event text with no key code, so Cyrillic and Latin letters
            // reach the edit the same way and the editor must act on the text.
            QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        QCOMPARE(edit->text(), value);
        if (!unitBox.isEmpty()) QCOMPARE(f_->findChild<QComboBox*>(unitBox)->currentText(), unit);
    }

    // "1k" against a 1 kΩ part passes, where the dropped letter made it 1 Ω.
    // A reference set from a part's value takes the largest unit that
    // leaves at least 1, in the locale's notation.
    void partValueTakesTheLargestUnitAtLeastOne_data() {
        QTest::addColumn<int>("parameter");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("shown");
        // 470 Ω is below 1000, so it stays in ohms (unit 0); 4700 Ω becomes 4,7 in unit 1,
        // kilo-ohms.
        QTest::newRow("ohms below a kilo") << 0 << 470.0 << 0 << "470";
        QTest::newRow("kilo-ohms") << 0 << 4700.0 << 1 << "4,7";
        QTest::newRow("mega-ohms") << 0 << 2.2e6 << 2 << "2,2";
        QTest::newRow("millihenries") << 1 << 0.0015 << 1 << "1,5";
        // 5e-7 H is below 1 µH, but microhenries are the smallest unit in the list, so the value
        // stays there as 0,5 and is not raised to 1.
        QTest::newRow("under a microhenry stays in microhenries") << 1 << 5e-7 << 0 << "0,5";
        // 1e-10 F is 100 pF, still in unit 0, since the next unit up would give 0,1.
        QTest::newRow("picofarads") << 2 << 1e-10 << 0 << "100";
        QTest::newRow("microfarads") << 2 << 4.7e-6 << 2 << "4,7";
    }
    void partValueTakesTheLargestUnitAtLeastOne() {
        QFETCH(int, parameter);
        QFETCH(double, value);
        QFETCH(int, unit);
        QFETCH(QString, shown);
        ReferenceEditor& r = *f_->reference;
        // A single call sets the parameter, its unit, the number and the tolerance text.
        r.SetPrimaryReference(parameter, value, "1%");
        QCOMPARE(r.CBox2->currentIndex(), parameter);
        // Unit boxes indexed in the same R, L, C order as the parameter index.
        const QComboBox* units[] = {r.CBox1, r.CBox3, r.CBox4};
        QCOMPARE(units[parameter]->currentIndex(), unit);
        // Checked against the form, so the box is shown on the form and not just left un-hidden.
        QVERIFY(units[parameter]->isVisibleTo(f_));
        QCOMPARE(r.E2->text(), shown);
        QCOMPARE(r.CBox5->currentText(), QString("1%"));
    }

    // Typed "1k" turns E2 into "1" with kilo-ohms chosen, so a 1004 Ω reading is +0,4 % and passes
    // at 1%.
    void kiloReferenceSortsAKiloOhmPart() {
        f_->reference->CBox5->setCurrentIndex(4);  // 1%
        // Emitted by hand because setCurrentIndex does not send activated.
        emit f_->reference->CBox5->activated(4);
        QTest::mouseClick(f_->reference->E2, Qt::LeftButton);
        f_->reference->E2->selectAll();
        QTest::keyClicks(f_->reference->E2, "1k");
        f_->profileControl->SB4->setChecked(false);
        FeedRlcd(*f_, {.rs = 1004.0f});
        QCOMPARE(f_->screen.State().ToleranceVerdict, 0);
    }

    // A row written after the reference was emptied shows the reject mark and
    // no deviation, not the one left from the earlier reference.
    void emptiedReferenceLeavesNoOldDeviationInTheRow() {
        TForm1& f = *f_;
        f.state.MeterConnected = true;
        f.profileControl->SB4->setChecked(false);
        // Item 5 is "2%".
        f.reference->CBox5->setCurrentIndex(5);  // 2%
        emit f.reference->CBox5->activated(5);
        FeedRlcd(f, {.rs = 1000.0f});  // against 10000 Ом: -90 %
        // Clicks the unit list, closes its popup if one opened, then presses Space wherever the
        // focus ended up; each call adds the next log row checked below.
        auto spaceFromTheUnitList = [&f] {
            QTest::mouseClick(f.reference->CBox1, Qt::LeftButton);
            if (QWidget* popup = QApplication::activePopupWidget())
                QTest::keyClick(popup, Qt::Key_Escape);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        };
        spaceFromTheUnitList();
        const LogTableModel& cells = f.log->SG->Cells();
        // Row 1 gets "+" in column 7 and the deviation with two decimals and a comma in column 8.
        QCOMPARE(cells.Cell(1, 7), QString("+"));
        QCOMPARE(cells.Cell(1, 8), QString("-90,00"));

        QTest::mouseClick(f.reference->E2, Qt::LeftButton);
        f.reference->E2->selectAll();
        QTest::keyClick(f.reference->E2, Qt::Key_Backspace);
        QCOMPARE(f.reference->E2->text(), QString());
        FeedRlcd(f, {.rs = 1000.0f});
        // The reading is fed again with no reference, and this is the verdict it gets.
        QCOMPARE(f.screen.State().ToleranceVerdict, 20);
        spaceFromTheUnitList();
        // Column 0 holds the row's number; column 8 must be empty rather than keep the -90,00 of
        // row 1.
        QCOMPARE(cells.Cell(2, 0), QString("2"));
        QCOMPARE(cells.Cell(2, 7), QString("+"));
        QCOMPARE(cells.Cell(2, 8), QString());
    }

    // Off, ">" and "<" carry no number, yet when chosen from the list they keep their text, unlike
    // a typed entry with no number.
    void chosenOffAndLimitEntriesStayAsChosen_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("shown");
        QTest::newRow("off") << 0 << "выкл.";
        QTest::newRow("0,2%") << 1 << "0,2%";
        QTest::newRow("above") << 10 << ">";
        QTest::newRow("below") << 11 << "<";
    }
    void chosenOffAndLimitEntriesStayAsChosen() {
        QFETCH(int, item);
        QFETCH(QString, shown);
        for (QComboBox* box : {f_->reference->CBox5, f_->reference->CBox51}) {
            box->setCurrentIndex(item);
            emit box->activated(item);
            QCOMPARE(box->currentText(), shown);
        }
    }

    void toleranceItemsUseTheLocalesSeparator() {
        const QStringList comma = {"выкл.", "0,2%", "0,3%", "0,5%", "1%", "2%",
                                   "3%",    "5%",   "10%",  "20%",  ">",  "<"};
        QCOMPARE(Items(f_->reference->CBox5), comma);
        QCOMPARE(Items(f_->reference->CBox51), comma);
        QCOMPARE(f_->reference->CBox5->currentText(), QString("выкл."));

        // Under a point locale "0.2%" means 0.2 %, not 2 %.
        QLocale::setDefault(QLocale::c());
        FormFixture point;
        TForm1& f = *point.form;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QCOMPARE(f.reference->CBox5->itemText(1), QString("0.2%"));
        f.reference->CBox5->setCurrentIndex(1);
        emit f.reference->CBox5->activated(1);
        QCOMPARE(f.reference->CBox5->currentText(), QString("0.2%"));
        f.reference->E2->setText("1000");
        f.profileControl->SB4->setChecked(false);
        // At 0.2% the +0.15 % reading passes with verdict 0 and the +0.3 % reading gets 1; if
        // "0.2%" had been read as 2 %, both would pass.
        FeedRlcd(f, {.rs = 1001.5f});  // +0.15 %
        QCOMPARE(f.screen.State().ToleranceVerdict, 0);
        FeedRlcd(f, {.rs = 1003.0f});  // +0.3 %
        QCOMPARE(f.screen.State().ToleranceVerdict, 1);
    }

    void parameterChoiceShowsItsUnitList_data() {
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QString>("shown");
        QTest::newRow("R") << 0 << "CBox1";
        QTest::newRow("L") << 1 << "CBox3";
        QTest::newRow("C") << 2 << "CBox4";
    }
    void parameterChoiceShowsItsUnitList() {
        QFETCH(int, parameter);
        QFETCH(QString, shown);
        // Sets the capacitance unit before switching parameters, so the test can show that the box
        // keeps its choice while it is hidden.
        f_->reference->CBox4->setCurrentIndex(1);
        f_->reference->CBox2->setCurrentIndex(parameter);
        for (QComboBox* unit : {f_->reference->CBox1, f_->reference->CBox3, f_->reference->CBox4})
            QCOMPARE(unit->isVisible(), unit->objectName() == shown);
        QCOMPARE(f_->reference->CBox4->currentIndex(), 1);  // a hidden box keeps its choice

        const bool secondaryUnit = parameter == 0;  // R; Q and D have none
        // Secondary index 0 is R, which alone has a unit box, CBox31.
        f_->reference->CBox11->setCurrentIndex(parameter);
        QCOMPARE(f_->reference->CBox31->isVisible(), secondaryUnit);
    }

    // Every control of the reference area shows whole: none lies over another
    // or outside its panel, so both tolerance boxes show their arrows.
    void referenceControlsShowWhole() {
        // Each primary parameter shows a different unit box, so the layout is checked under all
        // three.
        for (int parameter = 0; parameter < 3; ++parameter) {
            f_->reference->CBox2->setCurrentIndex(parameter);
            // Lets the layout catch up with the visibility change before geometries are read.
            QApplication::processEvents();
            for (QWidget* panel :
                 {static_cast<QWidget*>(f_->Panel8), static_cast<QWidget*>(f_->Panel11)}) {
                QList<QWidget*> shown;
                // Direct children only, so the inner parts of a combo box are not compared with
                // each other.
                for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (w->isVisible()) shown << w;
                QVERIFY(shown.size() >= 4);
                for (QWidget* w : shown) {
                    QVERIFY2(panel->rect().contains(w->geometry()), qPrintable(w->objectName()));
                    // A control narrower than its minimum size hint would clip its content, such
                    // as a tolerance box's arrow.
                    QVERIFY2(w->width() >= w->minimumSizeHint().width(),
                             qPrintable(w->objectName()));
                    // Every visible pair is compared, in both orders.
                    for (QWidget* other : shown)
                        if (other != w)
                            QVERIFY2(!w->geometry().intersects(other->geometry()),
                                     qPrintable(w->objectName() + " " + other->objectName()));
                }
                // Both panels must also fit inside Panel7.
                QVERIFY(f_->Panel7->rect().contains(panel->geometry()));
            }
        }
    }

  private:
    // Owns the form for one test; created in init() and dropped in cleanup().
    std::unique_ptr<FormFixture> fixture_;
    // Points into fixture_, so it is valid only between init() and cleanup().
    TForm1* f_ = nullptr;
};

QTEST_MAIN(ReferenceEditorTest)
#include "test_reference_editor.moc"
