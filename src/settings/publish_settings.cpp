// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/publish_settings.h"

#include "mqtt/broker_address.h"
#include "settings/key_value_lines.h"

namespace settings {
namespace {

// Accepts only "0" or "1". Anything else leaves `flag` unchanged and returns false, and the
// callers here ignore that result.
bool Flag(std::string_view value, bool& flag) {
    if (value != "0" && value != "1") return false;
    flag = value == "1";
    return true;
}

}  // namespace

TPublishSettings ReadPublishSettings(std::string_view text) {
    TPublishSettings s;
    ReadKeyValueLines(text, [&s](std::string_view key, std::string_view v) {
        const std::string value(v);
        std::string error;
        if (key == "publish") {
            Flag(value, s.publish);
        } else if (key == "url") {
            // The url is kept only if ParseBrokerAddress accepts it. Its error text is discarded,
            // and a rejected url leaves the value from any earlier line, or empty.
            if (mqtt::ParseBrokerAddress(value, error)) s.url = value;
        } else if (key == "bench") {
            // An empty bench is always accepted; a non-empty one must pass BenchNameOk.
            if (value.empty() || mqtt::BenchNameOk(value)) s.bench = value;
        } else if (key == "ca_file") {
            s.caFile = value;
        } else if (key == "user") {
            s.user = value;
        } else if (key == "password_file") {
            s.passwordFile = value;
        } else if (key == "readings") {
            Flag(value, s.readings);
        }
    });
    // Checked after every line has been read, so key order does not matter: publish=1 without a
    // usable url reads as off.
    if (s.url.empty()) s.publish = false;
    return s;
}

std::string WritePublishSettings(const TPublishSettings& s) {
    std::string out;
    auto line = [&out](std::string_view key, std::string_view value) {
        AppendKeyValueLine(out, key, value);
    };
    // Every key is written in this fixed order, including empty values and both flags.
    line("publish", s.publish ? "1" : "0");
    line("url", s.url);
    line("bench", s.bench);
    line("ca_file", s.caFile);
    line("user", s.user);
    line("password_file", s.passwordFile);
    line("readings", s.readings ? "1" : "0");
    return out;
}

}  // namespace settings
