// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/main.h"
#include "connection/command_sender.h"
#include "connection/connection_manager.h"
#include "control/front_panel.h"
#include "control/log_table.h"
#include "control/meter_screens.h"
#include "control/profile_control.h"
#include "control/recording_control.h"
#include "log/journal.h"
#include "protocol/command.h"
#include "support/rlcd_frames.h"
#include "support/shown_form.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"

namespace {

// The space key as the user presses it: it starts at the focused control.
void PressSpace(TForm1& f) {
    // Space goes to the focused widget when that widget belongs to this form, otherwise to the
    // form itself, so a focus left in another window never swallows the key.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != &f) target = &f;
    QTest::keyClick(target, Qt::Key_Space);
}

// Row 0 is the header, so counting starts at row 1. A row counts as filled when its first column
// is not empty.
int FilledRows(const TForm1& f) {
    int n = 0;
    for (int r = 1; r < f.log->SG->Cells().RowCount(); ++r)
        if (!f.log->SG->Cells().Cell(r, 0).isEmpty()) ++n;
    return n;
}

logcore::TJournalContents Journal(const QString& path) {
    return logcore::ReadJournalFile(path.toStdString());
}

}  // namespace

// Recording on a shown, connected window whose adapter is a pseudo-terminal.
class RecordingTest : public QObject {
    Q_OBJECT

  private slots:
    // The Russian locale gives the captions checked below and a decimal comma, as in the "1,5"
    // check.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // Each test gets a started, connected window. SP1 is enabled so that clicks on it take effect.
    void init() {
        w_ = std::make_unique<ShownForm>();
        QVERIFY(w_->Start());
        w_->Connect();
        w_->form->recording->SP1->setEnabled(true);
    }
    void cleanup() { w_.reset(); }

    // Each row sets one blocker. "none" is the only row in which Space may record.
    void spaceRecordsOnlyWhenEveryConditionHolds_data() {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("none") << "";
        QTest::newRow("decoding paused") << "paused";
        QTest::newRow("profile editing") << "SB4";
        QTest::newRow("recording running") << "SP1";
        QTest::newRow("not connected") << "disconnected";
        QTest::newRow("meter asleep") << "power save";
    }
    void spaceRecordsOnlyWhenEveryConditionHolds() {
        QFETCH(QString, blocker);
        TForm1& f = *w_->form;
        // A first frame is fed before the blocker is applied. For power save a second frame marks
        // the meter asleep.
        FeedRlcd(f, {});
        if (blocker == "paused") f.state.DecodePaused = 1;
        if (blocker == "SB4") f.profileControl->SB4->setChecked(true);
        if (blocker == "SP1") f.recording->SP1->setChecked(true);
        if (blocker == "disconnected") f.state.MeterConnected = false;
        if (blocker == "power save") FeedRlcd(f, {.powerSave = true});
        PressSpace(f);
        // A recorded row fills row 1 with "1" and moves SE1 from 1 to 2. A blocked press leaves
        // both unchanged.
        const bool recorded = blocker.isEmpty();
        QCOMPARE(FilledRows(f), recorded ? 1 : 0);
        QCOMPARE(f.recording->SE1->value(), recorded ? 2 : 1);
        if (recorded) QCOMPARE(f.log->SG->Cells().Cell(1, 0), QString("1"));
    }

    void spaceInMultiModePreparesTheGridFirst() {
        TForm1& f = *w_->form;
        // Three entries, multi mode, entry 2 chosen. Space must first build the grid as a header
        // plus three rows, then fill only row 2 with its name and the primary reading followed by
        // its unit label.
        UseProfile(f, {"R1", "C2", "L3"});
        f.recording->CBox10->setCurrentIndex(1);
        f.recording->CBox10Click();
        f.profileControl->SE2->setValue(2);
        FeedRlcd(f, {});
        PressSpace(f);
        QVERIFY(f.recording->MultiLogPrepared());
        QCOMPARE(f.log->SG->Cells().RowCount(), 4);
        QCOMPARE(f.log->SG->Cells().Cell(2, 1), QString("C2"));
        QCOMPARE(f.log->SG->Cells().Cell(2, 2),
                 f.meterScreens->L_Prim_RLC->text() + " " + f.meterScreens->L_prim_n->text());
        QCOMPARE(f.log->SG->Cells().Cell(1, 2), QString());
    }

