// SPDX-License-Identifier: GPL-3.0-or-later
// The address of an MQTT broker, as --mqtt or mqtt.txt gives it.

#include <string>

#include "fuzz_support.h"
#include "mqtt/broker_address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(fuzz::AsText(data, size));
    std::string error;
    const std::optional<mqtt::TBrokerAddress> a = mqtt::ParseBrokerAddress(url, error);

    // A bench name is a topic level too.
    if (mqtt::BenchNameOk(url)) fuzz::Check(mqtt::TopicLevelOk(url), "a bench name is a level");
    if (!a) {
        fuzz::Check(!error.empty(), "a refused address says why");
        return 0;
    }
    fuzz::Check(error.empty(), "an accepted address says nothing");
    fuzz::Check(a->tls == url.starts_with("mqtts://"), "TLS only with mqtts://");
    fuzz::Check(!a->host.empty() && a->host.find_first_of("/@") == std::string::npos,
                "a host without user or path");
    fuzz::Check(a->port >= 1 && a->port <= 65535, "a port in range");
    fuzz::Check(!a->prefix.empty() && !a->prefix.ends_with('/'), "a prefix");
    std::size_t from = 0;
    while (true) {
        const std::size_t to = a->prefix.find('/', from);
        fuzz::Check(mqtt::TopicLevelOk(a->prefix.substr(from, to - from)), "every level is one");
        if (to == std::string::npos) break;
        from = to + 1;
    }

    // The broker as messages name it, with the prefix, is the same address.
    if (a->host.find_first_of("[]") == std::string::npos) {
        const std::string named =
            (a->tls ? "mqtts://" : "mqtt://") + mqtt::BrokerName(*a) + "/" + a->prefix;
        const auto again = mqtt::ParseBrokerAddress(named, error);
        fuzz::Check(again && again->tls == a->tls && again->host == a->host &&
                        again->port == a->port && again->prefix == a->prefix,
                    "the named broker reads back");
    }
    return 0;
}
