// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include "app/main.h"
#include "connection/connection_manager.h"
#include "control/action_notes.h"
#include "control/log_table.h"
#include "control/publish_control.h"
#include "control/publish_dialog.h"
#include "settings/publish_settings.h"
#include "support/form_fixture.h"
#include "support/rlcd_frames.h"

namespace {

using namespace i18n::mqtttext;

QString FileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A local port nothing listens on.
quint16 ClosedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

}  // namespace

// The publishing dialog from the keyboard, the settings file it keeps, and the
// broker's news in the window: once per state, however many rows follow.
class PublishingTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        fixture_ = std::make_unique<FormFixture>();
        f_ = fixture_->form.get();
        f_->show();
        QVERIFY(QTest::qWaitForWindowExposed(f_));
        file_ = fixture_->settingsDir.filePath(settings::kPublishSettingsFileName);
    }
    void cleanup() { fixture_.reset(); }

    // Tab order and Escape are checked together, because the dialog that Escape closes has to
    // reopen exactly as it was before it was edited.
    void tabGoesTopToBottomAndEscChangesNothing() {
        PublishDialog& d = Open();
        QTRY_COMPARE(QApplication::focusWidget(), d.AddressBox());
        // The walk starts at the checkbox at the top. Eight Tab presses visit the eight widgets
        // below it, so with the start the list holds nine entries, ending at the cancel button.
        d.PublishBox()->setFocus();
        QList<QWidget*> order{d.PublishBox()};
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget();
        }
        // The cancel button has no accessor, so it is found by its object name, "PublishCancel".
        const QList<QWidget*> expected{
            d.PublishBox(),  d.AddressBox(), d.BenchBox(),
            d.CaFileBox(),   d.UserBox(),    d.PasswordFileBox(),
            d.ReadingsBox(), d.OkButton(),   d.findChild<QPushButton*>("PublishCancel")};
        QCOMPARE(order, expected);

        // The typed address is thrown away by Escape. After that the reopened dialog shows an
        // empty address, no settings file exists, and the held settings still equal a
        // default-built TPublishSettings.
        d.AddressBox()->setFocus();
        QTest::keyClicks(d.AddressBox(), "mqtt://broker/lab");
        QTest::keyClick(d.AddressBox(), Qt::Key_Escape);
        QTRY_VERIFY(!f_->publishing->Dialog());
        // Ctrl+M opens it again, as it was.
        auto* shortcut = f_->findChild<QAction*>("ActionPublishing");
        QVERIFY(shortcut);
        QCOMPARE(shortcut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
        shortcut->trigger();
        QVERIFY(f_->publishing->Dialog());
        QCOMPARE(f_->publishing->Dialog()->AddressBox()->text(), QString());
        f_->publishing->Dialog()->reject();
        QVERIFY(!QFile::exists(file_));
        QCOMPARE(f_->publishing->Settings(), settings::TPublishSettings{});
    }

    // A refused address keeps the dialog open with its line, and keeps the file.
    void enterRefusesABadAddressThenTakesAGoodOne() {
        // The http scheme is refused. Return does not close the dialog; it shows the BadAddress
        // text from the lexicon and writes no file.
        PublishDialog& d = Open();
        d.PublishBox()->setChecked(true);
        QTest::keyClicks(d.AddressBox(), "http://broker/lab");
        QTest::keyClick(d.AddressBox(), Qt::Key_Return);
        QVERIFY(d.isVisible());
        QVERIFY(d.Refusal()->isVisible());
        QCOMPARE(d.Refusal()->text(),
                 QString::fromStdString(f_->lexicons.Dmqtt.GetItem(BadAddress)));
        QVERIFY(!QFile::exists(file_));

        // The closed port makes the address valid while no broker answers it. Editing the address
        // is expected to hide the refusal line again.
        d.AddressBox()->clear();
        QTest::keyClicks(d.AddressBox(),
                         "mqtts://127.0.0.1:" + QString::number(ClosedPort()) + "/lab");
        QVERIFY(!d.Refusal()->isVisible());
        QTest::keyClicks(d.BenchBox(), "bench-7");
        QTest::keyClicks(d.UserBox(), "bench");
        QTest::keyClicks(d.PasswordFileBox(), "/nowhere/password");
        // Keypad Enter pressed in the bench field must accept just as Return would.
        QTest::keyClick(d.BenchBox(), Qt::Key_Enter);
        QTRY_VERIFY(!f_->publishing->Dialog());
        // The file written on acceptance is parsed back and must equal the settings the publishing
        // control now holds, so the file and memory agree.
        const settings::TPublishSettings kept =
            settings::ReadPublishSettings(FileText(file_).toStdString());
        QVERIFY(kept.publish);
        QCOMPARE(kept.bench, std::string("bench-7"));
        QCOMPARE(kept, f_->publishing->Settings());
        // The password file cannot be read: said, with its path only.
        QVERIFY(!f_->publishing->Publisher());
        QVERIFY(f_->notes->LNote->text().contains("/nowhere/password"));
    }

    // In each row one field breaks one rule while the others stay empty, so exactly one refusal is
    // expected. The refusal is kept as an int so the column uses a plain registered type.
    void settingsThatCannotBeUsedAreRefused_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("bench");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("passwordFile");
        QTest::addColumn<int>("refusal");
        QTest::newRow("no address") << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "" << int(NoAddress);
        QTest::newRow("no prefix") << "mqtt://broker"
                                   << ""
                                   << ""
                                   << ""
                                   << "" << int(BadAddress);
        QTest::newRow("password in address") << "mqtt://u:p@broker/lab"
                                             << ""
                                             << ""
                                             << ""
                                             << "" << int(BadAddress);
        QTest::newRow("wildcard bench") << "mqtt://broker/lab"
                                        << "a+b"
                                        << ""
                                        << ""
                                        << "" << int(BadBench);
        QTest::newRow("CA without TLS") << "mqtt://broker/lab"
                                        << ""
                                        << "/ca.pem"
                                        << ""
                                        << "" << int(CaWithoutTls);
        QTest::newRow("password file without user") << "mqtt://broker/lab"
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "/pw" << int(PasswordWithoutUser);
    }
    void settingsThatCannotBeUsedAreRefused() {
        QFETCH(QString, url);
        QFETCH(QString, bench);
        QFETCH(QString, ca);
        QFETCH(QString, user);
        QFETCH(QString, passwordFile);
        QFETCH(int, refusal);
        // Aggregate order: publish switched on, address, bench, CA file, user, password file, then
        // false for the last member.
        const settings::TPublishSettings s{true,
                                           url.toStdString(),
                                           bench.toStdString(),
                                           ca.toStdString(),
                                           user.toStdString(),
                                           passwordFile.toStdString(),
                                           false};
        // PublishSettingsRefusal gives an optional code. An engaged optional equal to the row's
        // code is required, so a missed check shows up as nullopt.
        QCOMPARE(PublishSettingsRefusal(s), std::optional<int>(refusal));
    }

    // Rows go on while the broker cannot be reached; it is said once, and
    // the rows wait in the queue.
    void anUnreachableBrokerIsSaidOnceAndRowsAreKept() {
        // Applied straight to the control without the dialog, so a publisher is created at once
        // for the unreachable address.
        settings::TPublishSettings s;
        s.publish = true;
        s.url = "mqtt://127.0.0.1:" + std::to_string(ClosedPort()) + "/lab";
        s.bench = "b1";
        f_->publishing->Apply(s);
        QVERIFY(f_->publishing->Publisher());
        // Only the start of the note is fixed: the Unreachable text followed by the host. The port
        // number is left out.
        const QString line =
            QString::fromStdString(f_->lexicons.Dmqtt.GetItem(Unreachable) + "127.0.0.1:");
        // Five rows with short waits between them, so the publisher is already trying to connect
        // while rows arrive.
        for (int row = 0; row < 5; ++row) {
            FeedRlcd(*f_, {});
            f_->log->AppendLogRow();
            QTest::qWait(20);
        }
        // A refused connection may take a while to be reported, so up to ten seconds are allowed.
        QTRY_VERIFY_WITH_TIMEOUT(f_->notes->LNote->text().startsWith(line), 10000);
        for (int row = 0; row < 5; ++row) {
            FeedRlcd(*f_, {});
            f_->log->AppendLogRow();
        }
        QTest::qWait(1500);  // the publisher tries again meanwhile
        // The retries made during the wait must not repeat the message. The line appears exactly
        // once in the connection memo.
        QCOMPARE(f_->connection->Memo1->toPlainText().count(line), 1);
        // Ten rows appended from the first position leave the log at position 11, and all ten wait
        // in the publisher's queue.
        QCOMPARE(f_->log->LogPosition(), 11);
        const auto counts = f_->publishing->Publisher()->Counts();
        QCOMPARE(counts.queued, std::size_t{10});
        QVERIFY(counts.problem == mqtt::TProblem::Unreachable);
    }

  private:
    // Clicks the MQTT button and returns the dialog once it is active. The checks run inside a
    // lambda because QVERIFY returns from its enclosing function, which must return void, while
    // Open returns a reference.
    PublishDialog& Open() {
        QTest::mouseClick(f_->publishing->BMqtt, Qt::LeftButton);
        PublishDialog* d = f_->publishing->Dialog();
        [&] {
            QVERIFY(d);
            QVERIFY(QTest::qWaitForWindowActive(d));
        }();
        return *d;
    }

    // A fresh fixture per test, so each test starts with its own settings folder and no settings
    // file.
    std::unique_ptr<FormFixture> fixture_;
    // f_ points into fixture_'s form and is valid only until cleanup resets the fixture.
    TForm1* f_ = nullptr;
    // The path the dialog writes on acceptance. Several tests assert that it does not exist.
    QString file_;
};

QTEST_MAIN(PublishingTest)
#include "test_publishing.moc"