    // With no profile entries the grid is the header alone; the entry's row is
    // added rather than written where no one can see it.
    void multiRowBeyondTheGridIsAdded() {
        // The header-only grid has one cell row and no model rows. After Space the cells have two
        // rows, and the model counts one, because the header is not a model row.
        TForm1& f = *w_->form;
        f.recording->CBox10->setCurrentIndex(1);
        f.recording->CBox10Click();
        QCOMPARE(f.log->SG->Cells().RowCount(), 1);
        FeedRlcd(f, {});
        PressSpace(f);
        QCOMPARE(f.log->SG->Cells().RowCount(), 2);
        QCOMPARE(f.log->SG->Cells().Cell(1, 0), QString("1"));
        QCOMPARE(f.log->SG->model()->rowCount(), 1);
    }

    // Running: every shown report without hold is a row; stopped: only held ones.
    void appendRuleFollowsStartStopAndHold_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<bool>("row");
        QTest::newRow("running, live") << true << false << true;
        QTest::newRow("running, held") << true << true << false;
        QTest::newRow("stopped, live") << false << false << false;
        QTest::newRow("stopped, held") << false << true << true;
    }
    void appendRuleFollowsStartStopAndHold() {
        QFETCH(bool, running);
        QFETCH(bool, hold);
        QFETCH(bool, row);
        TForm1& f = *w_->form;
        if (running) QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        QCOMPARE(f.recording->SP1->isChecked(), running);
        // Two frames give two rows when the case allows it. A third frame in power save must add
        // none.
        FeedRlcd(f, {.hold = hold});
        FeedRlcd(f, {.hold = hold});
        QCOMPARE(FilledRows(f), row ? 2 : 0);
        FeedRlcd(f, {.hold = hold, .powerSave = true});
        QCOMPARE(FilledRows(f), row ? 2 : 0);
    }

    void startAndStopSwitchCaptionGridAndHold() {
        TForm1& f = *w_->form;
        // Start changes the caption, locks the grid and disables SP3. Stop undoes all three.
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        QCOMPARE(f.recording->SP1->text(), QString("Стоп"));
        QVERIFY(f.log->SG->Locked());
        QVERIFY(!f.frontPanel->SP3->isEnabled());
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        QCOMPARE(f.recording->SP1->text(), QString("Пуск"));
        QVERIFY(!f.log->SG->Locked());
        QVERIFY(f.frontPanel->SP3->isEnabled());
    }

    // While recording the grid is drawn as usual (a disabled grid greys every
    // cell and its colours) but a click does not move its cursor, though the
    // log would allow a selection during a run.
    void gridIsLockedNotGreyedWhileRecording() {
        TForm1& f = *w_->form;
        // Cell (2, 3) must exist before the run so that the click below lands on a real cell.
        const QModelIndex target = f.log->SG->model()->index(2, 3);
        QVERIFY(target.isValid());
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        QVERIFY(f.log->SG->isEnabled());
        QVERIFY(f.log->SG->SelectionAllowed());
        const QModelIndex before = f.log->SG->currentIndex();
        // Selection stays allowed and the grid enabled, yet the click leaves the current index
        // where it was.
        QTest::mouseClick(f.log->SG->viewport(), Qt::LeftButton, {},
                          f.log->SG->visualRect(target).center());
        QCOMPARE(f.log->SG->currentIndex(), before);
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        QVERIFY(!f.log->SG->Locked());
    }

    void multiRunRewritesTheChosenEntrysRow() {
        TForm1& f = *w_->form;
        UseProfile(f, {"R1", "C2", "L3"});
        f.recording->CBox10->setCurrentIndex(1);
        f.recording->CBox10Click();
        // Entry 3 is chosen before start. Both frames rewrite row 3 only, so the second report
        // replaces the first. 1500 shows with "1,5" under the decimal comma, and rows 1 and 2 stay
        // empty.
        f.profileControl->SE2->setValue(3);
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        QCOMPARE(f.log->SG->Cells().RowCount(), 4);
        for (int i = 1; i <= 3; ++i) QCOMPARE(f.log->SG->Cells().Cell(i, 0), QString::number(i));
        QCOMPARE(f.log->SG->Cells().Cell(0, 1), QString("Наименование"));
        QCOMPARE(f.log->SG->Cells().Cell(0, 2), QString("Основной"));
        FeedRlcd(f, {.rs = 1000});
        FeedRlcd(f, {.rs = 1500});
        QCOMPARE(f.log->SG->Cells().Cell(3, 1), QString("L3"));
        QVERIFY(f.log->SG->Cells().Cell(3, 2).contains("1,5"));
        QCOMPARE(f.log->SG->Cells().Cell(1, 2), QString());
        QCOMPARE(f.log->SG->Cells().Cell(2, 2), QString());
        QCOMPARE(f.profileControl->SE2->value(), 3);
        QCOMPARE(f.log->SG->Cells().RowCount(), 4);
        // Both reports are in the journal, the rewrite as a line of its own.
        const auto journal = Journal(f.log->JournalPath());
        QCOMPARE(journal.rows.size(), std::size_t{2});
        QCOMPARE(journal.rows[1].name, std::string("L3"));
        QCOMPARE(journal.rows[1].position, 3L);
    }

    void modeSwitchReleasesStartAndChangesTheLayout() {
        TForm1& f = *w_->form;
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        FeedRlcd(f, {});
        QCOMPARE(FilledRows(f), 1);

        // Switching to multi mode while running stops the run and disables B5. With no profile
        // entries the grid is the header alone, and its columns end at the start-position column,
        // index 8.
        f.recording->CBox10->setCurrentIndex(1);
        f.recording->CBox10Click();
        QVERIFY(!f.recording->SP1->isChecked());
        QCOMPARE(f.recording->SP1->text(), QString("Пуск"));
        QVERIFY(!f.log->SG->Locked());
        QVERIFY(!f.recording->B5->isEnabled());
        QVERIFY(!f.recording->MultiLogPrepared());
        QCOMPARE(f.log->SG->Cells().Cell(0, 1), QString("Наименование"));
        QCOMPARE(f.log->SG->Cells().Cell(0, 8), QString("Нач.позиция"));
        QCOMPARE(f.log->SG->Cells().Cell(0, 9), QString());
        QCOMPARE(f.log->SG->Cells().RowCount(), 1);  // no profile entries

        // Back in single mode the grid has a header plus 15 empty rows, with the cursor at row 1,
        // column 0.
        f.recording->CBox10->setCurrentIndex(0);
        f.recording->CBox10Click();
        QVERIFY(f.recording->B5->isEnabled());
        QCOMPARE(f.log->SG->Cells().RowCount(), 16);
        QCOMPARE(f.log->SG->Cells().Cell(0, 1), QString("Время"));
        QCOMPARE(FilledRows(f), 0);
        QCOMPARE(f.log->SG->Row(), 1);
        QCOMPARE(f.log->SG->Col(), 0);
    }

    void clearReleasesStartAndEmptiesTheLog() {
        TForm1& f = *w_->form;
        // With the next position at 30, one row lands at position 30, so the grid grows to 31 rows
        // including the header. B5 stops the run, restores the 16-row grid and resets the position
        // to 1.
        f.recording->SE1->setValue(30);
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        FeedRlcd(f, {});
        QCOMPARE(f.log->SG->Cells().RowCount(), 31);
        QTest::mouseClick(f.recording->B5, Qt::LeftButton);
        QVERIFY(!f.recording->SP1->isChecked());
        QCOMPARE(f.recording->SP1->text(), QString("Пуск"));
        QCOMPARE(f.log->SG->Cells().RowCount(), 16);
        QCOMPARE(f.recording->SE1->value(), 1);
        QCOMPARE(FilledRows(f), 0);
    }

    // Item index against rate: 0 gives 3, 1 gives 2, 2 gives 1. The expected six bytes are
    // compared exactly as sent.
    void reportIntervalIsSentAsRate_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("0.5 s") << 0 << 3 << QByteArray::fromHex("412480310A01");
        QTest::newRow("1 s") << 1 << 2 << QByteArray::fromHex("412480210A01");
        QTest::newRow("2 s") << 2 << 1 << QByteArray::fromHex("412480110A01");
    }
    void reportIntervalIsSentAsRate() {
        QFETCH(int, item);
        QFETCH(int, rate);
        QFETCH(QByteArray, command);
        TForm1& f = *w_->form;
        f.recording->CB1->setCurrentIndex(item);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
        // handler.
        emit f.recording->CB1->activated(item);
        // Sending stores the rate in the screen settings and pauses decoding. The six bytes read
        // from the pseudo-terminal must then parse back as a settings command with that rate.
        QCOMPARE(f.screen.Settings().Rate(), rate);
        QCOMPARE(f.state.DecodePaused, 1);
        const QByteArray sent = w_->port.Read(6);
        QCOMPARE(sent, command);
        const auto parsed = protocol::ParseCommandFrame(
            std::span(reinterpret_cast<const std::uint8_t*>(sent.constData()), 6));
        QVERIFY(parsed);
        QCOMPARE(std::get<protocol::TSettingsCommand>(*parsed).rate, rate);
    }

    void openingTheIntervalListPausesDecoding() {
        TForm1& f = *w_->form;
        f.state.DecodePaused = 0;
        // Merely opening the list pauses decoding before any item is chosen.
        f.recording->CB1->showPopup();
        QCOMPARE(f.state.DecodePaused, 1);
        f.recording->CB1->hidePopup();
    }

    void entryArrowsLoadEntriesButNotTheFreeSlot() {
        TForm1& f = *w_->form;
        // The LoadProfileEntry stub records each entry number it is asked to load.
        QList<int> loaded;
        UseProfile(f, {"R1", "C2"});
        f.profiles.LoadProfileEntry = [&loaded](int n) { loaded << n; };
        f.recording->CBox10->setCurrentIndex(1);
        f.recording->CBox10Click();
        // With two entries SE2 goes up to 3. Stepping from 1 to 2 loads entry 2 and moves the grid
        // cursor to row 2, column 1.
        f.profileControl->SE2->setValue(1);
        f.profileControl->SE2->stepBy(1);
        QCOMPARE(loaded, QList<int>{2});
        QCOMPARE(f.log->SG->Row(), 2);
        QCOMPARE(f.log->SG->Col(), 1);
        QVERIFY(f.profileControl->BB2->isEnabled());
        // Step 3 is the free slot past the last entry. It loads nothing and disables BB2, and
        // stepping back to 2 loads entry 2 again.
        f.profileControl->SE2->stepBy(1);  // the free slot
        QCOMPARE(loaded, QList<int>{2});
        QVERIFY(!f.profileControl->BB2->isEnabled());
        f.profileControl->SE2->stepBy(-1);
        QCOMPARE(loaded, (QList<int>{2, 2}));
    }

    // Rows go to the journal as they are appended; each emptied log starts a file.
    void journalHoldsEveryRowAndStartsAFilePerLog() {
        TForm1& f = *w_->form;
        // Three held frames with Rs 1000, 1001 and 1002 give three rows.
        for (int i = 0; i < 3; ++i) FeedRlcd(f, {.rs = 1000.0f + i, .hold = true});
        const QString first = f.log->JournalPath();
        QVERIFY(first.startsWith(w_->fixture->settingsDir.path() + "/journal/"));
        auto journal = Journal(first);
        QVERIFY(journal.problems.empty());
        QCOMPARE(journal.rows.size(), std::size_t{3});
        // Every journal line matches its grid row cell by cell, and carries position r and Rs 1000
        // + r - 1.
        for (int r = 1; r <= 3; ++r) {
            const logcore::TJournalRow& line = journal.rows[static_cast<std::size_t>(r - 1)];
            for (int c = 0; c < LogTableModel::kColumns; ++c)
                QCOMPARE(QString::fromStdString(line.cells[static_cast<std::size_t>(c)]),
                         f.log->SG->Cells().Cell(r, c));
            QCOMPARE(line.position, long(r));
            QCOMPARE(line.Rs, 1000.0 + r - 1);
        }
        QTest::mouseClick(f.recording->B5, Qt::LeftButton);
        // B5 empties the log, and the next row starts another file. The pause moves past the first
        // file's second so the names differ, while the first file keeps its three rows.
        QTest::qWait(1100);  // a new file is named after its first row's second
        FeedRlcd(f, {.hold = true});
        QVERIFY(f.log->JournalPath() != first);
        QCOMPARE(Journal(f.log->JournalPath()).rows.size(), std::size_t{1});
        QCOMPARE(Journal(first).rows.size(), std::size_t{3});
    }

    void unwritableJournalShowsOneLineAndRecordingGoesOn() {
        TForm1& f = *w_->form;
        // A file where the journal folder should be.
        QFile blocker(w_->fixture->settingsDir.path() + "/journal");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Three rows are still recorded, but the memo gains exactly one line about the unwritable
        // journal.
        const int before = f.connection->Memo1->blockCount();
        for (int i = 0; i < 3; ++i) FeedRlcd(f, {.hold = true});
        QCOMPARE(FilledRows(f), 3);
        QCOMPARE(f.connection->Memo1->blockCount(), before + 1);
        QVERIFY(f.connection->Memo1->toPlainText().contains("Журнал не записывается"));
    }

  private:
    // Stubs the profile source with the given names and sets SE2's maximum to count + 1, which
    // leaves one free slot past the last entry. ReopenProfile reports false.
    static void UseProfile(TForm1& f, const QStringList& names) {
        const int count = static_cast<int>(names.size());
        f.profiles.ProfileCount = [count] { return count; };
        f.state.ProfileCount = count;
        f.profiles.ReopenProfile = [] { return false; };
        f.profileControl->CBox6->clear();
        f.profileControl->CBox6->addItems(names);
        f.profileControl->SE2->setMaximum(count + 1);
    }

    // Recreated by init and released by cleanup for each test.
    std::unique_ptr<ShownForm> w_;
};

QTEST_MAIN(RecordingTest)
#include "test_recording.moc"
