// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "platform/utf8_path.h"

namespace platform {
namespace {

// Set before any handler is installed, so a request that arrives later finds it; it is read from a
// signal or console handler.
void (*gOnStop)() = nullptr;

#ifdef _WIN32
// Returning TRUE marks these four events as handled; any other event returns FALSE and goes on to
// the next handler.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (gOnStop) gOnStop();
            return TRUE;
        default:
            return FALSE;
    }
}
#else
void OnSignal(int) {
    if (gOnStop) gOnStop();
}
#endif

}  // namespace

#ifdef _WIN32
void CatchStopRequests(void (*onStop)()) {
    gOnStop = onStop;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void IgnoreBrokenPipe() {}  // a write to a closed pipe fails there anyway

std::filesystem::path ProgramFolder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        // A truncated path fills the buffer, so n equal to the size means the name was cut, and
        // the buffer doubles from MAX_PATH until the name fits.
        if (n < name.size()) {
            name.resize(n);
            return std::filesystem::path(name).parent_path();
        }
        name.resize(name.size() * 2);
    }
}

std::string HostName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    // On success, size holds the characters written without the terminator, which is exactly what
    // the wstring takes.
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return {};
    return PathUtf8(std::filesystem::path(std::wstring(name, size)));
}

long ProcessId() {
    return static_cast<long>(_getpid());
}

const char* SystemCaFolder() {
    return nullptr;
}
#else
void CatchStopRequests(void (*onStop)()) {
    gOnStop = onStop;
    struct sigaction sa {};
    // sa_flags stays zero, so there is no SA_RESTART, and blocking calls interrupted by the signal
    // return with EINTR.
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void IgnoreBrokenPipe() {
    signal(SIGPIPE, SIG_IGN);
}

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    // When /proc/self/exe cannot be read, ec is set and an empty path comes back, whose parent is
    // also empty.
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}

std::string HostName() {
    char name[256] = {};
    // One byte less than the zeroed buffer is passed, so the name stays NUL-terminated even when
    // it is cut.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

long ProcessId() {
    return static_cast<long>(getpid());
}

const char* SystemCaFolder() {
    return "/etc/ssl/certs";
}
#endif

}  // namespace platform
