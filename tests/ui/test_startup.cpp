// SPDX-License-Identifier: GPL-3.0-or-later
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/instance_lock.h"
#include "app/main.h"
#include "app/settings_controller.h"
#include "connection/connection_manager.h"
#include "control/language_control.h"
#include "control/model_chooser.h"
#include "control/profile_control.h"
#include "settings/codepage.h"
#include "support/failing_disk.h"

namespace {

using testing_support::DiskFaultName;
using testing_support::FailingDisk;
using testing_support::TDiskFault;

// Little-endian 4-byte encoding via the unsigned cast, so negatives come out in two's complement:
// -4 gives FC FF FF FF.
QByteArray Int32(qint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

// A complete 206-byte 1.dat.
QByteArray SettingsBytes(const QByteArray& path1251, qint32 storedLength, qint32 language,
                         char autoConnect, char model) {
    // Layout: bytes 0–3 the stored path length, the path from byte 4 up to 200, bytes 200–203 the
    // language, byte 204 auto-connect, byte 205 the model; the length need not match the path,
    // which the broken-path rows use.
    QByteArray file(206, '\0');
    file.replace(0, 4, Int32(storedLength));
    file.replace(4, path1251.size(), path1251);
    file.replace(200, 4, Int32(language));
    file[204] = autoConnect;
    file[205] = model;
    return file;
}

}  // namespace

// What the window restores from 1.dat when it is created.
class StartupTest : public QObject {
    Q_OBJECT

