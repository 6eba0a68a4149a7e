// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// The bench name and password as the command line and the window both find
// them. The password is never given in an address, an argument or a settings
// file: it is the first line of a file of its own, or the environment's.
namespace mqtt {

inline constexpr const char* kPasswordVariable = "RLC_MQTT_PASSWORD";

// The host's name, as benches are most often told apart; "bench" when it
// cannot be a topic level.
std::string DefaultBench();

// The first line of the file, without its end; false when it cannot be read.
bool ReadPasswordFile(const std::string& path, std::string& password);

// RLC_MQTT_PASSWORD, when set.
std::optional<std::string> PasswordFromEnvironment();

}  // namespace mqtt
