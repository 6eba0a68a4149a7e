// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/publish_control.h"

#include <QAction>
#include <QKeySequence>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cstdio>

#include "app/log_table.h"
#include "app/main.h"
#include "app/step_spin_box.h"
#include "cli/row_json.h"
#include "connection/connection_manager.h"
#include "control/action_notes.h"
#include "control/publish_dialog.h"
#include "control/recording_control.h"
#include "control/reference_editor.h"
#include "files/whole_file.h"
#include "log/log_row.h"
#include "mqtt/credentials.h"

using namespace i18n::mqtttext;

PublishControl::PublishControl(TForm1& form, QString settingsFile, QObject* parent)
    : QObject(parent), form_(form), settingsFile_(std::move(settingsFile)) {
    // The button takes no focus, as the window's buttons do: Ctrl+M reaches it.
    auto* shortcut = new QAction(&form_);
    shortcut->setObjectName("ActionPublishing");
    shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    shortcut->setShortcutContext(Qt::WindowShortcut);
    form_.addAction(shortcut);
    connect(shortcut, &QAction::triggered, this, [this] { BMqttClick(); });
    connect(form_.BMqtt, &QPushButton::clicked, this, [this] { BMqttClick(); });
    if (const auto text = files::ReadSmallFile(settingsFile_))
        settings_ = settings::ReadPublishSettings(*text);
    ApplyTexts();
    Restart();
}

// The publisher goes first: its threads may still be saying news.
PublishControl::~PublishControl() {
    StopPublishing();
}

// Rows still on their way get a moment while the broker is there; an absent
// broker is not waited for, so closing never hangs (the journal has them).
void PublishControl::StopPublishing() {
    if (!publisher_) return;
    if (publisher_->Counts().connected) publisher_->Stop(std::chrono::seconds(2));
    publisher_.reset();
}

void PublishControl::ApplyTexts() {
    const auto& d = form_.lexicons.Dmqtt;
    form_.BMqtt->setText(QString::fromStdString(d.GetItem(ButtonCaption)));
    form_.BMqtt->setToolTip(QString::fromStdString(d.GetItem(ButtonTip)) + " (" +
                            QKeySequence(Qt::CTRL | Qt::Key_M).toString(QKeySequence::NativeText) +
                            ")");
}

void PublishControl::BMqttClick() {
    if (dialog_) return;
    dialog_ = new PublishDialog(&form_, form_.lexicons, settings_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &QDialog::accepted, this, [this] { Apply(dialog_->Settings()); });
    connect(dialog_, &QObject::destroyed, this, [this] { dialog_ = nullptr; });
    dialog_->open();
    dialog_->activateWindow();
}

void PublishControl::Apply(const settings::TPublishSettings& s) {
    if (const auto failure = files::SaveWholeFile(
            settingsFile_, QByteArray::fromStdString(settings::WritePublishSettings(s))))
        form_.notes->Say(QString::fromStdString(form_.lexicons.Dmqtt.GetItem(NotKept)) + *failure);
    const bool changed = s != settings_;
    settings_ = s;
    if (changed) Restart();
}

void PublishControl::Restart() {
    StopPublishing();
    shown_.reset();
    if (!settings_.publish) return;
    const auto& d = form_.lexicons.Dmqtt;
    auto notStarted = [this, &d](const std::string& why) {
        form_.notes->Say(QString::fromStdString(d.GetItem(NotStarted) + why));
    };
    mqtt::TPublisherSettings p;
    std::string error;
    const auto address = mqtt::ParseBrokerAddress(settings_.url, error);
    if (!address) return notStarted(settings_.url);
    p.address = *address;
    p.bench = settings_.bench.empty() ? mqtt::DefaultBench() : settings_.bench;
    if (!settings_.caFile.empty()) p.caFile = settings_.caFile;
    if (!settings_.user.empty()) {
        p.user = settings_.user;
        if (!settings_.passwordFile.empty()) {
            std::string password;
            if (!mqtt::ReadPasswordFile(settings_.passwordFile, password))
                return notStarted(settings_.passwordFile);
            p.password = std::move(password);
        } else {
            p.password = mqtt::PasswordFromEnvironment();
        }
    }
    brokerName_ = mqtt::BrokerName(p.address);
    // News comes from the publisher's threads; it is shown on the window's.
    // Its text is the command line's: the window says it in its own language.
    const int generation = ++generation_;
    publisher_ = std::make_unique<mqtt::TPublisher>(
        std::move(p), [this, generation](mqtt::TProblem problem, const std::string&) {
            QMetaObject::invokeMethod(
                this,
                [this, problem, generation] {
                    // News of a publisher since replaced is no news.
                    if (generation == generation_) ShowNews(problem);
                },
                Qt::QueuedConnection);
        });
    if (!publisher_->Start(error)) {
        publisher_.reset();
        notStarted(error);
    }
}

void PublishControl::ShowNews(mqtt::TProblem problem) {
    if (!publisher_ || shown_ == problem) return;
    shown_ = problem;
    const auto& d = form_.lexicons.Dmqtt;
    int item = Connected;
    switch (problem) {
        case mqtt::TProblem::None:
            break;
        case mqtt::TProblem::Unreachable:
            item = Unreachable;
            break;
        case mqtt::TProblem::LoginRefused:
            item = LoginRefused;
            break;
        case mqtt::TProblem::TlsFailed:
            item = TlsFailed;
            break;
    }
    const QString line = QString::fromStdString(d.GetItem(item) + brokerName_);
    if (problem == mqtt::TProblem::None) {
        form_.connection->Log(line);
        form_.notes->Withdraw(problemLine_);
        problemLine_.clear();
        return;
    }
    form_.notes->Say(line);
    problemLine_ = line;
}

std::optional<double> PublishControl::Deviation(bool primary) const {
    const ReferenceEditor& r = *form_.reference;
    if (primary) return r.PrimaryOn() ? r.PrimaryDeviation() : std::nullopt;
    return r.SecondaryOn() ? r.SecondaryDeviation() : std::nullopt;
}

void PublishControl::FrameAccepted(std::span<const std::uint8_t> frame) {
    if (!publisher_) return;
    lastFrame_.assign(frame.begin(), frame.end());
}

void PublishControl::ReadingShown() {
    if (!publisher_ || !settings_.readings) return;
    // Numbered as the next row would be.
    const bool multi = form_.recording->Mode() == RecordingControl::Multi;
    const int position = multi ? form_.SE2->value() : form_.SE1->value();
    const logcore::TLocalTime now = logcore::LocalTimeNow();
    const logcore::TLogMode mode = multi ? logcore::TLogMode::Multi : logcore::TLogMode::Single;
    const logcore::TLogRowCells built =
        logcore::BuildLogRowCells(form_.log->ShownRow(position, mode, now), form_.lexicons);
    std::array<std::string, logcore::kLogColumns> cells;
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = built.cells[i].value_or("");
    logcore::TJournalRow row = logcore::MakeJournalRow(
        now, mode, position, "", std::move(cells), form_.screen.State(), form_.screen.Settings());
    publisher_->Publish(mqtt::TTopic::Reading,
                        cli::RowJson(row, cli::RowScreen(form_.screen), Deviation(true),
                                     Deviation(false), lastFrame_));
}

void PublishControl::RowAppended(const logcore::TJournalRow& row) {
    if (!publisher_) return;
    publisher_->Publish(mqtt::TTopic::Row,
                        cli::RowJson(row, cli::RowScreen(form_.screen), Deviation(true),
                                     Deviation(false), lastFrame_));
}
