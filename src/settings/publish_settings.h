// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// mqtt.txt beside 1.dat: the window's publishing to an MQTT broker.
// "key=value" lines in UTF-8:
//
//   publish=1                    on (1) or off (0)
//   url=mqtts://host:8883/lab1   the broker and the topic prefix
//   bench=bench-3                the bench's name in topics (empty: the host's)
//   ca_file=/etc/lab/ca.pem      with mqtts://: the authority that signed the
//                                broker's certificate (empty: the system's)
//   user=bench                   the login (empty: none)
//   password_file=/home/u/.pw    where the password is; without it the
//                                environment's RLC_MQTT_PASSWORD
//   readings=0                   also every accepted reading
//
// The password itself is never kept here. Lines that are not such, unknown
// keys and values that cannot be used are skipped and keep their default: an
// address that is not one (and so publishing) stays off.
namespace settings {

inline constexpr const char* kPublishSettingsFileName = "mqtt.txt";

struct TPublishSettings {
    bool publish = false;
    std::string url;
    std::string bench;
    std::string caFile;
    std::string user;
    std::string passwordFile;
    bool readings = false;

    friend bool operator==(const TPublishSettings&, const TPublishSettings&) = default;
};

TPublishSettings ReadPublishSettings(std::string_view text);
std::string WritePublishSettings(const TPublishSettings& settings);

}  // namespace settings
