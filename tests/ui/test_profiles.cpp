// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <span>

#include "app/main.h"
#include "app/settings_controller.h"
#include "connection/command_sender.h"
#include "connection/connection_manager.h"
#include "control/export_control.h"
#include "control/front_panel.h"
#include "control/log_table.h"
#include "control/meter_screens.h"
#include "control/profile_control.h"
#include "control/recording_control.h"
#include "control/reference_editor.h"
#include "profiles/profile_file.h"
#include "protocol/command.h"
#include "support/failing_disk.h"
#include "support/rlcd_frames.h"
#include "support/shown_form.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"

namespace {

using testing_support::DiskFaultName;
using testing_support::FailingDisk;
using testing_support::TDiskFault;

// Builds one entry with fixed reference and tolerance fields; only the rate varies. The settings
// start from the defaults and then get FreqAuto 0, FreqIndex 3, the given Rate, SourceIndex 2 and
// Reserved17 7. The tests expect the last two to come back as 0 once an entry is loaded or sent.
profiles::TProfileEntry Entry(const std::string& name, std::uint8_t rate = 2) {
    profiles::TProfileEntry e;
    e.name = name;
    e.startPosition = 5;
    e.primaryTolerance = "1%";
    e.primaryParameter = 2;  // C
    e.primaryUnit = 1;       // нФ
    // This is written with a decimal comma, matching the Russian locale set in initTestCase.
    e.primaryReference = "4,7";
    e.secondaryTolerance = "OFF";
    e.secondaryParameter = 2;  // D
    e.secondaryReference = "0,1";
    protocol::TMeterSettings s;
    protocol::TMeterState st;
    protocol::ApplyDefaults(s, st);
    s.FreqAuto() = 0;
    s.FreqIndex() = 3;
    s.Rate() = rate;
    s.SourceIndex() = 2;  // not a value the meter takes
    s.Reserved17() = 7;
    e.settings = s.bytes;
    return e;
}

// Builds a whole profile in memory: a zeroed header whose first four bytes hold the entry count,
// then one encoded entry per name at EntryOffset(i + 1), with entry numbers starting at 1. The
// sizes checked below, 172 for one entry and 100 + 2 * 72 for two, agree with a 100-byte header
// and 72-byte entries.
QByteArray ProfileBytes(const std::vector<std::string>& names) {
    profiles::Bytes f(profiles::kHeaderSize + names.size() * profiles::kEntrySize, 0);
    const auto count = static_cast<std::uint32_t>(names.size());
    // The count is written low byte first, whatever the host order: three names give 03 00 00 00.
    // Setting byte 3 to 0x80, as two tests do, sets the top bit of this count.
    for (int i = 0; i < 4; ++i)
        f[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Rates cycle 1, 2, 3, 1 and so on: R1 gets 1, C2 gets 2 and L3 gets 3, which the tests
        // that send or store an entry rely on.
        const auto e = profiles::EncodeEntry(Entry(names[i], static_cast<std::uint8_t>(1 + i % 3)));
        std::copy(e.begin(), e.end(),
                  f.begin() +
                      static_cast<std::ptrdiff_t>(profiles::EntryOffset(static_cast<int>(i + 1))));
    }
    return QByteArray(reinterpret_cast<const char*>(f.data()), static_cast<qsizetype>(f.size()));
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads entry n, counted from 1, from the file on disk. When ReadEntry gives nothing, a default
// entry is returned, so the following comparison fails instead of the test crashing.
profiles::TProfileEntry EntryOf(const QString& path, int n) {
    const QByteArray b = ReadAll(path);
    return profiles::ReadEntry(std::span(reinterpret_cast<const std::uint8_t*>(b.constData()),
                                         static_cast<std::size_t>(b.size())),
                               n)
        .value_or(profiles::TProfileEntry{});
}

// Returns the entry names as the profile reader sees them in the file on disk, in file order.
std::vector<std::string> Names(const QString& path) {
    const QByteArray b = ReadAll(path);
    std::vector<std::string> names;
    for (const auto& e :
         profiles::ReadProfile(std::span(reinterpret_cast<const std::uint8_t*>(b.constData()),
                                         static_cast<std::size_t>(b.size())))
             .entries)
        names.push_back(e.name);
    return names;
}

// Answers the next file dialog with `path`, as a user typing it would; an
// empty path cancels it.
void AnswerDialog(const QString& path) {
    // A singleShot with 0 queues the answer until control returns to an event loop. The click that
    // opens the dialog blocks in the dialog's own loop, so the answer runs inside it, and it must
    // therefore be set up before the click. A failed QVERIFY or QCOMPARE here only leaves the
    // lambda, but the failure is still recorded.
    QTimer::singleShot(0, [path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->nameFilters(), QStringList{"*.hex1"});
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
}

// Text of the newest message box the profile buttons opened; closes it.
QString TakeMessage(TForm1& f, const char* name = "ProfileMessage") {
    // Every box with this object name is read and closed, and the loop keeps the text of the last
    // one found. Posted deferred deletions are then run, so any box scheduled for deletion is gone
    // before the next call looks again.
    QString text;
    for (QMessageBox* box : f.findChildren<QMessageBox*>(name)) {
        text = box->text();
        box->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return text;
}

// (rows, columns) of the first sheet, read back with openpyxl.
QPair<int, int> SheetSize(const QString& path) {
    // Runs python3 with openpyxl and parses the printed "rows columns" pair. A timeout after 30
    // seconds gives -1, -1, and output that does not parse gives 0 for that part. trimmed drops
    // the newline that print adds after the column count.
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]; "
             "print(ws.max_row, ws.max_column)",
             path});
    if (!p.waitForFinished(30000)) return {-1, -1};
    const QStringList parts = QString(p.readAllStandardOutput()).split(' ');
    return {parts.value(0).toInt(), parts.value(1).trimmed().toInt()};
}

}  // namespace

