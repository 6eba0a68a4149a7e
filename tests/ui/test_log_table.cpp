// SPDX-License-Identifier: GPL-3.0-or-later
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "app/main.h"
#include "control/log_table.h"
#include "control/meter_screens.h"
#include "control/profile_control.h"
#include "control/recording_control.h"
#include "control/reference_editor.h"
#include "display/contrast.h"
#include "support/form_fixture.h"
#include "support/rlcd_frames.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"

namespace {

// The ten captions expected in row 0 of the cell model, in column order; the loops below index it
// for every column under LogTableModel::kColumns, so it must hold at least that many entries.
const QStringList kHeaders = {"Позиция", "Время",   "Основной", "Дополнительн.", "Схема",
                              "Частота", "Уровень", "Брак",     "Основ.% откл.", "Допол.% откл."};

// Reads every column of one grid row straight from the cell model; grid row 0 holds the header
// captions and data starts at row 1.
QStringList Row(const TForm1& f, int row) {
    QStringList cells;
    for (int c = 0; c < LogTableModel::kColumns; ++c) cells << f.log->SG->Cells().Cell(row, c);
    return cells;
}

// Takes a grid row (1 is the first data row) and subtracts one, because the model's Qt indices
// start at the first data row: grid row 1 is index row 0. An empty role value converts to an
// invalid QColor, which the tests read as "no fill".
QColor Background(const TForm1& f, int row, int column) {
    const LogTableModel& m = f.log->SG->Cells();
    return m.data(m.index(row - 1, column), Qt::BackgroundRole).value<QColor>();
}

// Same grid-to-index mapping as Background, for the text colour.
QColor Foreground(const TForm1& f, int row, int column) {
    const LogTableModel& m = f.log->SG->Cells();
    return m.data(m.index(row - 1, column), Qt::ForegroundRole).value<QColor>();
}

// Converts a Qt colour to the RGB triple that display::ContrastRatio takes.
display::TRgb Rgb(const QColor& c) {
    return {c.red(), c.green(), c.blue()};
}

// The fills the model is expected to report: red for a reject, this green for a pass.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

}  // namespace

// The log grid on the window: its layouts, the row append and the reject
// colours, with a comma locale.
class LogTableTest : public QObject {
    Q_OBJECT

  private slots:
    // Set once for the whole run, so deviations format with a comma decimal separator, which the
    // "-80,00" checks depend on.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // Each case gets a fresh fixture and form, with SB4 cleared before the case runs.
    void init() {
        fixture_ = std::make_unique<FormFixture>();
        f_ = fixture_->form.get();
        f_->profileControl->SB4->setChecked(false);
    }
    // Destroys the form before the next init builds a new one.
    void cleanup() { fixture_.reset(); }

    void startUpShowsTheSixteenRowMeasurementLayout() {
        TForm1& f = *f_;
        QCOMPARE(f.log->SG->Cells().RowCount(), 16);
        // The grid counts 16 rows, but the view model shows only the 15 data rows.
        QCOMPARE(f.log->SG->model()->rowCount(), 15);  // row 0 is the view's header
        QCOMPARE(Row(f, 0), kHeaders);
        for (int c = 0; c < LogTableModel::kColumns; ++c)
            QCOMPARE(f.log->SG->model()->headerData(c, Qt::Horizontal).toString(), kHeaders[c]);
        // Expected starting pixel widths, one per column.
        const int widths[] = {68, 133, 131, 128, 50, 83, 73, 96, 105, 107};
        for (int c = 0; c < LogTableModel::kColumns; ++c)
            QCOMPARE(f.log->SG->columnWidth(c), widths[c]);
        // The start position is 1, so the first append writes grid row 1.
        QCOMPARE(f.recording->SE1->value(), 1);
        for (int r = 1; r < 16; ++r) QCOMPARE(Row(f, r).join(""), QString());
    }

