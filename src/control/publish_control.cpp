// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/publish_control.h"

#include <QAction>
#include <QKeySequence>
#include <QLocale>
#include <QPushButton>

#include "cli/row_json.h"
#include "control/action_notes.h"
#include "control/lang_client.h"
#include "control/publish_dialog.h"
#include "control/reference_editor.h"
#include "display/screen_state.h"
#include "files/whole_file.h"
#include "mqtt/credentials.h"
#include "window/widget_factory.h"

using namespace i18n::mqtttext;

PublishControl::PublishControl(const i18n::TLexicons& lexicons, ActionNotes& notes,
                               const display::TScreenState& screen,
                               const ReferenceEditor& reference, Inputs inputs,
                               QString settingsFile, QObject* parent)
    : QObject(parent),
      lexicons_(lexicons),
      notes_(notes),
      screen_(screen),
      reference_(reference),
      inputs_(std::move(inputs)),
      settingsFile_(std::move(settingsFile)) {
    // When the settings file cannot be read, settings_ keeps its default value, and Restart below
    // acts on that.
    if (const auto text = files::ReadSmallFile(settingsFile_))
        settings_ = settings::ReadPublishSettings(*text);
    Restart();
}

// BMqtt is set only here, and ApplyTexts and BMqttClick use it, so this must run before either of
// them.
QPushButton* PublishControl::BuildButton(QWidget* parent) {
    BMqtt = widgets::Button(parent, "BMqtt", "", 46, 28);
    TLangManClient::MarkNotTranslatable(BMqtt);  // its text is a lexicon item
    // The button takes no focus, as the window's buttons do: Ctrl+M reaches it.
    QWidget* window = parent->window();
    // The action is parented to the window, which owns it and keeps it alive as long as the window
    // lives.
    auto* shortcut = new QAction(window);
    shortcut->setObjectName("ActionPublishing");
    shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // With WindowShortcut, Ctrl+M fires wherever the focus is inside the window, not only on the
    // button.
    shortcut->setShortcutContext(Qt::WindowShortcut);
    window->addAction(shortcut);
    connect(shortcut, &QAction::triggered, this, [this] { BMqttClick(); });
    connect(BMqtt, &QPushButton::clicked, this, [this] { BMqttClick(); });
    ApplyTexts();
    return BMqtt;
}

// The publisher goes first: its threads may still be saying news.
PublishControl::~PublishControl() {
    StopPublishing();
}

// Rows still on their way get a moment while the broker is there; an absent
// broker is not waited for, so closing never hangs (the journal has them).
void PublishControl::StopPublishing() {
    if (!publisher_) return;
    // Stop gets at most two seconds, and only while connected.
    if (publisher_->Counts().connected) publisher_->Stop(std::chrono::seconds(2));
    publisher_.reset();
}

void PublishControl::ApplyTexts() {
    const auto& d = lexicons_.Dmqtt;
    BMqtt->setText(QString::fromStdString(d.GetItem(ButtonCaption)));
    // The shortcut is shown in the platform's native form, so the tooltip matches what the user
    // presses.
    BMqtt->setToolTip(QString::fromStdString(d.GetItem(ButtonTip)) + " (" +
                      QKeySequence(Qt::CTRL | Qt::Key_M).toString(QKeySequence::NativeText) + ")");
}

void PublishControl::BMqttClick() {
    // Only one dialog at a time; a second click while it is open does nothing.
    if (dialog_) return;
    dialog_ = new PublishDialog(BMqtt->window(), lexicons_, settings_);
    // The dialog deletes itself on close, and its destroyed signal clears dialog_, so the next
    // click builds a fresh dialog from the current settings.
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    // On accepted, dialog_ still points at the live dialog, so its settings can be read here.
    connect(dialog_, &QDialog::accepted, this, [this] { Apply(dialog_->Settings()); });
    connect(dialog_, &QObject::destroyed, this, [this] { dialog_ = nullptr; });
    // open() shows the dialog modal to the window and returns at once; the result arrives through
    // accepted.
    dialog_->open();
    dialog_->activateWindow();
}

