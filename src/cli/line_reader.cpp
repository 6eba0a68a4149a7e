// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_io.h"

namespace cli {
namespace {
// The room for reading kept past the longest line.
constexpr std::size_t kBlock = std::size_t{1} << 16;
}

// `maxLine_` is at least 1, and the buffer holds one whole line plus one block of reading.
TLineReader::TLineReader(int fd, std::size_t maxLine)
    : fd_(fd), maxLine_(std::max<std::size_t>(maxLine, 1)), buffer_(maxLine_ + kBlock) {}

// Reads are retried on EINTR. The first error is kept in `error_`, and from then on every call
// returns 0, exactly as at end of input.
std::size_t TLineReader::ReadSome(char* to, std::size_t room) {
    if (!error_.empty()) return 0;
    for (;;) {
        const long long n = platform::ReadSome(fd_, to, room);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        error_ = std::strerror(errno);
        return 0;
    }
}

// True when no complete line is buffered, so the next Next would have to read.
bool TLineReader::WillWait() const {
    return std::memchr(buffer_.data() + begin_, '\n', end_ - begin_) == nullptr;
}

// Unread bytes move to the front before reading. False means the buffer is full, or no byte came
// because of end of input or an error.
bool TLineReader::Fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) return false;
    const std::size_t got = ReadSome(buffer_.data() + end_, buffer_.size() - end_);
    end_ += got;
    return got > 0;
}

// The line comes without its '\n', and the view stays valid only until the next call.
bool TLineReader::Next(std::string_view& line, bool& cut) {
    cut = false;
    std::size_t scanned = begin_;  // no '\n' before this
    for (;;) {
        const char* const data = buffer_.data();
        const void* nl = std::memchr(data + scanned, '\n', end_ - scanned);
        if (nl) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(nl) - data);
            line = std::string_view(data + begin_, at - begin_);
            begin_ = at + 1;
            return true;
        }
        // More than `maxLine_` bytes with no '\n' in them switch to cutting.
        if (end_ - begin_ > maxLine_) break;
        // The search skips bytes already scanned. With begin_ 100 and end_ 150, scanned becomes
        // 50; after Fill moves those 50 bytes to offset 0, the search resumes at offset 50.
        scanned = end_ - begin_;  // Fill moves the unread bytes to the front
        if (!Fill()) {
            // At end of input an empty buffer means no more lines; leftover bytes form a last line
            // that has no '\n'.
            if (begin_ == end_) return false;
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);  // no final '\n'
            begin_ = end_;
            return true;
        }
        scanned += begin_;
    }
    // Too long: keep its start, drop the rest up to and with its '\n'.
    cut = true;
    // The first `maxLine_` bytes stay at the front as the cut line.
    std::memmove(buffer_.data(), buffer_.data() + begin_, maxLine_);
    const std::size_t kept = maxLine_;
    begin_ = end_ = kept;
    for (;;) {
        // Each read lands just after the kept bytes and overwrites the previous one, so the rest
        // of the long line is dropped.
        const std::size_t got = ReadSome(buffer_.data() + kept, buffer_.size() - kept);
        // End of input or an error while dropping leaves nothing unread.
        if (got == 0) break;
        const void* nl = std::memchr(buffer_.data() + kept, '\n', got);
        if (nl) {
            // Bytes after that '\n' stay in the buffer as the start of the next line.
            begin_ = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data()) + 1;
            end_ = kept + got;
            break;
        }
    }
    line = std::string_view(buffer_.data(), kept);  // the unread bytes lie after it
    return true;
}

}  // namespace cli
