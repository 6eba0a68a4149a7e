// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what a script pays for each call of rlc-meter before its work: the
// wall time of `rlc-meter --version` and of `rlc-meter decode` of one frame,
// next to a bare Qt Core tool (bare_tool.cpp) answering --version; medians of
// several runs, runs of the two interleaved, and their ratios. No assertions.
//
//   bench_tool_start [runs]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// One run of the command with standard input from `input` (or /dev/null),
// its output dropped; the wall time in milliseconds, or a negative number when
// it failed.
double RunMs(std::vector<std::string> args, const char* input) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input ? input : "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 41;
    // One frame of the decode test: 100 Ω + j100 Ω at 1 kHz.
    char frameFile[] = "/tmp/bench_tool_start_XXXXXX";
    const int fd = mkstemp(frameFile);
    if (fd < 0) return 1;
    const std::string line = "0000C8420000C8426333210100000001CD0A\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
    close(fd);

    struct TCase {
        const char* name;
        std::vector<std::string> ours;
        const char* input;
    };
    const std::vector<TCase> cases{
        {"--version", {RLC_METER_PATH, "--version"}, nullptr},
        {"decode, one frame", {RLC_METER_PATH, "decode", "-"}, frameFile}};
    const std::vector<std::string> bare{BARE_TOOL_PATH, "--version"};
    // Warm the file cache first: a script calls the tool many times.
    RunMs(bare, nullptr);
    for (const TCase& c : cases) RunMs(c.ours, c.input);

    std::printf("%-20s %10s %10s %7s   (median of %d runs, milliseconds)\n", "rlc-meter", "ours",
                "bare tool", "ratio", runs);
    for (const TCase& c : cases) {
        std::vector<double> ours, base, ratios;
        for (int i = 0; i < runs; ++i) {
            const double a = RunMs(c.ours, c.input);
            const double b = RunMs(bare, nullptr);
            if (a < 0 || b <= 0) {
                std::fprintf(stderr, "bench_tool_start: a run of %s failed\n", c.name);
                unlink(frameFile);
                return 1;
            }
            ours.push_back(a);
            base.push_back(b);
            ratios.push_back(a / b);
        }
        std::printf("%-20s %10.2f %10.2f %7.2f   (pair by pair %.2f)\n", c.name, Median(ours),
                    Median(base), Median(ours) / Median(base), Median(ratios));
    }
    unlink(frameFile);
    return 0;
}