  private:
    // With no bytes given, the folder is left without 1.dat, so the window's first-start path
    // runs; the language files come from the folder named by RLC_SOURCE_DIR.
    std::unique_ptr<TForm1> Start(const std::optional<QByteArray>& dat) {
        if (dat) {
            QFile f(dir_->path() + "/1.dat");
            if (!f.open(QIODevice::WriteOnly)) return nullptr;
            f.write(*dat);
        }
        TForm1Ports ports;
        ports.settingsFolder = dir_->path();
        ports.languageFolder = qEnvironmentVariable("RLC_SOURCE_DIR") + "/lang";
        return std::make_unique<TForm1>(std::move(ports));
    }
    // Gives an empty array when 1.dat is missing or cannot be opened, which the callers cannot
    // tell apart from an empty file.
    QByteArray StoredFile() {
        QFile f(dir_->path() + "/1.dat");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // With count 3 the file is 4 + 96 + 3 × 72 = 316 bytes, all zero after the count.
    QString WriteProfile(const QString& name, qint32 count) {
        const QString path = dir_->path() + "/" + name;
        QFile f(path);
        // Header and `count` empty entries.
        if (f.open(QIODevice::WriteOnly)) f.write(Int32(count) + QByteArray(96 + count * 72, '\0'));
        return path;
    }

  private slots:
    // A fresh temporary folder per test, deleted when cleanup() resets it.
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    void cleanup() { dir_.reset(); }

    // No 1.dat: the start creates it with zero bytes and every control keeps its created state.
    void missingFileIsCreatedEmptyAndTheWindowKeepsItsDefaults() {
        auto form = Start(std::nullopt);
        QVERIFY(QFile::exists(dir_->path() + "/1.dat"));
        QCOMPARE(StoredFile().size(), 0);
        QVERIFY(!form->connection->CheckBox_connect_auto->isChecked());
        QVERIFY(form->modelChooser->RB1->isChecked());
        QCOMPARE(form->language->LangCombo1->currentIndex(), 0);
        QVERIFY(!form->profileControl->SB3->isEnabled());
    }

    void storedChoicesAreRestored_data() {
        QTest::addColumn<int>("modelByte");
        QTest::addColumn<int>("expectedModel");
        QTest::addColumn<int>("checkedButton");  // -1: RB1 stays as created
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("expectedLanguage");
        QTest::newRow("КС17, English") << 2 << 2 << 2 << 1 << 1;
        // A negative stored language falls back to index 0.
        QTest::newRow("КС19, negative language") << 3 << 3 << 3 << -1 << 0;
        // Only four model buttons exist, so model 5 is taken into the state while RB1 stays
        // checked.
        QTest::newRow("model byte 5 sets the model only") << 5 << 5 << -1 << 2 << 0;
        // Byte 10 leaves the model at 0.
        QTest::newRow("model byte 10 is ignored") << 10 << 0 << -1 << 0 << 0;
    }
    void storedChoicesAreRestored() {
        QFETCH(int, modelByte);
        QFETCH(int, expectedModel);
        QFETCH(int, checkedButton);
        QFETCH(int, language);
        QFETCH(int, expectedLanguage);
        auto form = Start(SettingsBytes({}, 0, language, 0, char(modelByte)));
        QCOMPARE(int(form->screen.State().Model), expectedModel);
        QRadioButton* buttons[] = {form->modelChooser->RB1, form->modelChooser->RB2,
                                   form->modelChooser->RB3, form->modelChooser->RB4};
        if (checkedButton >= 0)
            QVERIFY(buttons[checkedButton]->isChecked());
        else
            QVERIFY(form->modelChooser->RB1->isChecked());
        QCOMPARE(form->language->LangCombo1->currentIndex(), expectedLanguage);
        QCOMPARE(form->language->Engine().CurrentIndex(), expectedLanguage);
        // The caption of SB1 follows the restored language: "Создать" only under language 0.
        QCOMPARE(form->profileControl->SB1->text() == "Создать", expectedLanguage == 0);
    }

    // The byte 7 checks the box, which disables B2, and the start writes the byte back as 1.
    void anyNonZeroAutoConnectByteChecksTheBoxAndIsStoredAsOne() {
        auto form = Start(SettingsBytes({}, 0, 0, 7, 0));
        QVERIFY(form->connection->CheckBox_connect_auto->isChecked());
        QVERIFY(!form->connection->B2->isEnabled());
        QCOMPARE(int(StoredFile().at(204)), 1);
    }

    void lastProfileIsReopened() {
        const QString path = WriteProfile("a.hex1", 3);
        const QByteArray path1251 =
            QByteArray::fromStdString(settings::Utf8ToCp1251(path.toStdString()));
        // The path is stored in code page 1251 with its exact length, the form this startup reads
        // back.
        auto form = Start(SettingsBytes(path1251, path1251.size(), 0, 0, 0));
        QCOMPARE(form->state.ProfilePath, path);
        // The name is the file name without its extension, after a leading space.
        QCOMPARE(form->state.ProfileName, QString(" a"));
        QCOMPARE(form->profileControl->JvP8->text(), QString("Профиль a"));
        QCOMPARE(form->state.ProfileCount, 3);
        // With three entries the spin box allows up to 4.
        QCOMPARE(form->profileControl->SE2->maximum(), 4);
        QVERIFY(form->profileControl->SB3->isEnabled());
    }

    void cyrillicProfilePathRoundTrips() {
        // Started with no file so that 1.dat exists before the path is stored into it.
        auto form = Start(std::nullopt);
        const QString path = WriteProfile("Резисторы.hex1", 1);
        form->settingsController->SaveLastProfilePath(path);
        QVERIFY(form->settingsController->LoadSettings());
        // The Cyrillic name survives the trip through 1251 bytes and back.
        QCOMPARE(form->state.ProfileName, QString(" Резисторы"));
    }

    void brokenStoredPaths_data() {
        QTest::addColumn<qint32>("storedLength");
        QTest::addColumn<QString>("target");  // "file", "gone" or "folder"
        // A length that runs past the path field or is negative must not be read as a path, and
        // neither must a path to a missing file or to a folder.
        QTest::newRow("length beyond the field") << 500 << "file";
        QTest::newRow("negative length") << -4 << "file";
        QTest::newRow("profile file gone") << 0 << "gone";
        QTest::newRow("path names a folder") << 0 << "folder";
    }
    void brokenStoredPaths() {
        QFETCH(qint32, storedLength);
        QFETCH(QString, target);
        QString path = dir_->path() + "/gone.hex1";
        if (target == "file") path = WriteProfile("b.hex1", 2);
        if (target == "folder") {
            path = dir_->path() + "/folder.hex1";
            QVERIFY(QDir().mkpath(path));
        }
        const QByteArray bytes = path.toLatin1();
        auto form =
            Start(SettingsBytes(bytes, storedLength ? storedLength : bytes.size(), 1, 1, 2));
        QVERIFY(form->state.ProfilePath.isEmpty());
        // No profile name after the caption, which follows the stored language.
        QCOMPARE(form->profileControl->JvP8->text(),
                 QString::fromStdString(form->lexicons.D1.GetItem(0)));
        QVERIFY(!form->profileControl->SB3->isEnabled());
        // The other fields are still read.
        QCOMPARE(form->language->LangCombo1->currentIndex(), 1);
        // Under language 1 the caption reads "Profile", with no name after it.
        QCOMPARE(form->profileControl->JvP8->text(), QString("Profile"));
        QVERIFY(form->connection->CheckBox_connect_auto->isChecked());
        QVERIFY(form->modelChooser->RB3->isChecked());
    }

    void writersPatchOnlyTheirField() {
        // "C:/x.hex1" is 9 bytes, matching the stored length, though no such file exists.
        auto form = Start(SettingsBytes("C:/x.hex1", 9, 1, 0, 3));
        const QByteArray before = StoredFile();
        form->modelChooser->RB2->click();
        const QByteArray after = StoredFile();
        QCOMPARE(after.size(), 206);
        QCOMPARE(int(after.at(205)), 1);
        // Only byte 205 changes, to model 1; the first 205 bytes and the size stay the same.
        QCOMPARE(after.left(205), before.left(205));
    }

    // A choice replaces the whole file at once instead of patching it in place,
    // so a crash mid-write leaves the old file or the new one. A second name for
    // the old file shows it: it keeps the old bytes.
    void choicesReplaceTheWholeFile() {
        const QByteArray old = SettingsBytes("C:/x.hex1", 9, 1, 0, 3);
        auto form = Start(old);
        const QString keep = dir_->path() + "/keep";
        // A hard link is a second name for the same file: written in place, keep would show the
        // new bytes, but replaced by a new file, it keeps the old ones.
        QCOMPARE(::link(QFile::encodeName(dir_->path() + "/1.dat").constData(),
                        QFile::encodeName(keep).constData()),
                 0);
        form->modelChooser->RB2->click();
        QByteArray expected = old;
        expected[205] = 1;
        QCOMPARE(StoredFile(), expected);
        QFile kept(keep);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), old);
    }