// Profiles and the export on a shown window whose adapter is a pseudo-terminal.
class ProfilesTest : public QObject {
    Q_OBJECT

  private slots:
    // The Russian locale makes the widgets use the decimal comma, which expectations such as "4,7"
    // and "2,2" depend on; it is set once for all tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // Each test gets a new shown window, and dir_ is its settings folder, where the tests also
    // write their profiles. cleanup destroys the window, so no state carries over to the next
    // test.
    void init() {
        w_ = std::make_unique<ShownForm>();
        QVERIFY(w_->Start());
        dir_ = w_->fixture->settingsDir.path();
    }
    void cleanup() { w_.reset(); }

    void createAddsTheExtensionOnlyWhenMissing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file");
        QTest::newRow("without extension") << "parts"
                                           << "parts.hex1";
        QTest::newRow("with extension") << "parts.hex1"
                                        << "parts.hex1";
    }
    // Typing "parts" must give parts.hex1, and typing "parts.hex1" must not give parts.hex1.hex1.
    // A new profile holds one entry named from the entry box: 172 bytes. The spin box maximum is
    // the count plus 1, so it can reach the free slot after the last entry; the caption shows the
    // name without the extension.
    void createAddsTheExtensionOnlyWhenMissing() {
        QFETCH(QString, typed);
        QFETCH(QString, file);
        TForm1& f = *w_->form;
        f.profileControl->CBox6->setEditText("Резистор");
        AnswerDialog(dir_ + "/" + typed);
        QTest::mouseClick(f.profileControl->SB1, Qt::LeftButton);
        const QString path = dir_ + "/" + file;
        QCOMPARE(TakeMessage(f), QString("Файл успешно создан!"));
        QCOMPARE(ReadAll(path).size(), 172);
        QVERIFY(!QFile::exists(path + ".hex1"));
        QCOMPARE(Names(path), std::vector<std::string>{"Резистор"});
        QCOMPARE(f.state.ProfilePath, path);
        QCOMPARE(f.state.ProfileCount, 1);
        QCOMPARE(f.profileControl->SE2->maximum(), 2);
        QCOMPARE(f.profileControl->JvP8->text(), QString("Профиль parts"));
        QVERIFY(f.profileControl->SB3->isEnabled());
    }

    void createCancelledSaysSo() {
        TForm1& f = *w_->form;
        // An empty path makes the dialog answer cancel.
        AnswerDialog({});
        QTest::mouseClick(f.profileControl->SB1, Qt::LeftButton);
        QCOMPARE(TakeMessage(f), QString("Неудача!"));
        QVERIFY(f.state.ProfilePath.isEmpty());
    }

    void openLoadsEntryOneAndListsTheNames() {
        TForm1& f = *w_->form;
        const QString path = Write("three.hex1", ProfileBytes({"R1", "C2", "L3"}));
        AnswerDialog(path);
        QTest::mouseClick(f.profileControl->SB2, Qt::LeftButton);
        // Three entries give a count of 3 and a maximum of 4 (count + 1), with three names in
        // CBox6 and the first one shown.
        QCOMPARE(f.state.ProfileCount, 3);
        QCOMPARE(f.profileControl->SE2->maximum(), 4);
        QCOMPARE(f.profileControl->CBox6->count(), 3);
        QCOMPARE(f.profileControl->CBox6->itemText(2), QString("L3"));
        QCOMPARE(f.profileControl->CBox6->currentText(), QString("R1"));
        // Entry 1, R1, is loaded into the editors: its parameter 2 selects index 2 of CBox2, and
        // the unit box shown is CBox4 at unit index 1, not CBox1.
        QCOMPARE(f.reference->CBox2->currentIndex(), 2);
        QVERIFY(f.reference->CBox4->isVisibleTo(&f) && !f.reference->CBox1->isVisibleTo(&f));
        QCOMPARE(f.reference->CBox4->currentIndex(), 1);
        QCOMPARE(f.reference->E2->text(), QString("4,7"));
        QCOMPARE(f.reference->CBox5->currentText(), QString("1%"));
        // The secondary tolerance "OFF" selects the first item of CBox51, and the secondary unit
        // box stays hidden.
        QCOMPARE(f.reference->CBox51->currentText(), f.reference->CBox51->itemText(0));
        QVERIFY(!f.reference->CBox31->isVisibleTo(&f));
        // The entry's start position 5 goes to SE1.
        QCOMPARE(f.recording->SE1->value(), 5);
        // SourceIndex 2 and Reserved17 7 from the file are not carried into the window's settings.
        // FrequencyHz is the value the state holds once the entry's FreqIndex 3 is applied.
        QCOMPARE(f.screen.Settings().SourceIndex(), 0);
        QCOMPARE(f.screen.Settings().Reserved17(), 0);
        QCOMPARE(f.screen.State().FrequencyHz, 1000);
        QVERIFY(f.profileControl->SB3->isEnabled() && f.profileControl->SB4->isEnabled());
    }

    // Opening a path that does not exist creates a one-entry profile there (172 bytes) and opens
    // it. The caption stays as it was, and LoadSettings finds no remembered profile.
    void openANewNameCreatesItWithoutRememberingIt() {
        TForm1& f = *w_->form;
        const QString caption = f.profileControl->JvP8->text();
        const QString path = dir_ + "/new.hex1";
        AnswerDialog(path);
        QTest::mouseClick(f.profileControl->SB2, Qt::LeftButton);
        QCOMPARE(ReadAll(path).size(), 172);
        QCOMPARE(f.state.ProfilePath, path);
        QCOMPARE(f.profileControl->JvP8->text(), caption);
        QVERIFY(!f.settingsController->LoadSettings());
    }

    // The refused file is named in the connection log and left byte for byte as it was.
    void openADamagedProfileRefusesItAndSaysWhy() {
        TForm1& f = *w_->form;
        QByteArray bytes = ProfileBytes({"R1"});
        bytes[3] = char(0x80);  // a negative count: no entry can be trusted
        const QString path = Write("bad.hex1", bytes);
        AnswerDialog(path);
        QTest::mouseClick(f.profileControl->SB2, Qt::LeftButton);
        QCOMPARE(TakeMessage(f), QString("Неудача!"));
        QVERIFY(f.state.ProfilePath.isEmpty());
        QVERIFY(f.connection->Memo1->toPlainText().contains("Профиль повреждён: " + path));
        QCOMPARE(ReadAll(path), bytes);
    }

    // The typed name gets the extension, and the copy equals the original byte for byte. The copy
    // then becomes the open profile, with its own caption.
    void saveAsCopiesAndOpensTheCopy() {
        TForm1& f = *w_->form;
        Open(Write("a.hex1", ProfileBytes({"R1", "C2"})));
        AnswerDialog(dir_ + "/copy");
        QTest::mouseClick(f.profileControl->SB3, Qt::LeftButton);
        QCOMPARE(ReadAll(dir_ + "/copy.hex1"), ReadAll(dir_ + "/a.hex1"));
        QCOMPARE(f.state.ProfilePath, dir_ + "/copy.hex1");
        QCOMPARE(f.profileControl->JvP8->text(), QString("Профиль copy"));
    }

    // Draining after connecting discards the frames sent on connect, so the 6 bytes read next are
    // the ones this choice sent. activated is emitted by hand because setCurrentIndex does not
    // emit it; combo index 2 is entry 3.
    void choosingAnEntrySendsItsSettings() {
        TForm1& f = *w_->form;
        Open(Write("a.hex1", ProfileBytes({"R1", "C2", "L3"})));
        w_->Connect();
        w_->port.Drain();
        f.profileControl->CBox6->setCurrentIndex(2);
        emit f.profileControl->CBox6->activated(2);
        QCOMPARE(f.profileControl->SE2->value(), 3);
        QCOMPARE(f.profileControl->CBox6->currentText(), QString("L3"));
        const QByteArray sent = w_->port.Read(6);
        // Entry 3 has Rate 3; its SourceIndex 2 goes out as 0 (byte 5: index + 1).
        QCOMPARE(sent.toHex(), QByteArray("410380310a01"));
        // Parsing the frame back checks the same values field by field, not only as raw bytes.
        const auto parsed = protocol::ParseCommandFrame(
            std::span(reinterpret_cast<const std::uint8_t*>(sent.constData()), 6));
        QVERIFY(parsed);
        const auto& cmd = std::get<protocol::TSettingsCommand>(*parsed);
        QCOMPARE(int(cmd.rate), 3);
        QCOMPARE(int(cmd.freqIndex), 3);
        QCOMPARE(int(*cmd.sourceIndex), 0);
    }

    // Return in the entry name box with no profile open loads nothing: the
    // readings go on.
    void anEntryThatCannotBeLoadedLeavesTheReadingsGoing() {
        // With no profile open, activated(0) has no entry to load. DecodePaused staying 0, and a
        // later 2200 reading reaching the display, show that decoding was not left paused.
        TForm1& f = *w_->form;
        w_->Connect();
        FeedRlcd(f, {.rs = 1500});
        emit f.profileControl->CBox6->activated(0);
        QCOMPARE(f.state.DecodePaused, 0);
        FeedRlcd(f, {.rs = 2200});
        QVERIFY2(f.meterScreens->L_prim_n->text().contains("2,2"),
                 qPrintable(f.meterScreens->L_prim_n->text()));
    }

    void openingTheEntryListRereadsTheNames() {
        TForm1& f = *w_->form;
        const QString path = Write("a.hex1", ProfileBytes({"R1", "C2"}));
        Open(path);
        f.recording->SE1->setValue(77);
        Write("a.hex1", ProfileBytes({"X1", "Y2", "Z3"}));  // changed behind the window's back
        // showPopup rereads the file, so the list now holds three names, though the window had
        // opened two.
        f.profileControl->CBox6->showPopup();
        QCOMPARE(f.profileControl->CBox6->count(), 3);
        QCOMPARE(f.profileControl->CBox6->itemText(2), QString("Z3"));
        // Read before the list was sized: the last name shows whole.
        const QAbstractItemView* list = f.profileControl->CBox6->view();
        QVERIFY(list->visualRect(f.profileControl->CBox6->model()->index(2, 0)).bottom() <
                list->viewport()->height());
        // The count and the spin box maximum (count + 1) follow the reread file.
        QCOMPARE(f.state.ProfileCount, 3);
        QCOMPARE(f.profileControl->SE2->maximum(), 4);
        // Only the names: the editor keeps the entry it showed.
        QCOMPARE(f.profileControl->CBox6->currentText(), QString("R1"));
        QCOMPARE(f.recording->SE1->value(), 77);
        f.profileControl->CBox6->hidePopup();
    }

    // Opening the list and closing it with Esc chooses nothing, so "Запись"
    // stores the editor over the entry it came from.
    void cancelledEntryListLeavesTheChosenEntry() {
        TForm1& f = *w_->form;
        const QString path = Write("a.hex1", ProfileBytes({"R1", "C2", "L3"}));
        Open(path);
        // Entry 2 is chosen first, so the checks can tell it apart from entry 1 after the list is
        // cancelled.
        f.profileControl->CBox6->setCurrentIndex(1);
        emit f.profileControl->CBox6->activated(1);
        QCOMPARE(f.profileControl->SE2->value(), 2);
        f.profileControl->CBox6->showPopup();
        QTRY_VERIFY(f.profileControl->CBox6->view()->isVisible());
        // Esc is sent to the popup view, which closes the list without activating an item.
        QTest::keyClick(f.profileControl->CBox6->view(), Qt::Key_Escape);
        QTRY_VERIFY(!f.profileControl->CBox6->view()->isVisible());
        QCOMPARE(f.profileControl->SE2->value(), 2);
        QCOMPARE(f.profileControl->CBox6->currentText(), QString("C2"));
        QVERIFY(f.profileControl->BB1->isEnabled());
        QTest::mouseClick(f.profileControl->BB1, Qt::LeftButton);
        QCOMPARE(Names(path), (std::vector<std::string>{"R1", "C2", "L3"}));
        QCOMPARE(int(EntryOf(path, 2).settings[protocol::rec::Rate]), 2);  // C2's own
    }

    // A name typed over the shown entry's and confirmed with Enter is that
    // entry's new name: Enter neither adds it to the list nor moves to an
    // entry past the end, so "Запись" renames the entry shown.
    void enterInTheEntryNameKeepsTheShownEntry() {
        TForm1& f = *w_->form;
        const QString path = Write("a.hex1", ProfileBytes({"R1", "C2", "L3"}));
        Open(path);
        ProfileControl& p = *f.profileControl;
        p.CBox6->setCurrentIndex(1);
        emit p.CBox6->activated(1);
        // selectAll makes the typed text replace the shown name instead of being added to it.
        p.CBox6->lineEdit()->selectAll();
        QTest::keyClicks(p.CBox6->lineEdit(), "Coil7");
        QTest::keyClick(p.CBox6->lineEdit(), Qt::Key_Return);
        // Enter must neither add Coil7 as a fourth item nor move SE2 off entry 2.
        QCOMPARE(p.CBox6->count(), 3);
        QCOMPARE(p.SE2->value(), 2);
        QCOMPARE(p.CBox6->currentText(), QString("Coil7"));
        QTest::mouseClick(p.BB1, Qt::LeftButton);
        QCOMPARE(Names(path), (std::vector<std::string>{"R1", "Coil7", "L3"}));
    }

    // Start-up resets the meter settings after the remembered profile loaded
    // its first entry; the entry shown keeps its own, so "Запись" right after
    // start changes nothing.
    void recordingRightAfterStartKeepsTheEntry() {
        // The profile path is saved through the running window's controller into dir_. A second
        // window is then built on the same folder, as a fresh start would be.
        const QString path = Write("a.hex1", ProfileBytes({"R1", "C2"}));
        w_->form->settingsController->SaveLastProfilePath(path);
        TForm1Ports ports;
        ports.settingsFolder = dir_;
        ports.languageFolder = qEnvironmentVariable("RLC_SOURCE_DIR") + "/lang";
        TForm1 f(std::move(ports));
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.state.ProfilePath, path);
        QCOMPARE(f.profileControl->SE2->value(), 1);
        QCOMPARE(f.profileControl->CBox6->currentText(), QString("R1"));
        // Entry 1 was built with rate 1, so its own settings are those bytes as
        // SettingsFromProfile reads them. The window must hold these, not the start-up defaults,
        // and storing them back leaves entry 1 unchanged.
        const protocol::TMeterSettings own = protocol::SettingsFromProfile(Entry("R1", 1).settings);
        QCOMPARE(f.screen.Settings().bytes, own.bytes);
        QVERIFY(f.profileControl->BB1->isEnabled());
        QTest::mouseClick(f.profileControl->BB1, Qt::LeftButton);
        QCOMPARE(EntryOf(path, 1).settings, own.bytes);
        QCOMPARE(Names(path), (std::vector<std::string>{"R1", "C2"}));
    }

    // A profile opened while the multi mode is chosen shows its own names in
    // the chooser and in the rows the run writes.
    void profileOpenedInMultiModeNamesTheRows() {
        TForm1& f = *w_->form;
        // setCurrentIndex does not run the mode handler, so CBox10Click is called by hand.
        f.recording->CBox10->setCurrentIndex(1);
        f.recording->CBox10Click();
        Open(Write("a.hex1", ProfileBytes({"Alpha", "Beta", "Gamma"})));
        QCOMPARE(f.profileControl->CBox6->count(), 3);
        QCOMPARE(f.profileControl->CBox6->itemText(2), QString("Gamma"));
        QCOMPARE(f.profileControl->SE2->value(), 1);
        QCOMPARE(f.profileControl->CBox6->currentText(), QString("Alpha"));
        w_->Connect();
        // Entry 2 is chosen before recording starts, and SP1 is enabled by hand before the click.
        f.profileControl->SE2->setValue(2);
        f.recording->SP1->setEnabled(true);
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        FeedRlcd(f, {.rs = 1500});
        const QStringList names{"Alpha", "Beta", "Gamma"};
        // Row r carries the name of entry r, and the chosen entry's row gets the reading.
        for (int row = 1; row <= 3; ++row)
            QCOMPARE(f.log->SG->Cells().Cell(row, 1), names[row - 1]);
        QVERIFY(!f.log->SG->Cells().Cell(2, 2).isEmpty());

        // Another profile, opened in the same mode.
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        Open(Write("b.hex1", ProfileBytes({"One", "Two"})));
        QCOMPARE(f.profileControl->CBox6->count(), 2);
        // The second profile's names replace the old ones in the rows as well.
        QCOMPARE(f.log->SG->Cells().Cell(2, 1), QString("Two"));
    }

    // The save dialog knows the extension, so a name typed without it still
    // asks before an existing profile is replaced.
    void replacingAProfileTypedWithoutTheExtensionAsks_data() {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("Создать") << false;
        QTest::newRow("Сохранить как") << true;
    }
    void replacingAProfileTypedWithoutTheExtensionAsks() {
        QFETCH(bool, saveAs);
        TForm1& f = *w_->form;
        if (saveAs) Open(Write("other.hex1", ProfileBytes({"x", "y"})));
        const QString existing = Write("parts.hex1", ProfileBytes({"keep"}));
        const QByteArray before = ReadAll(existing);
        bool asked = false;
        // Three queued steps, each running inside the modal loop open at that moment. The first
        // picks "parts" in the file dialog and accepts it. The second runs in whatever loop the
        // accept opened and, if that is a message box, answers No. The third rejects the dialog,
        // which stays open after No. asked is only set if a box was modal, so a save that replaced
        // the file without asking fails below.
        QTimer::singleShot(0, [&] {
            // The QPointer becomes null if the dialog is destroyed before the last step, which
            // then does nothing.
            QPointer<QFileDialog> dialog =
                qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->selectFile(dir_ + "/parts");
            QTimer::singleShot(0, [&, dialog] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked = true;
                    box->button(QMessageBox::No)->click();
                }
                QTimer::singleShot(0, [dialog] {
                    if (dialog) dialog->reject();
                });
            });
            static_cast<QDialog*>(dialog.data())->accept();
        });
        QTest::mouseClick(saveAs ? f.profileControl->SB3 : f.profileControl->SB1, Qt::LeftButton);
        QVERIFY(asked);
        QCOMPARE(ReadAll(existing), before);
        // Closes whatever message the declined save left behind.
        TakeMessage(f);
    }

    // 1.dat cannot hold this path: it is kept beside, and what the window
    // shows, edits and reopens is that profile.
    void profilePathOutsideTheCodePageIsKeptBeside() {
        TForm1& f = *w_->form;
        QVERIFY(QDir(dir_).mkpath("Prüf"));
        const QString path = Write("Prüf/pp.hex1", ProfileBytes({"A1", "B2"}));
        Open(path);
        QCOMPARE(f.profileControl->JvP8->text(), QString("Профиль pp"));
        QCOMPARE(f.profileControl->CBox6->count(), 2);
        QCOMPARE(f.profileControl->CBox6->itemText(1), QString("B2"));
        QVERIFY(f.connection->Memo1->toPlainText().contains("names.txt"));
        QVERIFY(f.profileControl->SB3->isEnabled());
        // No path in 1.dat rather than a wrong one.
        QCOMPARE(ReadAll(dir_ + "/1.dat").left(4), QByteArray(4, '\0'));

        TForm1Ports ports;
        ports.settingsFolder = dir_;
        // A second window on the same folder, not shown, must reopen the same profile and its
        // names.
        TForm1 again(std::move(ports));
        QCOMPARE(again.state.ProfilePath, path);
        QCOMPARE(again.profileControl->CBox6->itemText(1), QString("B2"));

        // A path 1.dat holds takes its place again.
        const QString plain = Write("plain.hex1", ProfileBytes({"P1"}));
        // A plain path opened afterwards takes over: a third window on the folder reopens
        // plain.hex1.
        Open(plain);
        TForm1Ports ports2;
        ports2.settingsFolder = dir_;
        TForm1 third(std::move(ports2));
        QCOMPARE(third.state.ProfilePath, plain);
    }

    // A profile whose last entry is cut short opens with its whole entries,
    // read-only; saved under a name it becomes a sound profile.
    void profileCutShortOpensReadOnly() {
        TForm1& f = *w_->form;
        QByteArray bytes = ProfileBytes({"R1", "C2", "L3"});
        // Chopping 10 bytes cuts into the last of three entries, leaving two whole ones.
        bytes.chop(10);
        const QString path = Write("cut.hex1", bytes);
        Open(path);
        QCOMPARE(f.state.ProfileCount, 2);
        QCOMPARE(f.profileControl->CBox6->count(), 2);
        QCOMPARE(f.profileControl->CBox6->itemText(1), QString("C2"));
        QCOMPARE(f.recording->SE1->value(), 5);  // entry 1 loaded
        QVERIFY(f.connection->Memo1->toPlainText().contains(
            "только для чтения, целых записей: 2 из 3"));

        // In edit mode, the buttons allow storing, adding and deleting at entry 2, yet each leaves
        // the file byte for byte unchanged.
        f.profileControl->SB4->setChecked(true);
        f.profileControl->SE2->setValue(2);
        for (QPushButton* b :
             {f.profileControl->BB1, f.profileControl->Button_Add, f.profileControl->Button_DEL}) {
            QVERIFY(b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(ReadAll(path), bytes);
        }
        f.profileControl->SE2->setValue(3);  // the free slot
        // Storing to the free slot also writes nothing, and this is reported in the log.
        QTest::mouseClick(f.profileControl->BB1, Qt::LeftButton);
        QCOMPARE(ReadAll(path), bytes);
        QVERIFY(f.connection->Memo1->toPlainText().contains("изменение не записано: " + path));

        // Save As writes only the two whole entries, 100 + 2 * 72 = 244 bytes, and leaves the cut
        // file as it was. The copy then accepts changes: storing at slot 3 appends a third entry.
        AnswerDialog(dir_ + "/fixed");
        QTest::mouseClick(f.profileControl->SB3, Qt::LeftButton);
        const QString fixed = dir_ + "/fixed.hex1";
        QCOMPARE(f.state.ProfilePath, fixed);
        QCOMPARE(ReadAll(fixed).size(), 100 + 2 * 72);
        QCOMPARE(Names(fixed), (std::vector<std::string>{"R1", "C2"}));
        QCOMPARE(ReadAll(path), bytes);
        f.profileControl->SE2->setValue(3);
        f.profileControl->CBox6->setEditText("new");
        QTest::mouseClick(f.profileControl->BB1, Qt::LeftButton);
        QCOMPARE(Names(fixed), (std::vector<std::string>{"R1", "C2", "new"}));
    }

    void entryLoadSendsNothingWhileEditing() {
        TForm1& f = *w_->form;
        Open(Write("a.hex1", ProfileBytes({"R1", "C2"})));
        w_->Connect();
        // With SB4 down, choosing entry 2 loads its settings (C2's Rate 2, where R1 has 1), but
        // the port must receive nothing.
        f.profileControl->SB4->setChecked(true);
        w_->port.Drain();
        emit f.profileControl->CBox6->activated(1);
        QCOMPARE(f.screen.Settings().Rate(), 2);
        QVERIFY(w_->port.Read(1).isEmpty());
    }

    void editingToggleSwitchesButtonsAndSendsOnRelease() {
        TForm1& f = *w_->form;
        w_->Connect();
        f.recording->SP1->setEnabled(true);
        w_->port.Drain();
        // Pressing SB4 enables the entry buttons and disables SP3 and SP1 without sending
        // anything. Releasing it reverses this and sends one 6-byte frame.
        QTest::mouseClick(f.profileControl->SB4, Qt::LeftButton);  // down
        QVERIFY(f.profileControl->SB4->isChecked());
        for (QPushButton* b :
             {f.profileControl->Button_Add, f.profileControl->Button_DEL, f.profileControl->BB1})
            QVERIFY(b->isEnabled());
        QVERIFY(!f.frontPanel->SP3->isEnabled());
        QVERIFY(!f.recording->SP1->isEnabled());
        QVERIFY(w_->port.Read(1).isEmpty());
        QTest::mouseClick(f.profileControl->SB4, Qt::LeftButton);  // up
        for (QPushButton* b :
             {f.profileControl->Button_Add, f.profileControl->Button_DEL, f.profileControl->BB1})
            QVERIFY(!b->isEnabled());
        QVERIFY(f.frontPanel->SP3->isEnabled());
        QVERIFY(f.recording->SP1->isEnabled());
        QCOMPARE(w_->port.Read(6).size(), 6);

        // Released while the hold button is down: SP1 stays disabled.
        QTest::mouseClick(f.profileControl->SB4, Qt::LeftButton);
        // setCheckable lets SP3 be put in the down state directly.
        f.frontPanel->SP3->setCheckable(true);
        f.frontPanel->SP3->setChecked(true);
        QTest::mouseClick(f.profileControl->SB4, Qt::LeftButton);
        QVERIFY(!f.recording->SP1->isEnabled());
    }

    void entryButtonsEditTheFile() {
        TForm1& f = *w_->form;
        const QString path = Write("a.hex1", ProfileBytes({"e1", "e2", "e3"}));
        Open(path);
        f.profileControl->SB4->setChecked(true);
        f.profileControl->CBox6->setEditText("new");

        // Adding at entry 2 inserts there and shifts e2 and e3 down, so the count becomes 4 and
        // the maximum 5.
        f.profileControl->SE2->setValue(2);
        QTest::mouseClick(f.profileControl->Button_Add, Qt::LeftButton);
        QCOMPARE(Names(path), (std::vector<std::string>{"e1", "new", "e2", "e3"}));
        QCOMPARE(f.state.ProfileCount, 4);
        QCOMPARE(f.profileControl->SE2->maximum(), 5);

        // Storing at 5, one past the last entry, appends; storing at 1 then overwrites that entry
        // in place.
        f.profileControl->SE2->setValue(5);
        f.profileControl->CBox6->setEditText("tail");
        QTest::mouseClick(f.profileControl->BB1, Qt::LeftButton);
        QCOMPARE(Names(path), (std::vector<std::string>{"e1", "new", "e2", "e3", "tail"}));
        QCOMPARE(f.state.ProfileCount, 5);

        f.profileControl->SE2->setValue(1);
        f.profileControl->CBox6->setEditText("first");
        QTest::mouseClick(f.profileControl->BB1, Qt::LeftButton);
        QCOMPARE(Names(path), (std::vector<std::string>{"first", "new", "e2", "e3", "tail"}));

        // Deleting entry 2 of 5 drops "new" and moves the rest up. The file stays 460 bytes, the
        // size of five entries.
        f.profileControl->SE2->setValue(2);
        QTest::mouseClick(f.profileControl->Button_DEL, Qt::LeftButton);
        QCOMPARE(Names(path), (std::vector<std::string>{"first", "e2", "e3", "tail"}));
        QCOMPARE(ReadAll(path).size(), 100 + 5 * 72);  // deleting keeps the length
        // The maximum stays 5 for four entries, following the count + 1 rule.
        QCOMPARE(f.profileControl->SE2->maximum(), 5);
    }

    // On a full disk a small profile used to become an empty file with no
    // word said; now each change that cannot be stored keeps the old file,
    // leaves the count alone and says why in the connection log.
    void fullDiskKeepsTheProfileAndSaysWhy_data() {
        // One row per way of failing a write; DiskFaultName gives each row its name.
        QTest::addColumn<TDiskFault>("fault");
        for (const TDiskFault fault : {TDiskFault::FullTmpfs, TDiskFault::FileSizeLimit})
            QTest::newRow(DiskFaultName(fault).c_str()) << fault;
    }
    void fullDiskKeepsTheProfileAndSaysWhy() {
        QFETCH(TDiskFault, fault);
        FailingDisk disk(fault);
        // Where FailingDisk cannot set up the fault, the test is skipped with its reason.
        if (!disk.Available()) QSKIP(disk.WhyNot().c_str());
        TForm1& f = *w_->form;
        // The profile lives on the failing disk and is written there before the fault starts.
        const QString path = QString::fromStdString(disk.Folder()) + "/ten.hex1";
        const QByteArray old =
            ProfileBytes({"e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10"});
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        }
        Open(path);
        f.profileControl->SB4->setChecked(true);
        f.profileControl->CBox6->setEditText("new");
        // The log is cleared after opening, so the three lines counted below come only from the
        // three failed changes.
        f.connection->Memo1->clear();

        // Break makes writes fail; Mend undoes this before the file is read back.
        disk.Break();
        f.profileControl->SE2->setValue(2);
        QTest::mouseClick(f.profileControl->Button_Add, Qt::LeftButton);
        QTest::mouseClick(f.profileControl->Button_DEL, Qt::LeftButton);
        f.profileControl->SE2->setValue(11);  // behind the last entry: the whole file too
        QTest::mouseClick(f.profileControl->BB1, Qt::LeftButton);
        disk.Mend();

        // The file keeps its old bytes and its count of 10, and each failed change adds one line
        // to the log.
        QCOMPARE(ReadAll(path), old);
        QCOMPARE(f.state.ProfileCount, 10);
        const QStringList lines = f.connection->Memo1->toPlainText().split('\n');
        QCOMPARE(lines.size(), 3);
        for (const QString& line : lines)
            QVERIFY2(line.startsWith("Профиль не записан: " + path + ": "), qPrintable(line));
    }

    void outOfRangeAndEmptyProfileChangeNothing() {
        TForm1& f = *w_->form;
        const QString path = Write("a.hex1", ProfileBytes({"e1"}));
        Open(path);
        f.profileControl->SB4->setChecked(true);
        const QByteArray before = ReadAll(path);
        f.profileControl->SE2->setValue(2);  // the free slot: nothing to delete there
        QTest::mouseClick(f.profileControl->Button_DEL, Qt::LeftButton);
        QCOMPARE(ReadAll(path), before);
        QVERIFY(f.connection->Memo1->toPlainText().contains("Нет записи с номером 2"));

        f.profileControl->SE2->setValue(1);
        // Deleting the only entry leaves a count of 0; a further delete on the empty profile only
        // logs.
        QTest::mouseClick(f.profileControl->Button_DEL, Qt::LeftButton);
        QCOMPARE(f.state.ProfileCount, 0);
        QTest::mouseClick(f.profileControl->Button_DEL, Qt::LeftButton);
        QCOMPARE(f.state.ProfileCount, 0);
        QVERIFY(f.connection->Memo1->toPlainText().contains("Профиль пуст"));
        // After the last delete, the header's count bytes read 0.
        QCOMPARE(ReadAll(path).left(4), QByteArray(4, '\0'));
    }

    // Choosing the multi mode fills one row per entry before any reading. Row 0 is the header, and
    // row 2 describes C2 from its parameter, tolerance, reference and unit as "C 1% 4,7нФ".
    void multiRecordingFillsTheChosenEntrysRow() {
        TForm1& f = *w_->form;
        Open(Write("a.hex1", ProfileBytes({"R1", "C2", "L3"})));
        f.recording->CBox10->setCurrentIndex(1);
        f.recording->CBox10Click();
        QCOMPARE(f.log->SG->Cells().Cell(0, 1), QString("Наименование"));
        QCOMPARE(f.log->SG->Cells().Cell(2, 1), QString("C2"));
        QCOMPARE(f.log->SG->Cells().Cell(2, 2), QString("C 1% 4,7нФ"));
        QCOMPARE(f.log->SG->Cells().Cell(2, 7), QString("1сек"));
        w_->Connect();
        f.profileControl->SE2->setValue(2);
        f.recording->SP1->setEnabled(true);
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        // After one reading with entry 2 chosen, the grid holds the header and three entry rows,
        // and only row 2 has a value in column 2.
        FeedRlcd(f, {.rs = 1500});
        QCOMPARE(f.log->SG->Cells().RowCount(), 4);
        QCOMPARE(f.log->SG->Cells().Cell(0, 2), QString("Основной"));
        QCOMPARE(f.log->SG->Cells().Cell(2, 1), QString("C2"));
        QVERIFY(!f.log->SG->Cells().Cell(2, 2).isEmpty());
        QVERIFY(f.log->SG->Cells().Cell(1, 2).isEmpty());
        QVERIFY(f.log->SG->Cells().Cell(3, 2).isEmpty());
    }

    // A damaged remembered profile makes LoadSettings fail and is named in the connection log.
    void startUpRefusesADamagedRememberedProfile() {
        TForm1& f = *w_->form;
        QByteArray bytes = ProfileBytes({"R1"});
        bytes[3] = char(0x80);  // negative count
        const QString path = Write("bad.hex1", bytes);
        f.settingsController->SaveLastProfilePath(path);
        QVERIFY(!f.settingsController->LoadSettings());
        QVERIFY(f.connection->Memo1->toPlainText().contains("Профиль повреждён: " + path));
    }

    void exportWritesTheLoggedRowsAndOpensTheWorkbook() {
        TForm1& f = *w_->form;
        QStringList opened;
        // The shown window's fixture is reset, and a new, unshown window is built on the same
        // folder, with openDocument collecting paths instead of opening them.
        w_->fixture.reset();
        // A window whose workbooks open into a list.
        TForm1Ports ports;
        ports.settingsFolder = dir_;
        ports.openDocument = [&opened](const QString& p) {
            opened << p;
            return true;
        };
        auto form = std::make_unique<TForm1>(std::move(ports));
        // The state is marked connected without a port. Three held frames fill rows 1 to 3, so the
        // next row is 4.
        form->state.MeterConnected = true;
        form->profileControl->SB4->setChecked(false);
        for (int i = 0; i < 3; ++i) FeedRlcd(*form, {.hold = true});
        QCOMPARE(form->log->LogPosition(), 4);
        form->recording->SP1->setChecked(true);
        // Exporting turns recording off and leaves the button enabled. It hands exactly one file
        // under dir_/exports to openDocument and names that file in the log.
        QTest::mouseClick(form->exportControl->Button4, Qt::LeftButton);
        QVERIFY(!form->recording->SP1->isChecked());
        QVERIFY(form->exportControl->Button4->isEnabled());
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened[0].startsWith(dir_ + "/exports/"));
        QVERIFY(form->connection->Memo1->toPlainText().contains(opened[0]));
        QCOMPARE(SheetSize(opened[0]), qMakePair(4, 11));  // the grid's ten and the bin
        Q_UNUSED(f);
    }

    void exportInMultiModeTakesEveryEntry() {
        TForm1& f = *w_->form;
        Open(Write("five.hex1", ProfileBytes({"a", "b", "c", "d", "e"})));
        f.recording->CBox10->setCurrentIndex(1);
        f.recording->CBox10Click();
        // In the multi mode, the export covers all five entry rows even with no readings; the log
        // position 6 is one past the header and five rows.
        const QString path = f.exportControl->ExportToExcel();
        QVERIFY(!path.isEmpty());
        QCOMPARE(f.log->LogPosition(), 6);
        // The profile view leaves its last column empty, header included; the
        // bin column comes after it.
        QCOMPARE(SheetSize(path), qMakePair(6, 11));
    }

    void failedExportKeepsTheLogPosition() {
        TForm1& f = *w_->form;
        w_->Connect();
        for (int i = 0; i < 2; ++i) FeedRlcd(f, {.hold = true});
        QFile blocker(dir_ + "/exports");  // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The export fails and returns an empty path. The log position stays 3, after the two
        // logged rows, so a later export can still take them.
        QVERIFY(f.exportControl->ExportToExcel().isEmpty());
        QCOMPARE(f.log->LogPosition(), 3);
        QVERIFY(f.exportControl->Button4->isEnabled());
        // The export error box has its own object name, ExportError.
        QVERIFY(TakeMessage(f, "ExportError").startsWith("Таблица не записана: "));
    }

  private:
    // Writes the bytes to a file in dir_ and returns its path. The QFile is closed when the
    // function returns, before the path is used.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_ + "/" + name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        return path;
    }
    // Opens a profile through the dialog and checks that it became the open profile. A failed
    // QCOMPARE returns only from Open; the failure is recorded and the caller carries on.
    void Open(const QString& path) {
        AnswerDialog(path);
        QTest::mouseClick(w_->form->profileControl->SB2, Qt::LeftButton);
        QCOMPARE(w_->form->state.ProfilePath, path);
    }

    // Owned by each test: created in init and destroyed in cleanup.
    std::unique_ptr<ShownForm> w_;
    QString dir_;
};

QTEST_MAIN(ProfilesTest)
#include "test_profiles.moc"
