// SPDX-License-Identifier: GPL-3.0-or-later
// mqtt.txt beside 1.dat: the window's publishing settings.

#include <string>

#include "fuzz_support.h"
#include "mqtt/broker_address.h"
#include "settings/publish_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const settings::TPublishSettings s = settings::ReadPublishSettings(fuzz::AsText(data, size));

    std::string error;
    if (!s.url.empty())
        fuzz::Check(mqtt::ParseBrokerAddress(s.url, error).has_value(), "a kept address is one");
    fuzz::Check(!s.publish || !s.url.empty(), "no publishing without an address");
    fuzz::Check(s.bench.empty() || mqtt::BenchNameOk(s.bench), "a kept bench name is one");

    // What was read is written so that it reads back the same.
    const std::string written = settings::WritePublishSettings(s);
    fuzz::Check(settings::ReadPublishSettings(written) == s, "settings read back");
    return 0;
}
