// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_io.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32
// _O_NOINHERIT and O_CLOEXEC keep the descriptor out of child processes, _O_BINARY stops line ends
// being rewritten, and append mode puts every write at the end.
int OpenForAppend(const std::filesystem::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}
long long ReadSome(int fd, char* to, std::size_t room) {
    // The Windows calls take an unsigned count, so a request above 1 GiB is cut to 1 GiB; callers
    // get a short count and must loop.
    return _read(fd, to, static_cast<unsigned>(room > 1u << 30 ? 1u << 30 : room));
}
long long WriteSome(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(size > 1u << 30 ? 1u << 30 : size));
}
long long SeekToEnd(int fd) {
    return _lseeki64(fd, 0, SEEK_END);
}
int SyncData(int fd) {
    return _commit(fd);
}
int CutFile(int fd, long long size) {
    // _chsize_s returns its error instead of setting errno, so the error is copied into errno to
    // keep the header's failure rule.
    const errno_t e = _chsize_s(fd, size);
    if (e == 0) return 0;
    errno = e;
    return -1;
}
void CloseFile(int fd) {
    _close(fd);
}
int StandardOutput() {
    return _fileno(stdout);
}
int StandardError() {
    return _fileno(stderr);
}
bool IsTerminal(int fd) {
    return _isatty(fd) != 0;
}
#else
int OpenForAppend(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}
long long ReadSome(int fd, char* to, std::size_t room) {
    return ::read(fd, to, room);
}
long long WriteSome(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}
long long SeekToEnd(int fd) {
    return ::lseek(fd, 0, SEEK_END);
}
int SyncData(int fd) {
#if defined(__APPLE__)
    // macOS has no fdatasync, so the full fsync is used there.
    return ::fsync(fd);
#else
    return ::fdatasync(fd);
#endif
}
int CutFile(int fd, long long size) {
    return ::ftruncate(fd, static_cast<off_t>(size));
}
void CloseFile(int fd) {
    ::close(fd);
}
int StandardOutput() {
    return STDOUT_FILENO;
}
int StandardError() {
    return STDERR_FILENO;
}
bool IsTerminal(int fd) {
    return ::isatty(fd) != 0;
}
#endif

}  // namespace platform