    // The empty file of the first start becomes the whole record at the first
    // choice; fields not chosen yet read as zero, as before.
    void firstChoiceWritesTheWholeRecord() {
        // The first start leaves an empty file, as in the first test.
        auto form = Start(std::nullopt);
        QCOMPARE(StoredFile().size(), 0);
        form->connection->CheckBox_connect_auto->click();
        QByteArray expected(206, '\0');
        expected[204] = 1;
        QCOMPARE(StoredFile(), expected);
    }

    void unreadableFileRestoresNothing() {
        // A folder in the file's place exists but cannot be read as a file.
        QVERIFY(QDir().mkpath(dir_->path() + "/1.dat"));
        auto form = Start(std::nullopt);
        form->modelChooser->RB3->click();
        form->connection->CheckBox_connect_auto->click();
        // Loading fails, but the choices made in the window stay: RB3 is model 2 and auto-connect
        // stays checked, which disables B2.
        QVERIFY(!form->settingsController->LoadSettings());
        QCOMPARE(int(form->screen.State().Model), 2);
        QVERIFY(form->modelChooser->RB3->isChecked());
        QVERIFY(form->connection->CheckBox_connect_auto->isChecked());
        QVERIFY(!form->connection->B2->isEnabled());
    }

    void shortFileGivesTheStartState() {
        // Two bytes are shorter than the 4-byte length field, so nothing is restored.
        auto form = Start(QByteArray("\x05\x00", 2));
        QVERIFY(form->state.ProfilePath.isEmpty());
        QVERIFY(form->modelChooser->RB1->isChecked());
        QVERIFY(!form->connection->CheckBox_connect_auto->isChecked());
        QCOMPARE(form->language->LangCombo1->currentIndex(), 0);
    }

