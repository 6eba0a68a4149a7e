// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// Where rows are published: mqtt://HOST[:PORT]/PREFIX or mqtts://... (TLS).
namespace mqtt {

struct TBrokerAddress {
    bool tls = false;
    std::string host;
    int port = 1883;     // 8883 with TLS
    std::string prefix;  // topics are PREFIX/BENCH/row, /reading, /status
};

// The address of `url`, or none with `error` saying what is wrong. A user or
// password inside the address is refused: a password on the command line is
// seen by every user of the machine.
std::optional<TBrokerAddress> ParseBrokerAddress(const std::string& url, std::string& error);

// A topic level, UTF-8: a prefix's part may hold no '/', '+' or '#'
// (the wildcards) and no NUL, and is not empty.
bool TopicLevelOk(const std::string& level);

// A bench name: a topic level that also goes into JSON as it is (no quote,
// backslash or control character).
bool BenchNameOk(const std::string& name);

// HOST:PORT, as messages name the broker ([HOST]:PORT for an IPv6 address).
std::string BrokerName(const TBrokerAddress& address);

}  // namespace mqtt
