// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "cli/arg_parser.h"
#include "mqtt/publisher.h"

// rlc-meter log's publishing options: --mqtt URL, --mqtt-ca FILE,
// --mqtt-user NAME, --mqtt-password-file FILE, --bench NAME, --mqtt-readings.
// The password comes from the file or the environment variable
// RLC_MQTT_PASSWORD, never from the command line.
namespace cli {

// Exit statuses of a run whose recording went well but whose publishing did not.
enum TPublishExit : int {
    kNotPublished = 8,  // the broker was away at the end, or the queue overflowed
    kLoginRefused = 9,  // the broker refused the user or password
    kTlsFailed = 10,    // the broker's certificate was not trusted, or TLS failed
};

void DeclareMqttArgs(TArgParser& parser);

struct TMqttArgs {
    mqtt::TPublisherSettings settings;
    bool readings = false;
};
// None without --mqtt; false with `error` for a bad address, a bench name
// that cannot be a topic, an option without --mqtt or an unreadable file.
bool ReadMqttArgs(const TArgParser& parser, std::optional<TMqttArgs>& out, std::string& error);

// The run's exit status once publishing has ended: the recording's own when
// it failed, else what publishing says.
int StatusWithPublishing(int runStatus, const mqtt::TPublisher::TCounts& counts);

}  // namespace cli
