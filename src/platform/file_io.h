// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>

// The file-descriptor calls the tool's line files use, one small function
// each, so that the callers read the same on every system. Failures return a
// negative number and leave the reason in errno.
namespace platform {

int OpenForAppend(const std::filesystem::path& path);
long long ReadSome(int fd, char* to, std::size_t room);
long long WriteSome(int fd, const char* data, std::size_t size);
long long SeekToEnd(int fd);
// The data written so far is on the disk.
int SyncData(int fd);
// The file ends after `size` bytes.
int CutFile(int fd, long long size);
void CloseFile(int fd);

int StandardOutput();
int StandardError();
bool IsTerminal(int fd);

}  // namespace platform