    void threeHeldReportsFillRowsOneToThree() {
        TForm1& f = *f_;
        // Each held report appends one row at the current position.
        for (int i = 0; i < 3; ++i) FeedRlcd(f, {.hold = true});
        for (int r = 1; r <= 3; ++r) {
            const QStringList row = Row(f, r);
            // The position column equals the grid row, because positions started at 1.
            QCOMPARE(row[0], QString::number(r));
            // The time column holds two-digit date and time fields.
            QVERIFY2(
                QRegularExpression(R"(^\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d$)").match(row[1]).hasMatch(),
                qPrintable(row[1]));
            QCOMPARE(row[2],
                     f.meterScreens->L_Prim_RLC->text() + " " + f.meterScreens->L_prim_n->text());
            QCOMPARE(row[3],
                     f.meterScreens->L_Sec_RLC->text() + " " + f.meterScreens->L_sec_n->text());
            QCOMPARE(row[4], f.meterScreens->L_SER_PER1->text());  // the circuit letter
            // Both tolerances off: no reject mark, no deviations.
            QCOMPARE(row[7], QString());
            QCOMPARE(row[8], QString());
            QCOMPARE(row[9], QString());
        }
        // The row after the last written one stays empty.
        QCOMPARE(Row(f, 4).join(""), QString());
        // SE1 and LogPosition both move past the last written position, while the grid keeps its
        // 16 rows because three writes fit.
        QCOMPARE(f.recording->SE1->value(), 4);
        QCOMPARE(f.log->LogPosition(), 4);
        QCOMPARE(f.log->SG->Cells().RowCount(), 16);
        // The cursor follows the last written row.
        QCOMPARE(f.log->SG->Row(), 3);
    }

    void startPositionFortyGrowsTheGridAndMovesTheCursor() {
        TForm1& f = *f_;
        // Position 40 lies beyond the 16 starting rows, so the grid grows to 41 rows (header plus
        // 40), keeping grid row equal to position.
        f.recording->SE1->setValue(40);
        f.log->AppendLogRow();
        QCOMPARE(f.log->SG->Cells().RowCount(), 41);
        QCOMPARE(f.log->SG->Row(), 40);
        QCOMPARE(f.log->SG->Cells().Cell(40, 0), QString("40"));
        QCOMPARE(f.recording->SE1->value(), 41);
    }

    void theLargestStartPositionIsHeld() {
        TForm1& f = *f_;
        // Even 100000 is honoured: 100001 rows, with the row written at index 100000.
        f.recording->SE1->setValue(100000);
        f.log->AppendLogRow();
        QCOMPARE(f.log->SG->Cells().RowCount(), 100001);
        QCOMPARE(f.log->SG->Cells().Cell(100000, 0), QString("100000"));
        QCOMPARE(f.log->SG->Row(), 100000);
    }

    void firstTwoPositionsLeaveTheCursorAlone() {
        TForm1& f = *f_;
        // The cursor is placed at row 5, column 2.
        f.log->SelectGridCell(5, 2);
        f.log->AppendLogRow();
        // Appends at positions 1 and 2 do not move the cursor.
        f.log->AppendLogRow();
        QCOMPARE(f.log->SG->Row(), 5);
        f.log->AppendLogRow();
        // The third append, at position 3, moves the cursor to row 3 but keeps column 2.
        QCOMPARE(f.log->SG->Row(), 3);
        QCOMPARE(f.log->SG->Col(), 2);
    }

    void bothTolerancesOffKeepAnOlderRejectMark() {
        TForm1& f = *f_;
        f.reference->CBox5->setEditText("1%");  // 1000 Ω against 10000 Ω: a reject
        FeedRlcd(f, {});
        // SE1 is set back to 1 so both appends target the same grid row.
        f.recording->SE1->setValue(1);
        f.log->AppendLogRow();
        QCOMPARE(f.log->SG->Cells().Cell(1, 7), QString("+"));
        // Item 0 turns this tolerance off again, so the second reading gets no verdict.
        f.reference->CBox5->setEditText(f.reference->CBox5->itemText(0));
        FeedRlcd(f, {});
        f.recording->SE1->setValue(1);
        f.log->AppendLogRow();
        // The second write leaves the earlier "+" in place but leaves the deviation column empty.
        QCOMPARE(f.log->SG->Cells().Cell(1, 7), QString("+"));
        QCOMPARE(f.log->SG->Cells().Cell(1, 8), QString());
    }

