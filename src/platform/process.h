// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

// What the tool asks of the system about its own process, one small function
// each, with the same meaning on every system.
namespace platform {

// `onStop` runs when the user asks the program to end (Ctrl-C, SIGTERM, the
// console closing). It must only set a flag.
void CatchStopRequests(void (*onStop)());
// A write to a closed pipe fails instead of ending the process.
void IgnoreBrokenPipe();

// The folder of the running program, empty when it cannot be told.
std::filesystem::path ProgramFolder();
// This computer's name, UTF-8; empty when it cannot be told.
std::string HostName();
long ProcessId();
// The folder of trusted certificate authorities, or nullptr where the system
// keeps them in a store of its own.
const char* SystemCaFolder();

}  // namespace platform
