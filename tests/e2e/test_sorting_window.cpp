// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "app/main.h"
#include "control/log_table.h"
#include "control/recording_control.h"
#include "control/reference_editor.h"
#include "control/sorting_control.h"
#include "control/sorting_window.h"
#include "control/sweep_control.h"
#include "control/sweep_window.h"
#include "support/demo_session.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"

namespace {

// The count column of the bins table, by its rows: the bands, out, secondary out.
QList<int> TableCounts(const QTableWidget* t) {
    QList<int> counts;
    for (int r = 0; r < t->rowCount(); ++r) counts << t->item(r, 2)->text().toInt();
    return counts;
}

// The journal's bin column, row by row.
QStringList JournalBins(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {"cannot read " + path};
    QStringList bins;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (!line.isEmpty()) bins << QString::fromUtf8(line.split(';').last());
    }
    return bins;
}

void TypeInto(QLineEdit* edit, const QString& text, Qt::Key confirm) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, confirm);
}

}  // namespace

// The sorting window over the window's real serial link and the simulated
// meter, with parts put on the probes and taken off by the test.
class SortingWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init() {
        session_ = std::make_unique<DemoSession>("R=1k");
        QVERIFY(session_->Show());
        QVERIFY(session_->ConnectByClick());
        TForm1& f = *session_->form;
        f.recording->CB1->setCurrentIndex(0);  // the fastest report interval
        emit f.recording->CB1->activated(0);
        QTRY_COMPARE_WITH_TIMEOUT(session_->meter->Meter().Settings().Rate(), 3, 3000);
        TypeInto(f.reference->E2, "1000", Qt::Key_Tab);  // the reference, 1 kΩ
        f.sorting->Shortcut()->trigger();
        window_ = f.sorting->Window();
        QVERIFY(window_ && window_->isVisible());
        TypeInto(window_->BandsBox(), "1%,2%,5%", Qt::Key_Return);
        QCOMPARE(f.sorting->Bins().bands.size(), std::size_t{3});
    }
    void cleanup() { session_.reset(); }

    // One row per part: a part that settles is logged once however long it
    // stays, logged again after the clips read open or after a swap, and each
    // goes into its bin in the window, in the journal and on the big label.
    void capturesOneRowPerPartIntoItsBin() {
        TForm1& f = *session_->form;
        int beeps = 0;
        f.sorting->SetBeeper([&beeps] { ++beeps; });
        window_->BeepBox()->setChecked(true);
        sim::TSimMeter& meter = session_->meter->Meter();
        meter.SetPart(*sim::ParsePart("none"));

        QTest::mouseClick(window_->CaptureButton(), Qt::LeftButton);
        QVERIFY(f.sorting->Capturing());
        QVERIFY2(!f.recording->SP1->isEnabled(), "a run could start during capture");
        QVERIFY2(!f.sweep->Window() || !f.sweep->Window()->StartButton()->isEnabled(),
                 "a sweep could start during capture");

        auto rowsLogged = [&f] { return f.recording->SE1->value() - 1; };
        const struct {
            const char* part;  // put on; "none" takes the part off first
            bool openFirst;
            const char* bin;
        } parts[] = {
            {"R=1.004k", true, "1"},
            {"R=1.015k", true, "2"},
            {"R=1.04k", false, "3"},  // swapped without opening the clips
            {"R=1.2k", true, "0"},
        };
        int expected = 0;
        for (const auto& p : parts) {
            if (p.openFirst) {
                meter.SetPart(*sim::ParsePart("none"));
                QTest::qWait(1500);
                QCOMPARE(rowsLogged(), expected);  // nothing logged for empty clips
            }
            meter.SetPart(*sim::ParsePart(p.part));
            ++expected;
            QTRY_COMPARE_WITH_TIMEOUT(rowsLogged(), expected, 6000);
        }
        // The last part stays on: it is not logged twice.
        QTest::qWait(2500);
        QCOMPARE(rowsLogged(), 4);
        QCOMPARE(beeps, 4);

        QCOMPARE(TableCounts(window_->CountsTable()), (QList<int>{1, 1, 1, 1, 0}));
        QCOMPARE(window_->CountsTable()->item(0, 3)->text(), QString("25,0 %"));
        QCOMPARE(window_->LastBin()->text(), QString("Вне групп"));
        QCOMPARE(JournalBins(f.log->JournalPath()), (QStringList{"1", "2", "3", "0"}));

        // Pairs within 0.6 % of their mean (typed with the decimal comma):
        // 1.004k with 1.015k only.
        window_->SetSizeBox()->setValue(2);
        TypeInto(window_->WithinBox(), "0,6 %", Qt::Key_Return);
        const QString sets = window_->MatchResult()->toPlainText();
        QVERIFY2(sets.contains("Набор 1") && !sets.contains("Набор 2"), qPrintable(sets));
        QVERIFY2(sets.contains("Остались: 2"), qPrintable(sets));
        // Values as the grid shows them: with their unit and the decimal comma.
        QVERIFY2(sets.contains(QRegularExpression("\\(среднее 1,0\\d{3} кОм\\):")) &&
                     sets.contains(QRegularExpression("позиция 1: 1,0\\d{3} кОм[;\\n]")),
                 qPrintable(sets));
        TypeInto(window_->Within2Box(), "lots", Qt::Key_Return);
        QCOMPARE(window_->MatchResult()->toPlainText(),
                 QString("Предел должен быть числом от 0 до 100, не включая 100"));
        TypeInto(window_->Within2Box(), "", Qt::Key_Tab);

        // Stopping leaves the run free again; emptying the log empties the counts.
        QTest::mouseClick(window_->CaptureButton(), Qt::LeftButton);
        QVERIFY(!f.sorting->Capturing());
        QVERIFY(f.recording->SP1->isEnabled());
        QTest::mouseClick(f.recording->B5, Qt::LeftButton);
        QCOMPARE(TableCounts(window_->CountsTable()), (QList<int>{0, 0, 0, 0, 0}));
        QVERIFY(window_->LastBin()->text().isEmpty());
        window_->ShowMatch({});
        QTest::mouseClick(window_->FindSetsButton(), Qt::LeftButton);
        QCOMPARE(window_->MatchResult()->toPlainText(), QString("В журнале нет записей"));
    }

    // Capture and a run exclude each other, and the window says why; closing
    // the window ends capture, so it never logs out of sight.
    void captureWaitsForARunToEnd() {
        TForm1& f = *session_->form;
        QTest::mouseClick(window_->CaptureButton(), Qt::LeftButton);
        QVERIFY(f.sorting->Capturing());
        QVERIFY(!f.recording->SP1->isEnabled());
        window_->close();
        QVERIFY(!f.sorting->Capturing());
        QVERIFY(f.recording->SP1->isEnabled());
        f.sorting->BSortClick();

        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        QVERIFY(f.recording->SP1->isChecked());
        QTRY_VERIFY(!window_->CaptureButton()->isEnabled());
        QCOMPARE(window_->CaptureStatus()->text(), QString("Идёт запись: сначала остановите её"));
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        QTRY_VERIFY(window_->CaptureButton()->isEnabled());
        QVERIFY(window_->CaptureStatus()->text().isEmpty());
    }

    // A list of bins that cannot be used is refused and the bins in use stay.
    void refusedBinsKeepThoseInUse() {
        TForm1& f = *session_->form;
        auto* refusal = window_->findChild<QLabel*>("SortingBandsRefused");
        QVERIFY(refusal && !refusal->isVisible());
        TypeInto(window_->BandsBox(), "5%,1%", Qt::Key_Return);  // 1 % is hidden by 5 %
        QVERIFY(refusal->isVisible());
        QCOMPARE(f.sorting->Bins().bands.size(), std::size_t{3});
        TypeInto(window_->BandsBox(), "", Qt::Key_Return);  // no bins at all
        QVERIFY(!refusal->isVisible());
        QVERIFY(f.sorting->Bins().Empty());
        QCOMPARE(window_->CountsTable()->rowCount(), 0);
    }

    // The window's choices are there again at the next start.
    void choicesAreKeptForTheNextStart() {
        window_->SettleBox()->setValue(5);
        window_->BeepBox()->setFocus();
        QTest::keyClick(window_->BeepBox(), Qt::Key_Space);
        window_->SetSizeBox()->setValue(4);
        TypeInto(window_->WithinBox(), "0,5%", Qt::Key_Return);
        TypeInto(window_->BandsBox(), "-1%:+2%,5%", Qt::Key_Return);
        const QString kept = session_->settingsDir.filePath("sorting.txt");
        QVERIFY(QFile::exists(kept));

        DemoSession next;
        QVERIFY(QFile::copy(kept, next.settingsDir.filePath("sorting.txt")));
        next.form->sorting->BSortClick();
        SortingWindow* w = next.form->sorting->Window();
        QCOMPARE(w->BandsBox()->text(), QString("-1%:+2%,5%"));
        QCOMPARE(next.form->sorting->Bins().bands.size(), std::size_t{2});
        QCOMPARE(w->SettleBox()->value(), 5);
        QVERIFY(w->BeepBox()->isChecked());
        QCOMPARE(w->SetSizeBox()->value(), 4);
        QCOMPARE(w->WithinBox()->text(), QString("0,5%"));
    }

  private:
    std::unique_ptr<DemoSession> session_;
    SortingWindow* window_ = nullptr;
};

QTEST_MAIN(SortingWindowTest)
#include "test_sorting_window.moc"
