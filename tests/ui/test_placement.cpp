// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/main.h"
#include "connection/connection_manager.h"
#include "control/log_table.h"
#include "control/meter_screens.h"
#include "control/sorting_control.h"
#include "control/sorting_window.h"
#include "control/statistics_control.h"
#include "control/statistics_window.h"
#include "control/sweep_control.h"
#include "control/sweep_window.h"
#include "support/form_fixture.h"
#include "window/log_grid.h"

namespace {

// Calls the chosen tool's button handler and returns that tool's window. Only "sweep" and
// "sorting" are matched by name; any other string, not just "statistics", opens the statistics
// tool.
QWidget* OpenTool(TForm1& f, const QString& tool) {
    if (tool == "sweep") {
        f.sweep->BSweepClick();
        return f.sweep->Window();
    }
    if (tool == "sorting") {
        f.sorting->BSortClick();
        return f.sorting->Window();
    }
    f.statistics->BStatClick();
    return f.statistics->Window();
}

}  // namespace

// Where the window appears, on a screen larger than the window.
class PlacementTest : public QObject {
    Q_OBJECT

  private slots:
    // With no remembered place, the main window must land centred on the available area of the
    // screen set up in main.
    void windowStartsCentredOnTheScreen() {
        FormFixture fixture;
        TForm1& f = *fixture.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QRect screen = f.QWidget::screen()->availableGeometry();
        // Stops early if the screen set up in main did not take effect, since the centring check
        // below would otherwise measure against another screen.
        QCOMPARE(screen.size(), QSize(1920, 1080));
        // Frame geometry is used, so borders and title bar count. One pixel of tolerance on each
        // axis allows for halving an odd difference: a height of 665 in 1080 leaves 415 pixels,
        // which cannot split evenly.
        const QPoint offset = f.frameGeometry().center() - screen.center();
        QVERIFY2(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1,
                 qPrintable(QString("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
        // Showing the window alone must not write window.txt.
        QVERIFY(!QFile::exists(fixture.settingsDir.filePath("window.txt")));
    }

    // A wider window gives the room to the log grid and the connection log;
    // the meter's screen and the areas above the grid keep their design.
    void extraWidthGoesToTheGridAndTheConnectionLog() {
        FormFixture fixture;
        TForm1& f = *fixture.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // This is the design width; the 376 below is the 1400 - 1024 gained by the resize.
        QCOMPARE(f.width(), 1024);
        const QRect reading = f.meterScreens->L_prim_n->geometry();
        const QRect reference = f.Panel7->geometry();
        const int grid = f.log->SG->width();
        const int memo = f.connection->Memo1->width();
        // Sums the widths of the grid's first ten columns, read again at each call so it follows
        // later resizes.
        auto columns = [&f] {
            int sum = 0;
            for (int c = 0; c < 10; ++c) sum += f.log->SG->columnWidth(c);
            return sum;
        };
        const int designColumns = columns();

        // The window gets 376 pixels wider and also taller; only the width change is checked.
        f.resize(1400, 760);
        // QTRY_ macros keep the event loop running until the resize and the layout that follows it
        // have been applied.
        QTRY_COMPARE(f.width(), 1400);
        // The grid and the connection log must each grow by the whole 376, so neither takes its
        // width from the other.
        QTRY_COMPARE(f.log->SG->width(), grid + 376);
        QCOMPARE(f.connection->Memo1->width(), memo + 376);
        QVERIFY(f.JvPanel3->rect().contains(f.connection->Memo1->geometry()));
        // The reading label and Panel7 keep their exact geometry, and the log never grows over the
        // reading.
        QCOMPARE(f.meterScreens->L_prim_n->geometry(), reading);
        QVERIFY(!f.connection->Memo1->geometry().intersects(reading));
        QCOMPARE(f.Panel7->geometry(), reference);
        // The columns take the room too.
        QCOMPARE(columns(), designColumns + 376);
        // The stretched columns must still fit the viewport, so no horizontal scroll range
        // appears.
        QVERIFY(columns() <= f.log->SG->viewport()->width());
        QCOMPARE(f.log->SG->horizontalScrollBar()->maximum(), 0);

        // Narrowing back must return the columns and the log to their design widths, so the
        // stretch is undone rather than kept.
        f.resize(1024, 665);
        QTRY_COMPARE(f.width(), 1024);
        QTRY_COMPARE(columns(), designColumns);
        QCOMPARE(f.connection->Memo1->width(), memo);
    }

    // Size and place are remembered beside 1.dat, not in it, and the next
    // start opens there; a place off every screen comes back onto one.
    void placeIsRememberedBesideTheSettings() {
        // Each start below builds a new window on this same folder, so what one start saves the
        // next one reads; the folder is removed when the test ends.
        QTemporaryDir folder;
        const QString file = folder.filePath("window.txt");
        auto start = [&folder] {
            TForm1Ports ports;
            ports.settingsFolder = folder.path();
            // Language files are looked up under the source tree named by RLC_SOURCE_DIR.
            ports.languageFolder = qEnvironmentVariable("RLC_SOURCE_DIR") + "/lang";
            return std::make_unique<TForm1>(std::move(ports));
        };
        {
            auto f = start();
            f->show();
            QVERIFY(QTest::qWaitForWindowExposed(f.get()));
            f->setGeometry(150, 120, 1300, 720);
            QTRY_COMPARE(f->geometry(), QRect(150, 120, 1300, 720));
            // 1.dat is read before closing (an empty array if it cannot be opened), so the
            // comparison after close shows that closing changed nothing in it.
            const QByteArray settings = [&] {
                QFile dat(folder.filePath("1.dat"));
                return dat.open(QIODevice::ReadOnly) ? dat.readAll() : QByteArray();
            }();
            QVERIFY(f->close());
            QFile dat(folder.filePath("1.dat"));
            QVERIFY(dat.open(QIODevice::ReadOnly));
            QCOMPARE(dat.readAll(), settings);
        }
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The exact text of window.txt: a geometry line as x,y,width,height and a maximized flag,
        // each ending in a newline.
        QCOMPARE(saved.readAll(), QByteArray("geometry=150,120,1300,720\nmaximized=0\n"));
        saved.close();
        {
            auto f = start();
            f->show();
            QVERIFY(QTest::qWaitForWindowExposed(f.get()));
            QCOMPARE(f->geometry(), QRect(150, 120, 1300, 720));
        }
        // A hand-written file with a place far outside the 1920 x 1080 screen and no maximized
        // line; the window must be moved fully onto the screen while keeping the stored 1100 x 700
        // size, which fits.
        QVERIFY(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
        saved.write("geometry=5000,4000,1100,700\n");
        saved.close();
        {
            auto f = start();
            f->show();
            QVERIFY(QTest::qWaitForWindowExposed(f.get()));
            QVERIFY2(f->QWidget::screen()->availableGeometry().contains(f->geometry()),
                     qPrintable(QString("%1,%2").arg(f->x()).arg(f->y())));
            QCOMPARE(f->size(), QSize(1100, 700));
        }
    }

    // A tool window opens beside the main window, leaving its readings, log
    // and note line in view; where the screen lacks the room, it covers only
    // as much of the main window's right side as it must.
    void toolWindowsOpenBesideTheMainWindow_data() {
        // Three main-window positions for each tool. At 0,0 the room is on the right only. At x =
        // 1920 - 1024 = 896 the main window touches the right edge, leaving room on the left only.
        // 448,207 centres a 1024 x 665 window, since (1920 - 1024) / 2 = 448 and (1080 - 665) / 2
        // = 207.5 is taken down to 207.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QPoint>("main");
        for (const char* tool : {"sweep", "sorting", "statistics"}) {
            QTest::addRow("%s, main window at the left", tool) << QString(tool) << QPoint(0, 0);
            QTest::addRow("%s, main window at the right", tool)
                << QString(tool) << QPoint(1920 - 1024, 100);
            QTest::addRow("%s, main window centred", tool) << QString(tool) << QPoint(448, 207);
        }
    }
    void toolWindowsOpenBesideTheMainWindow() {
        QFETCH(QString, tool);
        QFETCH(QPoint, main);
        FormFixture fixture;
        TForm1& f = *fixture.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.move(main);
        QTRY_COMPARE(f.pos(), main);
        QWidget* w = OpenTool(f, tool);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QRect screen = f.QWidget::screen()->availableGeometry();
        const QRect window = f.frameGeometry();
        const QRect opened = w->frameGeometry();
        QVERIFY(screen.contains(opened));
        // The room the screen leaves beside the main window, on the side it opened.
        const int room = opened.center().x() >= window.center().x()
                             ? screen.right() - window.right()
                             : window.left() - screen.left();
        // The side is judged from the centres. A tool window whose centre lies right of the main
        // window's centre counts as opened on the right; with the main window at 0,0 and 1024
        // wide, that room is 1919 - 1023 = 896.
        const QRect covered = opened & window;
        // Only the part of the tool window that does not fit in the room may overlap. A 900-wide
        // window with 896 of room may cover 4 columns; when it fits, max gives 0 and no overlap is
        // allowed. A tool window that does not touch the main window gives an empty rect of width
        // 0.
        QVERIFY2(covered.width() <= std::max(0, opened.width() - room),
                 qPrintable(QString("%1 covers %2x%3 of the main window")
                                .arg(tool)
                                .arg(covered.width())
                                .arg(covered.height())));
    }

    // Each tool window opens where it was when the program last closed,
    // with its size; the others still open beside the main window.
    void toolWindowsKeepTheirPlaces() {
        // All starts share one settings folder, so places saved on one close are read by the next
        // start.
        QTemporaryDir folder;
        auto start = [&folder] {
            TForm1Ports ports;
            ports.settingsFolder = folder.path();
            ports.languageFolder = qEnvironmentVariable("RLC_SOURCE_DIR") + "/lang";
            auto f = std::make_unique<TForm1>(std::move(ports));
            f->show();
            return f;
        };
        {
            auto f = start();
            QVERIFY(QTest::qWaitForWindowExposed(f.get()));
            // The main window is put at the left edge with its design size, leaving room on the
            // right for tool windows with no remembered place.
            f->setGeometry(0, 0, 1024, 665);
            QWidget* sweep = OpenTool(*f, "sweep");
            QVERIFY(QTest::qWaitForWindowExposed(sweep));
            sweep->setGeometry(300, 250, 900, 700);
            QTRY_COMPARE(sweep->geometry(), QRect(300, 250, 900, 700));
            // The sweep window is closed first, then the main window; the file is checked once
            // both are closed.
            sweep->close();
            QVERIFY(f->close());
        }
        QFile saved(folder.filePath("window.txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The leading newline shows that the sweep line follows another line rather than opening
        // the file.
        QVERIFY(saved.readAll().contains("\nsweep_window=300,250,900,700\n"));
        saved.close();
        {
            auto f = start();
            QVERIFY(QTest::qWaitForWindowExposed(f.get()));
            QWidget* sweep = OpenTool(*f, "sweep");
            QVERIFY(QTest::qWaitForWindowExposed(sweep));
            // The remembered geometry is applied as it is, even though it overlaps the main
            // window.
            QCOMPARE(sweep->geometry(), QRect(300, 250, 900, 700));
            QWidget* stats = OpenTool(*f, "statistics");
            QVERIFY(QTest::qWaitForWindowExposed(stats));
            // Statistics has no remembered place yet, so it opens beside the main window and must
            // not touch it.
            QVERIFY(!stats->frameGeometry().intersects(f->frameGeometry()));
            // Not opened this time: its place stays in the file.
            QVERIFY(f->close());
        }
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        // After the second close, both tool places are in the file.
        QVERIFY2(text.contains("\nsweep_window=300,250,900,700\n"), text.constData());
        QVERIFY2(text.contains("\nstatistics_window="), text.constData());
    }

    // The window carries the program's icon, drawn from the shipped SVG.
    void windowHasTheProgramIcon() {
        FormFixture fixture;
        const QIcon icon = fixture.form->windowIcon();
        QVERIFY(!icon.isNull());
        // A non-null 48 x 48 pixmap shows that the icon can actually be rendered, not only that an
        // icon object was set.
        QVERIFY(!icon.pixmap(QSize(48, 48)).isNull());
    }
};

// The offscreen platform's screen is 800 pixels wide unless told otherwise;
// this one is a common desktop.
int main(int argc, char** argv) {
    // The config file sits in a temporary folder that exists until main returns, so it is there
    // for the whole run.
    QTemporaryDir dir;
    const QString config = dir.filePath("screens.json");
    QFile file(config);
    // Without the config, the tests would run on another screen; returning 1 fails the run before
    // Qt starts.
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(R"({"screens":[{"name":"desk","x":0,"y":0,"width":1920,"height":1080,)"
               R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    // QT_QPA_PLATFORM is read when QApplication is built, so it must be set before that line; the
    // offscreen platform then takes its screen from the file.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    PlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_placement.moc"
