// SPDX-License-Identifier: GPL-3.0-or-later
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "cli/arg_parser.h"
#include "cli/commands.h"
#include "platform/process.h"
#include "sim/meter.h"
#include "sim/pty.h"

namespace cli {
namespace {

// OnStop sets this flag, and RunOnPty reads it through options.stop. A volatile sig_atomic_t is
// the type a signal handler may write while the main loop reads it.
volatile std::sig_atomic_t gStop = 0;

// The attribute is needed because on Windows RunSimulate never reaches the code that uses this
// function.
[[maybe_unused]] void OnStop() {
    gStop = 1;
}

// The text is built at run time because it joins the help texts the sim library gives for parts
// and control lines.
std::string SimulateUsage() {
    return std::string(
               "usage: rlc-meter simulate [--model N] [--mode rlcd|rd|u] [--part PART]\n"
               "                          [--noise FRACTION] [--late-connf] [--run-together]\n"
               "                          [--link PATH]\n"
               "  Runs a simulated adapter and meter on a pseudo-terminal and prints its\n"
               "  path; open that path as the meter's serial port. Runs until Ctrl-C or\n"
               "  SIGTERM, also in the background with no input.\n"
               "  --model N         0 KS15 (default), 1 KS16, 2 KS17, 3 KS19\n"
               "  --mode M          display mode at start (u only for models 0 and 2)\n"
               "  --part PART       part in the clips (default R=1k):\n"
               "                    ") +
           sim::kPartSpecHelp +
           "\n"
           "  --noise F         relative spread of readings (default 0.002)\n"
           "  --late-connf      the adapter answers OK+CONNF 10 s after AT+CONNL\n"
           "  --run-together    replies arrive run together with data\n"
           "  --link PATH       a symbolic link that always leads to the current\n"
           "                    pseudo-terminal (printed instead of its path)\n"
           "  Lines on standard input: " +
           sim::kControlLineHelp + ".\n";
}

// This reports a bad control line on standard input. Like OnStop, it is unused on Windows.
[[maybe_unused]] void OnBadLine(const std::string& error) {
    std::fprintf(stderr, "rlc-meter simulate: %s\n", error.c_str());
}

// Fills `config`; on a bad value returns a message that names it.
std::string ReadArgs(const TArgParser& p, sim::TSimConfig& config, std::string& link) {
    // The value must be exactly one digit from 0 to 3, so "01" and "3.0" fail. The digit minus '0'
    // gives the model number.
    if (const auto v = p.Get("--model")) {
        if (v->size() != 1 || (*v)[0] < '0' || (*v)[0] > '3')
            return sim::BadOptionMessage("--model", *v, "0, 1, 2 or 3");
        config.model = static_cast<protocol::TMeterModel>((*v)[0] - '0');
    }
    if (const auto v = p.Get("--mode")) {
        const auto mode = sim::ParseMode(*v);
        if (!mode) return sim::BadOptionMessage("--mode", *v, sim::kModeSpecHelp);
        config.mode = *mode;
    }
    if (const auto v = p.Get("--part")) {
        const auto part = sim::ParsePart(*v);
        if (!part) return sim::BadOptionMessage("--part", *v, sim::kPartForms);
        config.part = *part;
    }
    if (const auto v = p.Get("--noise")) {
        char* end = nullptr;
        config.noise = std::strtod(v->c_str(), &end);
        // strtod must consume the whole value: "0.01" passes, while "1%" stops at '%' and fails.
        // The test !(noise >= 0) also rejects NaN, which fails every comparison.
        if (end == v->c_str() || *end != '\0' || !(config.noise >= 0) || config.noise > 0.5)
            return sim::BadOptionMessage("--noise", *v, "a fraction from 0 to 0.5");
    }
    if (const auto v = p.Get("--link")) {
        // An empty --link is refused. Without the option, `link` stays empty.
        if (v->empty()) return sim::BadOptionMessage("--link", *v, "a path for the link");
        link = *v;
    }
    if (p.Has("--late-connf")) config.connectFailsLate = true;
    if (p.Has("--run-together")) {
        // Replies run together also set connectDelayMs to 0, whatever the default was.
        config.repliesRunTogether = true;
        config.connectDelayMs = 0;
    }
    // This is checked after both --mode and --model are read, so the order of the options on the
    // command line does not matter.
    if (config.mode == protocol::TDisplayMode::U && !protocol::ModelInfo(config.model).uModeOffered)
        return "--mode u needs --model 0 or 2";
    return {};
}

}  // namespace

int RunSimulate(const std::vector<std::string>& args) {
    TArgParser parser("simulate", SimulateUsage());
    for (const char* name : {"--model", "--mode", "--part", "--noise", "--link"})
        parser.Value({name});
    parser.Flag({"--late-connf"});
    parser.Flag({"--run-together"});
    if (const std::optional<int> status = parser.Parse(args)) return *status;
    sim::TSimConfig config;
    std::string link;
    // ReadArgs returns an empty string on success and the message otherwise.
    if (const std::string error = ReadArgs(parser, config, link); !error.empty())
        return parser.Refuse(error);
#ifdef _WIN32
    // A port for other programs to open needs a pseudo-terminal; the demo
    // needs none (--demo).
    std::fprintf(stderr,
                 "rlc-meter simulate: not available on Windows, which has no pseudo-terminal; "
                 "try the demo meter: rlc-meter log --demo\n");
    return 1;
#else
    // An exception from opening the pseudo-terminal, building the meter or running them ends the
    // command with status 1 and prints its message.
    try {
        sim::TAdapterPort port(link);
        sim::TSimMeter meter(config);

        // Stop requests are routed to OnStop before the path is printed, so a caller that reacts
        // to the path can already stop the run.
        platform::CatchStopRequests(OnStop);

        std::printf("%s\n", port.Path().c_str());
        // The path is flushed at once so that a caller reading through a pipe gets it without
        // waiting for the buffer to fill.
        std::fflush(stdout);

        sim::TPtyRunOptions options;
        options.stop = &gStop;
        // Descriptor 0 is standard input, where the control lines are read.
        options.controlFd = 0;
        options.onBadLine = OnBadLine;
        return sim::RunOnPty(meter, port, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rlc-meter simulate: %s\n", e.what());
        return 1;
    }
#endif
}

}  // namespace cli
