// SPDX-License-Identifier: GPL-3.0-or-later
// The message text alone, apart from the client, so that it builds where
// libmosquitto does not.
#include "mqtt/publisher.h"

namespace mqtt {

std::string TPublisher::Payload(const std::string& benchJson, std::string_view jsonLine) {
    while (!jsonLine.empty() && (jsonLine.back() == '\n' || jsonLine.back() == '\r'))
        jsonLine.remove_suffix(1);
    std::string p;
    p.reserve(jsonLine.size() + benchJson.size() + 10);
    p += "{\"bench\":";
    p += benchJson;
    const std::string_view rest = jsonLine.substr(1);
    if (!rest.empty() && rest != "}") p += ',';
    p += rest;
    return p;
}

}  // namespace mqtt