void PublishControl::Apply(const settings::TPublishSettings& s) {
    // The settings are written first; if writing fails, the reason is told, but the new settings
    // still take effect for this session.
    if (const auto failure = files::SaveWholeFile(
            settingsFile_, QByteArray::fromStdString(settings::WritePublishSettings(s))))
        notes_.Say(QString::fromStdString(lexicons_.Dmqtt.GetItem(NotKept)) + *failure);
    // An OK with unchanged settings keeps the running publisher and its connection.
    const bool changed = s != settings_;
    settings_ = s;
    if (changed) Restart();
}

void PublishControl::Restart() {
    StopPublishing();
    // Clearing shown_ lets the new publisher's first news show, even when it matches the last one
    // shown.
    shown_.reset();
    if (!settings_.publish) return;
    const auto& d = lexicons_.Dmqtt;
    auto notStarted = [this, &d](const std::string& why) {
        notes_.Say(QString::fromStdString(d.GetItem(NotStarted) + why));
    };
    mqtt::TPublisherSettings p;
    std::string error;
    const auto address = mqtt::ParseBrokerAddress(settings_.url, error);
    // An unparsable URL is reported with the URL itself, and no publisher is made.
    if (!address) return notStarted(settings_.url);
    p.address = *address;
    p.bench = settings_.bench.empty() ? mqtt::DefaultBench() : settings_.bench;
    if (!settings_.caFile.empty()) p.caFile = settings_.caFile;
    // Credentials are sent only with a user name: the password comes from the password file when
    // one is set, otherwise from the environment.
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
            // The queued call runs ShowNews on this object's thread; the callback's text argument
            // is not used.
            QMetaObject::invokeMethod(
                this,
                [this, problem, generation] {
                    // News of a publisher since replaced is no news.
                    if (generation == generation_) ShowNews(problem);
                },
                Qt::QueuedConnection);
        });
    // If Start fails, the publisher is dropped, so later frames and rows publish nothing.
    if (!publisher_->Start(error)) {
        publisher_.reset();
        notStarted(error);
    }
}

void PublishControl::ShowNews(mqtt::TProblem problem) {
    // The same problem reported again is not said twice.
    if (!publisher_ || shown_ == problem) return;
    shown_ = problem;
    const auto& d = lexicons_.Dmqtt;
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
    // A working connection goes to the log, and the note of the last problem, if any, is
    // withdrawn.
    if (problem == mqtt::TProblem::None) {
        inputs_.logLine(line);
        notes_.Withdraw(problemLine_);
        problemLine_.clear();
        return;
    }
    notes_.Say(line);
    // The problem line is remembered so a later connection can withdraw exactly that note.
    problemLine_ = line;
}

// No deviation is published for a channel that is switched off.
std::optional<double> PublishControl::Deviation(bool primary) const {
    const ReferenceEditor& r = reference_;
    if (primary) return r.PrimaryOn() ? r.PrimaryDeviation() : std::nullopt;
    return r.SecondaryOn() ? r.SecondaryDeviation() : std::nullopt;
}

void PublishControl::FrameAccepted(std::span<const std::uint8_t> frame) {
    if (!publisher_) return;
    // The frame is copied because the span need not outlive this call; the copy goes into every
    // later reading and row.
    lastFrame_.assign(frame.begin(), frame.end());
}

void PublishControl::ReadingShown() {
    // Readings are published only when the settings ask for them; appended rows below go out
    // whenever a publisher runs.
    if (!publisher_ || !settings_.readings) return;
    const logcore::TJournalRow row = inputs_.shownReading();
    publisher_->Publish(
        mqtt::TTopic::Reading,
        cli::RowJson(row, cli::RowScreen(screen_), Deviation(true), Deviation(false), lastFrame_));
}

void PublishControl::RowAppended(const logcore::TJournalRow& row) {
    if (!publisher_) return;
    publisher_->Publish(
        mqtt::TTopic::Row,
        cli::RowJson(row, cli::RowScreen(screen_), Deviation(true), Deviation(false), lastFrame_));
}
