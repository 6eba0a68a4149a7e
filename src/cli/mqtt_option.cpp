// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/mqtt_option.h"

#include "mqtt/credentials.h"

namespace cli {

// Declares the five MQTT value options and the readings flag on the caller's parser, so that
// ReadMqttArgs can query them after parsing.
void DeclareMqttArgs(TArgParser& parser) {
    for (const char* name :
         {"--mqtt", "--mqtt-ca", "--mqtt-user", "--mqtt-password-file", "--bench"})
        parser.Value({name});
    parser.Flag({"--mqtt-readings"});
}

// `out` is reset first, so a failure, or a run without --mqtt, leaves no settings behind. Without
// --mqtt, any other MQTT option is refused.
bool ReadMqttArgs(const TArgParser& parser, std::optional<TMqttArgs>& out, std::string& error) {
    out.reset();
    const auto url = parser.Get("--mqtt");
    if (!url) {
        for (const char* name :
             {"--mqtt-ca", "--mqtt-user", "--mqtt-password-file", "--bench", "--mqtt-readings"}) {
            if (parser.Has(name)) {
                error = std::string(name) + " needs --mqtt";
                return false;
            }
        }
        return true;
    }
    TMqttArgs a;
    const auto address = mqtt::ParseBrokerAddress(*url, error);
    if (!address) return false;
    a.settings.address = *address;
    // Without --bench the default bench name is used, and it is checked like a given name.
    a.settings.bench = parser.Get("--bench").value_or(mqtt::DefaultBench());
    if (!mqtt::BenchNameOk(a.settings.bench)) {
        error =
            "--bench must be a name without '/', '+', '#', quotes, backslashes or control "
            "characters";
        return false;
    }
    a.settings.caFile = parser.Get("--mqtt-ca");
    if (a.settings.caFile && !address->tls) {
        error = "--mqtt-ca needs an mqtts:// address";
        return false;
    }
    a.settings.user = parser.Get("--mqtt-user");
    // A password file needs a user. A user given without a file takes the password from the
    // environment instead.
    if (const auto file = parser.Get("--mqtt-password-file")) {
        if (!a.settings.user) {
            error = "--mqtt-password-file needs --mqtt-user";
            return false;
        }
        std::string password;
        if (!mqtt::ReadPasswordFile(*file, password)) {
            error = "--mqtt-password-file: cannot read " + *file;
            return false;
        }
        a.settings.password = password;
    } else if (a.settings.user) {
        a.settings.password = mqtt::PasswordFromEnvironment();
    }
    a.readings = parser.Has("--mqtt-readings");
    out = std::move(a);
    return true;
}

// A failed run keeps its own status. Otherwise the result is 0 only when nothing is queued and
// nothing dropped. A login refusal or a TLS failure gets its own status, and any other case gives
// kNotPublished.
int StatusWithPublishing(int runStatus, const mqtt::TPublisher::TCounts& counts) {
    if (runStatus != 0) return runStatus;
    if (counts.queued == 0 && counts.dropped == 0) return 0;
    if (counts.problem == mqtt::TProblem::LoginRefused) return kLoginRefused;
    if (counts.problem == mqtt::TProblem::TlsFailed) return kTlsFailed;
    return kNotPublished;
}

}  // namespace cli
