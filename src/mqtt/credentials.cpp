// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/credentials.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "mqtt/broker_address.h"

namespace mqtt {

std::string DefaultBench() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0 && BenchNameOk(name)) return name;
    return "bench";
}

bool ReadPasswordFile(const std::string& path, std::string& password) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return !in.bad();
}

std::optional<std::string> PasswordFromEnvironment() {
    const char* env = std::getenv(kPasswordVariable);
    if (env == nullptr) return std::nullopt;
    return std::string(env);
}

}  // namespace mqtt
