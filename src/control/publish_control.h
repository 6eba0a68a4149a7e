// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "i18n/lexicon.h"
#include "log/journal.h"
#include "mqtt/publisher.h"
#include "settings/publish_settings.h"

class ActionNotes;
class PublishDialog;
class QPushButton;
class QWidget;
class ReferenceEditor;
namespace display {
class TScreenState;
}

// The window's publishing to an MQTT broker: its settings file beside 1.dat,
// its dialog (button BMqtt), and every log row (and, when chosen, every
// accepted reading) as the JSON object `rlc-meter log --format jsonl` writes
// for it, with the bench name. Publish only queues: the network is the
// publisher's own threads. The broker's news is one line per new state, in
// the connection log and the note line, which stays in view while connected.
class PublishControl : public QObject {
    Q_OBJECT

  public:
    // What it needs of the log and the connection.
    struct Inputs {
        // The reading on the screen as the row the log would append now.
        std::function<logcore::TJournalRow()> shownReading;
        // A line in the connection log.
        std::function<void(const QString&)> logLine;
    };

    PublishControl(const i18n::TLexicons& lexicons, ActionNotes& notes,
                   const display::TScreenState& screen, const ReferenceEditor& reference,
                   Inputs inputs, QString settingsFile, QObject* parent);
    ~PublishControl() override;
    // The button and its shortcut, which belongs to the window `parent` is in.
    QPushButton* BuildButton(QWidget* parent);

    void BMqttClick();
    void ApplyTexts();
    // Takes settings as the dialog's OK does: kept in the file, publishing
    // started again with them.
    void Apply(const settings::TPublishSettings& s);
    const settings::TPublishSettings& Settings() const { return settings_; }

    // Every accepted frame, before its row (if any) is appended; then, once
    // the screen shows it, ReadingShown.
    void FrameAccepted(std::span<const std::uint8_t> frame);
    void ReadingShown();
    void RowAppended(const logcore::TJournalRow& row);

    // For tests and the benchmark: the running publisher, or none.
    mqtt::TPublisher* Publisher() const { return publisher_.get(); }
    PublishDialog* Dialog() const { return dialog_; }

  private:
    void Restart();
    void StopPublishing();
    void ShowNews(mqtt::TProblem problem);
    std::optional<double> Deviation(bool primary) const;

    const i18n::TLexicons& lexicons_;
    ActionNotes& notes_;
    const display::TScreenState& screen_;
    const ReferenceEditor& reference_;
    Inputs inputs_;
    QString settingsFile_;
    settings::TPublishSettings settings_;
    std::unique_ptr<mqtt::TPublisher> publisher_;
    std::string brokerName_;
    std::vector<std::uint8_t> lastFrame_;
    PublishDialog* dialog_ = nullptr;
    // The state last said, so a state is said once however many rows follow.
    std::optional<mqtt::TProblem> shown_;
    QString problemLine_;
    int generation_ = 0;

  public:
    QPushButton* BMqtt = nullptr;
};