    // Each row keeps the colours of its own verdict, whatever later readings do.
    void rejectColoursFollowEachRowsOwnVerdict() {
        TForm1& f = *f_;
        // Both tolerances at 1%, so each report is judged on the primary and the secondary
        // parameter.
        f.reference->CBox5->setEditText("1%");
        f.reference->CBox51->setEditText("1%");
        f.reference->E11->setText("1000");        // secondary R against 1000 Ω
        FeedRlcd(f, {.rs = 2000, .hold = true});  // primary out, secondary out
        // A primary reference of 2000 matches the reading of 2000, so the primary passes.
        f.reference->E2->setText("2000");
        FeedRlcd(f, {.rs = 2000, .hold = true});  // primary in, secondary out
        f.reference->E11->setText("2000");
        FeedRlcd(f, {.rs = 2000, .hold = true});  // both in
        f.reference->E2->setText("1000");
        FeedRlcd(f, {.rs = 2000, .hold = true});  // primary out only

        struct Expected {
            QString mark;
            QColor c7, c8, c9;
        };
        // Per row: the reject mark, then the fills of columns 7, 8 and 9; an invalid QColor means
        // no fill.
        const Expected rows[] = {{"+", kRed, kRed, kRed},
                                 {"+", kRed, QColor(), kRed},
                                 {"-", kGreen, QColor(), QColor()},
                                 {"+", kRed, kRed, QColor()}};
        for (int r = 1; r <= 4; ++r) {
            const Expected& e = rows[r - 1];
            QCOMPARE(f.log->SG->Cells().Cell(r, 7), e.mark);
            QCOMPARE(Background(f, r, 7), e.c7);
            QCOMPARE(Background(f, r, 8), e.c8);
            QCOMPARE(Background(f, r, 9), e.c9);
            // Columns 0 to 6 are never coloured.
            for (int c = 0; c < 7; ++c) QCOMPARE(Background(f, r, c), QColor());
            // Every coloured cell's text is readable on it (WCAG AA); the old
            // pass cell drew black on the dark green (4.1:1).
            for (int c = 7; c <= 9; ++c) {
                const QColor fill = Background(f, r, c);
                // Uncoloured cells have no contrast to check.
                if (!fill.isValid()) continue;
                const QColor text = Foreground(f, r, c);
                QVERIFY2(text.isValid(), qPrintable(QString("row %1 column %2").arg(r).arg(c)));
                QVERIFY(display::ContrastRatio(Rgb(text), Rgb(fill)) >= display::kReadableContrast);
            }
        }
        // Row 1 worked through: 2000 against the primary 10000 Ω from the test above gives
        // (2000−10000)/10000 = −80,00; against the secondary 1000 Ω it gives +100,00. Row 3 gives
        // 2000 against 2000, so 0,00.
        QCOMPARE(f.log->SG->Cells().Cell(1, 8), QString("-80,00"));
        QCOMPARE(f.log->SG->Cells().Cell(1, 9), QString("100,00"));
        QCOMPARE(f.log->SG->Cells().Cell(3, 9), QString("0,00"));
        // The header row is never coloured.
        QCOMPARE(f.log->SG->model()->headerData(7, Qt::Horizontal, Qt::BackgroundRole), QVariant());
    }

