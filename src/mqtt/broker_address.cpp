// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/broker_address.h"

#include "log/utf8.h"

#include <algorithm>
#include <charconv>

namespace mqtt {

bool TopicLevelOk(const std::string& level) {
    // The terminator is passed explicitly through the length of 4, because a plain "/+#\0" literal
    // would end at the NUL.
    return !level.empty() && level.find_first_of(std::string("/+#\0", 4)) == std::string::npos &&
           logcore::IsValidUtf8(level);
}

bool BenchNameOk(const std::string& name) {
    // Control characters, DEL, the double quote and the backslash are refused, since the name is
    // put into JSON unescaped.
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') return false;
    return TopicLevelOk(name);
}

std::optional<TBrokerAddress> ParseBrokerAddress(const std::string& url, std::string& error) {
    constexpr const char* kForm = "give mqtt://HOST[:PORT]/PREFIX or mqtts://HOST[:PORT]/PREFIX";
    TBrokerAddress a;
    std::string rest;
    if (url.starts_with("mqtt://")) {
        rest = url.substr(7);
    } else if (url.starts_with("mqtts://")) {
        a.tls = true;
        // mqtts defaults to port 8883; plain mqtt keeps the struct's default of 1883.
        a.port = 8883;
        rest = url.substr(8);
    } else {
        error = std::string("--mqtt: ") + kForm;
        return std::nullopt;
    }
    const std::size_t slash = rest.find('/');
    // The authority runs up to the first slash, or is the whole rest when there is no slash.
    const std::string authority = rest.substr(0, slash);
    if (authority.find('@') != std::string::npos) {
        error =
            "--mqtt: no user or password in the address; give --mqtt-user, and the password in "
            "--mqtt-password-file or RLC_MQTT_PASSWORD";
        return std::nullopt;
    }
    std::string portText;
    if (authority.starts_with('[')) {  // [IPv6]:PORT
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) {
            error = std::string("--mqtt: ") + kForm;
            return std::nullopt;
        }
        // The brackets are dropped from the stored host; BrokerName puts them back.
        a.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            error = std::string("--mqtt: ") + kForm;
            return std::nullopt;
        }
        if (!after.empty()) portText = after.substr(1);
        // A bare ":" is kept as the port text so that an empty port fails the number check below
        // rather than silently taking the default port.
        if (after == ":") portText = ":";
    } else {
        const std::size_t colon = authority.find(':');
        a.host = authority.substr(0, colon);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
        if (colon != std::string::npos && portText.empty()) portText = ":";
    }
    if (a.host.empty()) {
        error = std::string("--mqtt: no host; ") + kForm;
        return std::nullopt;
    }
    if (!portText.empty()) {
        int port = 0;
        const auto [end, ec] =
            std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The whole text must be digits; from_chars takes no sign or spaces, so "80x" or "+80" is
        // refused, as are 0 and values above 65535.
        if (ec != std::errc{} || end != portText.data() + portText.size() || port < 1 ||
            port > 65535) {
            error = "--mqtt: the port must be a number from 1 to 65535";
            return std::nullopt;
        }
        a.port = port;
    }
    a.prefix = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    while (a.prefix.ends_with('/')) a.prefix.pop_back();
    bool levelsOk = !a.prefix.empty();
    // The loop walks each level between slashes; "a//b" yields an empty level and fails. A prefix
    // left empty fails before the loop starts.
    for (std::size_t from = 0; levelsOk && from <= a.prefix.size();) {
        const std::size_t to = std::min(a.prefix.find('/', from), a.prefix.size());
        levelsOk = TopicLevelOk(a.prefix.substr(from, to - from));
        from = to + 1;
    }
    if (!levelsOk) {
        error =
            "--mqtt: the topic prefix after the host must be given, without '+', '#' or empty "
            "levels, e.g. mqtt://broker/lab1";
        return std::nullopt;
    }
    return a;
}

std::string BrokerName(const TBrokerAddress& address) {
    // A host containing ':' can only have come from brackets, so it is wrapped again in them.
    const bool v6 = address.host.find(':') != std::string::npos;
    return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

}  // namespace mqtt
