// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <cstdio>

#include "cli/log_pipeline.h"
#include "control/action_notes.h"
#include "control/log_table.h"
#include "control/publish_control.h"
#include "control/recording_control.h"
#include "i18n/lexicon.h"
#include "settings/publish_settings.h"
#include "support/demo_session.h"

// The window over the simulated meter publishing to a real broker: a mosquitto
// of the test's own on a free local port, asking for a password. Every row
// arrives once, in order, equal to the line `rlc-meter log --format jsonl`
// makes of the same frames, with the bench added; a wrong password gives its
// one line in the window while rows still go into the log. Skipped where
// mosquitto is not installed (scripts/deps.sh installs it).
namespace {

constexpr const char* kPassword = "s3cret";

QString Tool(const char* name) {
    return QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin", "/usr/local/sbin"});
}

quint16 FreePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

struct TMessage {
    QString topic;
    QJsonObject payload;
};

// The ISO time of a published row, back as the local time it was made of.
logcore::TLocalTime TimeOf(const QString& iso) {
    logcore::TLocalTime t;
    char sign = '+';
    int hours = 0, minutes = 0;
    std::sscanf(iso.toLatin1().constData(), "%d-%d-%dT%d:%d:%d.%d%c%d:%d", &t.year, &t.month,
                &t.day, &t.hour, &t.minute, &t.second, &t.millisecond, &sign, &hours, &minutes);
    t.utcOffsetMinutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
    return t;
}

std::vector<std::uint8_t> Bytes(const QString& hex) {
    const QByteArray b = QByteArray::fromHex(hex.toLatin1());
    return {b.begin(), b.end()};
}

}  // namespace

class PublishWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // The rows' texts and the tool's lines are made with the same marks.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        for (const char* tool : {"mosquitto", "mosquitto_passwd", "mosquitto_sub", "mosquitto_pub"})
            if (Tool(tool).isEmpty()) QSKIP("mosquitto is not installed (scripts/deps.sh)");
        QVERIFY(work_.isValid());
        port_ = FreePort();
        QCOMPARE(QProcess::execute(Tool("mosquitto_passwd"),
                                   {"-b", "-c", work_.filePath("passwords"), "bench", kPassword}),
                 0);
        QFile conf(work_.filePath("mosquitto.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // Run as root, mosquitto would switch to its own user, who cannot read our files.
        conf.write(QString("per_listener_settings false\nuser %1\nallow_anonymous false\n"
                           "password_file %2\nlistener %3 127.0.0.1\n")
                       .arg(qEnvironmentVariable("USER", "root"), work_.filePath("passwords"))
                       .arg(port_)
                       .toUtf8());
        conf.close();
        broker_.start(Tool("mosquitto"), {"-c", conf.fileName()});
        QVERIFY(broker_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Listening(), 10000);
    }
    void cleanupTestCase() {
        subscriber_.terminate();
        subscriber_.waitForFinished(5000);
        broker_.terminate();
        broker_.waitForFinished(5000);
    }

    void everyRowOnceInOrderAsTheToolWritesIt() {
        Subscribe();
        auto session = Session("w1", kPassword, true);
        TForm1& f = *session->form;
        QVERIFY(session->ConnectByClick());
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.log->LogPosition() > 6, 20000);
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        const int rows = f.log->LogPosition() - 1;
        QTRY_COMPARE_WITH_TIMEOUT(Messages("lab/w1/row").size(), qsizetype(rows), 10000);
        QTest::qWait(300);  // nothing more comes
        QCOMPARE(Messages("lab/w1/row").size(), qsizetype(rows));
        QVERIFY(f.connection->Memo1->toPlainText().contains(
            QString::fromStdString(f.lexicons.Dmqtt.GetItem(i18n::mqtttext::Connected))));

        // The same frames through the tool's own pipeline: the readings carry
        // every frame the window took, and a row follows the reading of its frame.
        i18n::TLexicons lexicons;
        cli::TLogPipelineConfig config;
        config.format = cli::TLogFormat::Jsonl;
        config.separators = {".", ","};
        cli::TLogPipeline pipeline(config, lexicons);
        const QList<TMessage> all = Messages("lab/w1/");
        int position = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].topic != "lab/w1/reading") continue;
            const auto frame = Bytes(all[i].payload["frame"].toString());
            const bool row = i + 1 < all.size() && all[i + 1].topic == "lab/w1/row";
            const QJsonObject published = row ? all[i + 1].payload : QJsonObject();
            const auto fed = pipeline.Feed(frame, TimeOf(published["time"].toString()), row);
            QVERIFY(fed.accepted);
            if (!row) continue;
            ++position;
            QCOMPARE(published["position"].toInt(), position);
            QCOMPARE(published["bench"].toString(), QString("w1"));
            QVERIFY(fed.line);
            QJsonObject expected =
                QJsonDocument::fromJson(QByteArray::fromStdString(*fed.line)).object();
            expected.insert("bench", "w1");
            // The time cell is the window's clock; it is checked through "time".
            QJsonObject got = published;
            QJsonArray cells = got["cells"].toArray(), want = expected["cells"].toArray();
            cells[1] = want[1] = QString();
            got["cells"] = cells;
            expected["cells"] = want;
            QCOMPARE(QJsonDocument(got).toJson(QJsonDocument::Compact),
                     QJsonDocument(expected).toJson(QJsonDocument::Compact));
        }
        QCOMPARE(position, rows);
        // The key order is the tool's too, with the bench first.
        const QString raw = RawPayloads("lab/w1/row").value(0);
        QVERIFY2(raw.startsWith("{\"bench\":\"w1\",\"time\":"), qPrintable(raw));
    }

    void aWrongPasswordIsSaidOnceWhileRowsGoOn() {
        auto session = Session("w2", "wrong", false);
        TForm1& f = *session->form;
        QVERIFY(session->ConnectByClick());
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        const QString refused =
            QString::fromStdString(f.lexicons.Dmqtt.GetItem(i18n::mqtttext::LoginRefused));
        QTRY_VERIFY_WITH_TIMEOUT(f.notes->LNote->text().startsWith(refused), 10000);
        const int before = std::max(f.log->LogPosition(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.log->LogPosition() >= before + 3, 20000);
        QTest::mouseClick(f.recording->SP1, Qt::LeftButton);
        QCOMPARE(f.connection->Memo1->toPlainText().count(refused), 1);
        QVERIFY(!f.connection->Memo1->toPlainText().contains("wrong"));
        const auto counts = f.publishing->Publisher()->Counts();
        QVERIFY(counts.problem == mqtt::TProblem::LoginRefused);
        QCOMPARE(counts.acknowledged, 0L);
        QCOMPARE(counts.queued, std::size_t(f.log->LogPosition() - 1));
    }

  private:
    bool Listening() {
        QTcpSocket s;
        s.connectToHost("127.0.0.1", port_);
        return s.waitForConnected(200);
    }

    // The window with publishing on from its settings file, read at start.
    std::unique_ptr<DemoSession> Session(const QString& bench, const QString& password,
                                         bool readings) {
        auto session = std::make_unique<DemoSession>("R=1k", [&](const QString& folder) {
            QFile pw(folder + "/pw");
            if (pw.open(QIODevice::WriteOnly)) pw.write(password.toUtf8() + "\n");
            settings::TPublishSettings s;
            s.publish = true;
            s.url = "mqtt://127.0.0.1:" + std::to_string(port_) + "/lab";
            s.bench = bench.toStdString();
            s.user = "bench";
            s.passwordFile = (folder + "/pw").toStdString();
            s.readings = readings;
            QFile file(folder + "/" + settings::kPublishSettingsFileName);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray::fromStdString(settings::WritePublishSettings(s)));
        });
        if (!session->Show()) return nullptr;
        return session;
    }

    // mosquitto_sub on everything under lab/, subscribed once a probe of our own comes back.
    void Subscribe() {
        subscriber_.start(Tool("mosquitto_sub"),
                          {"-h", "127.0.0.1", "-p", QString::number(port_), "-u", "bench", "-P",
                           kPassword, "-q", "1", "-t", "lab/#", "-F", "%t %p"});
        QVERIFY(subscriber_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            (QProcess::execute(Tool("mosquitto_pub"),
                               {"-h", "127.0.0.1", "-p", QString::number(port_), "-u", "bench",
                                "-P", kPassword, "-q", "1", "-t", "lab/probe", "-m", "{}"}) == 0 &&
             !Messages("lab/probe").isEmpty()),
            10000);
    }

    // Payloads on topics starting with `topic`, in the order received.
    QStringList RawPayloads(const QString& topic) {
        received_ += subscriber_.readAllStandardOutput();
        QStringList out;
        for (const QByteArray& line : received_.split('\n')) {
            const QString text = QString::fromUtf8(line);
            const qsizetype space = text.indexOf(' ');
            if (space > 0 && text.left(space).startsWith(topic)) out << text.mid(space + 1);
        }
        return out;
    }
    QList<TMessage> Messages(const QString& topic) {
        received_ += subscriber_.readAllStandardOutput();
        QList<TMessage> out;
        for (const QByteArray& line : received_.split('\n')) {
            const qsizetype space = line.indexOf(' ');
            if (space <= 0 || !line.endsWith('}')) continue;
            const QString t = QString::fromUtf8(line.left(space));
            if (t.startsWith(topic))
                out.push_back({t, QJsonDocument::fromJson(line.mid(space + 1)).object()});
        }
        return out;
    }

    QTemporaryDir work_;
    quint16 port_ = 0;
    QProcess broker_;
    QProcess subscriber_;
    QByteArray received_;
};

QTEST_MAIN(PublishWindowTest)
#include "test_publish_window.moc"