    void rlcScreenTurnsRedOnARejectAndBackOnAPass() {
        TForm1& f = *f_;
        // The screen colour before any reading, for comparing back to later.
        const QColor neutral = f.meterScreens->Panel_RLCD->palette().color(QPalette::Window);
        f.reference->CBox5->setEditText("5%");
        FeedRlcd(f, {.rs = 2000});
        // A reject turns only the RLCD screen red; the RD screen keeps its colour.
        QCOMPARE(f.meterScreens->Panel_RLCD->palette().color(QPalette::Window), kRed);
        QVERIFY(f.meterScreens->Panel_RD->palette().color(QPalette::Window) != kRed);
        f.reference->E2->setText("2000");
        FeedRlcd(f, {.rs = 2000});
        // A pass restores the captured neutral colour, not green.
        QCOMPARE(f.meterScreens->Panel_RLCD->palette().color(QPalette::Window), neutral);
        // A power-save report is not checked: the colour stays.
        f.reference->E2->setText("");
        FeedRlcd(f, {.powerSave = true});
        QCOMPARE(f.meterScreens->Panel_RLCD->palette().color(QPalette::Window), neutral);
        // None of these feeds was held, so no row was logged.
        QCOMPARE(f.log->SG->Cells().Cell(1, 0), QString());
    }

    void singlePartGridRefusesTheUsersCursorWhileStopped() {
        TForm1& f = *f_;
        // The window must be shown and exposed so that visualRect and the synthetic clicks hit
        // real pixels.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Placing the cursor from code works even while user selection is refused.
        f.log->SelectGridCell(1, 0);
        // View row 4 is grid row 5 because the header is not a view row; that is why row 5 is
        // expected once clicks are allowed.
        const QModelIndex target = f.log->SG->model()->index(4, 3);
        QTest::mouseClick(f.log->SG->viewport(), Qt::LeftButton, {},
                          f.log->SG->visualRect(target).center());
        QCOMPARE(f.log->SG->Row(), 1);
        QCOMPARE(f.log->SG->Col(), 0);
        // Keyboard navigation is refused in single-part mode as well.
        QTest::keyClick(f.log->SG, Qt::Key_Down);
        QCOMPARE(f.log->SG->Row(), 1);

        // Multi mode allows it.
        f.recording->CBox10->setCurrentIndex(1);
        f.recording->CBox10Click();
        f.log->SG->Cells().SetRowCount(10);
        QTest::mouseClick(f.log->SG->viewport(), Qt::LeftButton, {},
                          f.log->SG->visualRect(target).center());
        QCOMPARE(f.log->SG->Row(), 5);
        QCOMPARE(f.log->SG->Col(), 3);
    }

    void multiModeClickLoadsTheEntryOnlyFromTheFirstFourColumns() {
        TForm1& f = *f_;
        QList<int> loaded;
        // The profile hooks are replaced by stubs, so each load is only recorded.
        f.profiles.ProfileCount = [] { return 3; };
        f.profiles.LoadProfileEntry = [&loaded](int n) { loaded << n; };
        f.profileControl->CBox6->clear();
        f.profileControl->CBox6->addItems({"R1", "C2", "L3"});
        // SE2 must accept entry numbers up to the loaded count.
        f.profileControl->SE2->setMaximum(4);
        f.log->SGMouseUp(2, 5);  // single-part mode: nothing
        f.recording->CBox10->setCurrentIndex(1);
        // Column 5 lies outside the first four columns, so nothing loads.
        f.log->SGMouseUp(2, 5);
        f.log->SGMouseUp(4, 1);   // below the last entry
        f.log->SGMouseUp(-1, 1);  // the header
        QVERIFY(loaded.isEmpty());
        // Entry 2 shows "C2", the second combo item (index 1), so entries count from 1.
        f.log->SGMouseUp(2, 3);
        QCOMPARE(loaded, QList<int>{2});
        QCOMPARE(f.profileControl->SE2->value(), 2);
        QCOMPARE(f.profileControl->CBox6->currentText(), QString("C2"));
    }

  private:
    // Owns the form; f_ borrows it and is valid only between init and cleanup.
    std::unique_ptr<FormFixture> fixture_;
    TForm1* f_ = nullptr;
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class sits in a .cpp file.
QTEST_MAIN(LogTableTest)
#include "test_log_table.moc"