    // A folder that cannot hold 1.dat (here a plain file is in its way): the
    // connection log says so once, however many choices then fail to be stored.
    void settingsThatCannotBeSavedAreReportedOnce() {
        // A plain file named blocker means blocker/ZAZ_Aduz can never be created as a folder.
        QFile blocker(dir_->path() + "/blocker");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TForm1Ports ports;
        ports.settingsFolder = dir_->path() + "/blocker/ZAZ_Aduz";
        TForm1 form(std::move(ports));
        form.modelChooser->RB2->click();
        form.connection->CheckBox_connect_auto->click();
        const QString line =
            "Настройки не сохраняются: " + dir_->path() + "/blocker/ZAZ_Aduz/1.dat";
        // Two choices fail to be stored, but the line appears once.
        QCOMPARE(form.connection->Memo1->toPlainText().count(line), 1);
    }

    // On a full disk the start used to turn 1.dat into an empty file: now
    // every choice that cannot be stored keeps it as it was, and the
    // connection log says so once, with the reason.
    void fullDiskKeepsTheSettingsAndSaysSoOnce_data() {
        QTest::addColumn<TDiskFault>("fault");
        // One row per fault kind, named by DiskFaultName.
        for (const TDiskFault fault : {TDiskFault::FullTmpfs, TDiskFault::FileSizeLimit})
            QTest::newRow(DiskFaultName(fault).c_str()) << fault;
    }
    void fullDiskKeepsTheSettingsAndSaysSoOnce() {
        QFETCH(TDiskFault, fault);
        FailingDisk disk(fault);
        // The test is skipped where the failing disk cannot be set up, giving its reason.
        if (!disk.Available()) QSKIP(disk.WhyNot().c_str());
        const QString folder = QString::fromStdString(disk.Folder());
        // KS16 remembered: restoring it stores the model again.
        const QByteArray old = SettingsBytes({}, 0, 0, 0, 1);
        {
            QFile f(folder + "/1.dat");
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        TForm1Ports ports;
        ports.settingsFolder = folder;
        ports.languageFolder = qEnvironmentVariable("RLC_SOURCE_DIR") + "/lang";
        // The disk breaks after the old file is in place and before the window starts, so the
        // start's own store fails as well.
        disk.Break();
        auto form = std::make_unique<TForm1>(std::move(ports));
        form->modelChooser->RB3->click();
        form->connection->CheckBox_connect_auto->click();
        // Mended before reading back, so the read itself does not fail.
        disk.Mend();

        QVERIFY(form->modelChooser->RB3->isChecked());
        QFile f(folder + "/1.dat");
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Every store failed, and the old bytes are untouched.
        QCOMPARE(f.readAll(), old);
        const QString log = form->connection->Memo1->toPlainText();
        QCOMPARE(log.count("Настройки не сохраняются: "), 1);
        // The path is followed by ": " and the reason.
        QVERIFY2(log.contains("Настройки не сохраняются: " + folder + "/1.dat: "), qPrintable(log));
    }

    // The lock lives beside 1.dat: a copy running from anywhere on the same
    // settings folder keeps a second one out, another folder is free, and the
    // lock of a copy that was killed is taken over.
    void oneWindowPerSettingsFolder() {
        const QString folder = dir_->path() + "/ZAZ_Aduz";
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        // The child takes the lock in its own process and tells the parent through the pipe, one
        // byte: '1' if it holds it, '0' if not.
        const pid_t other = ::fork();
        QVERIFY(other >= 0);
        if (other == 0) {  // another install's window: holds the lock until killed
            TInstanceLock held = TakeInstanceLock(folder);
            const char ok = held.lock ? '1' : '0';
            // _exit skips the atexit handlers and Qt teardown in the forked copy; on a failed
            // write the parent's read fails instead of waiting.
            if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        char ok = 0;
        QVERIFY(::read(ready[0], &ok, 1) == 1);
        ::close(ready[0]);
        ::close(ready[1]);
        QCOMPARE(ok, '1');
        QVERIFY(QFile::exists(InstanceLockPath(folder)));

        // The same folder, taken from this process, reports that another holds it.
        const TInstanceLock second = TakeInstanceLock(folder);
        QVERIFY(second.heldByAnother && !second.lock);
        const TInstanceLock elsewhere = TakeInstanceLock(dir_->path() + "/other");
        QVERIFY(elsewhere.lock && !elsewhere.heldByAnother);

        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
        const TInstanceLock after = TakeInstanceLock(folder);
        // Prints the lock's error text if the takeover fails.
        QVERIFY2(after.lock, qPrintable(after.error));
        QVERIFY(!after.heldByAnother);
    }

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
