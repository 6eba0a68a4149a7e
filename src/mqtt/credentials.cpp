// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/credentials.h"

#include <cstdlib>
#include <fstream>

#include "mqtt/broker_address.h"
#include "platform/process.h"

namespace mqtt {

std::string DefaultBench() {
    // A host name that is empty or not usable as a bench name falls back to "bench".
    const std::string name = platform::HostName();
    if (!name.empty() && BenchNameOk(name)) return name;
    return "bench";
}

bool ReadPasswordFile(const std::string& path, std::string& password) {
    // Binary mode keeps a '\r' from CRLF files, which is then stripped by hand.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    // An empty file yields an empty password and true, because getline sets only failbit and
    // eofbit there, not badbit.
    return !in.bad();
}

std::optional<std::string> PasswordFromEnvironment() {
    const char* env = std::getenv(kPasswordVariable);
    // A variable that is set but empty gives an empty string, which is not the same as having no
    // variable at all.
    if (env == nullptr) return std::nullopt;
    return std::string(env);
}

}  // namespace mqtt
