// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/main.h"
#include "connection/connection_manager.h"
#include "connection/serial_link.h"
#include "control/log_table.h"
#include "control/meter_screens.h"
#include "control/recording_control.h"
#include "log/journal.h"
#include "support/demo_session.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"

// Recording from the simulated meter through the real serial code: rows appear
// in the grid as reports arrive, and the journal holds the same rows.
class RecordingSessionTest : public QObject {
    Q_OBJECT

  private slots:
    // The session is only shown here; the test makes the connection itself, step by step.
    void init() {
        session_ = std::make_unique<DemoSession>();
        QVERIFY(session_->Show());
    }
    void cleanup() { session_.reset(); }

    void startRecordsReportsIntoTheGridAndTheJournal() {
        TForm1& f = *session_->form;
        // The watch tick is called by hand only after the link's probe has stopped, and B2
        // becoming enabled is what the test waits for before clicking it.
        QTRY_VERIFY_WITH_TIMEOUT(!f.connection->Serial().ProbeRunning(), 3000);
        f.connection->T3Timer();
        QTRY_VERIFY_WITH_TIMEOUT(f.connection->B2->isEnabled(), 3000);
        QTest::mouseClick(f.connection->B2, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.state.MeterConnected, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(f.recording->SP1->isEnabled(), 3000);
        // A reading in ohms shows that frames are being decoded before recording starts.
        QTRY_VERIFY_WITH_TIMEOUT(f.meterScreens->L_prim_n->text().contains("Ом"), 5000);

        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        QVERIFY(f.recording->SP1->isChecked());
        const LogTableModel& cells = f.log->SG->Cells();
        // Row 0 holds the headers, so a filled first cell in row 3 means at least three rows have
        // been logged.
        QTRY_VERIFY_WITH_TIMEOUT(!cells.Cell(3, 0).isEmpty(), 15000);
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        QVERIFY(!f.recording->SP1->isChecked());
        // LogPosition is the next free row; with position 5, rows 1 to 4 are filled, so rows is 4.
        const int rows = f.log->LogPosition() - 1;
        QVERIFY(rows >= 3);
        for (int r = 1; r <= rows; ++r) {
            QCOMPARE(cells.Cell(r, 0), QString::number(r));
            // Every row is compared with the screen's current text, which holds only while each
            // report shows the same value.
            QCOMPARE(cells.Cell(r, 2),
                     f.meterScreens->L_Prim_RLC->text() + " " + f.meterScreens->L_prim_n->text());
        }
        // The row after the last one is empty: nothing was logged after the second click stopped
        // recording.
        QCOMPARE(cells.Cell(rows + 1, 0), QString());

        const auto journal = logcore::ReadJournalFile(f.log->JournalPath().toStdString());
        QVERIFY(journal.problems.empty());
        QCOMPARE(journal.rows.size(), static_cast<std::size_t>(rows));
        for (int r = 1; r <= rows; ++r) {
            // Journal rows count from 0 and grid rows from 1, hence r - 1.
            const logcore::TJournalRow& line = journal.rows[static_cast<std::size_t>(r - 1)];
            QCOMPARE(line.position, long(r));
            QVERIFY(line.mode == logcore::TLogMode::Single);
            for (int c = 0; c < LogTableModel::kColumns; ++c)
                QCOMPARE(QString::fromStdString(line.cells[static_cast<std::size_t>(c)]),
                         cells.Cell(r, c));
            // The accepted window is 1000 ± 10, that is ±1 %.
            QVERIFY(line.Rs > 990 && line.Rs < 1010);  // the simulated 1 kΩ part
            QVERIFY(line.primary.has_value());
        }
    }

  private:
    std::unique_ptr<DemoSession> session_;
};

QTEST_MAIN(RecordingSessionTest)
#include "test_recording_session.moc"
