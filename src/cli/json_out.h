// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// JSON pieces written onto the end of an output: a std::string, or a
// TOutBuffer where a tool writes much and every call counts.
namespace cli {

// Bytes that JSON strings cannot hold as they are, and those that start a
// multi-byte UTF-8 character (checked one by one).
inline constexpr std::array<bool, 256> kJsonNeedsEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
    for (int c = 0x7F; c < 0x100; ++c) table[static_cast<std::size_t>(c)] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

// Bytes of the well-formed UTF-8 character at `p` (of `left` bytes), 0 when
// it is none: a stray continuation byte, a cut or overlong sequence, a
// surrogate or a code point beyond U+10FFFF.
std::size_t Utf8CharacterLength(const unsigned char* p, std::size_t left);

template <class Out>
void AppendJsonString(Out& out, std::string_view s) {
    out.push_back('"');
    std::size_t run = 0;  // start of the bytes that pass as they are
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (!kJsonNeedsEscape[c]) continue;
        if (c >= 0x80) {
            // Two-byte characters (Cyrillic, Ω, °) are most of them.
            if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size() &&
                (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
                ++i;
                continue;
            }
            // JSON is UTF-8: a byte that is no part of a character becomes U+FFFD.
            const std::size_t n = Utf8CharacterLength(
                reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i);
            if (n > 0) {
                i += n - 1;
                continue;
            }
        }
        out.append(s.data() + run, i - run);
        run = i + 1;
        char buf[8] = {'\\', 0};
        switch (c) {
            case '"':
            case '\\':
                buf[1] = static_cast<char>(c);
                break;
            case '\n':
                buf[1] = 'n';
                break;
            case '\r':
                buf[1] = 'r';
                break;
            case '\t':
                buf[1] = 't';
                break;
            default:
                if (c >= 0x80)
                    std::memcpy(buf, "\xEF\xBF\xBD", 4);
                else
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
        }
        out.append(buf, std::strlen(buf));
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

// A number written at `at` (room for kJsonNumberRoom bytes); its length.
// null when not finite.
inline constexpr std::size_t kJsonNumberRoom = 32;
inline std::size_t WriteJsonNumber(char* at, double v) {
    char* const end = at + kJsonNumberRoom;
    // Small whole numbers print the same either way, and far faster as integers
    // (from 1e5 on, the shortest form may be "1e+05").
    if (v > -1e5 && v < 1e5 && v == std::trunc(v) && !(v == 0 && std::signbit(v)))
        return static_cast<std::size_t>(std::to_chars(at, end, static_cast<long>(v)).ptr - at);
    const auto [last, ec] = std::to_chars(at, end, v);
    if (std::isfinite(v) && ec == std::errc{}) return static_cast<std::size_t>(last - at);
    std::memcpy(at, "null", 4);
    return 4;
}

// Numbers go straight into an output that offers room at its end: copying
// them from a stack buffer just written costs more than writing them.
template <class Out>
void AppendJsonNumber(Out& out, double v) {
    if constexpr (requires { out.Room(std::size_t{1}); }) {
        out.Wrote(WriteJsonNumber(out.Room(kJsonNumberRoom), v));
    } else {
        char buf[kJsonNumberRoom];
        out.append(buf, WriteJsonNumber(buf, v));
    }
}

template <class Out>
void AppendJsonInt(Out& out, long long v) {
    constexpr std::size_t kRoom = 24;
    if constexpr (requires { out.Room(std::size_t{1}); }) {
        char* const at = out.Room(kRoom);
        out.Wrote(static_cast<std::size_t>(std::to_chars(at, at + kRoom, v).ptr - at));
    } else {
        char buf[kRoom];
        out.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + kRoom, v).ptr - buf));
    }
}

template <class Out>
void AppendJsonBool(Out& out, bool b) {
    b ? out.append("true", 4) : out.append("false", 5);
}

// null for no text.
template <class Out>
void AppendJsonText(Out& out, const std::optional<std::string>& text) {
    if (text)
        AppendJsonString(out, *text);
    else
        out.append("null", 4);
}

std::string JsonString(const std::string& s);
std::string JsonNumber(double v);
std::string JsonText(const std::optional<std::string>& text);

// A growing byte buffer whose appends are inlined: short constant pieces cost
// a few instructions instead of a library call each.
class TOutBuffer {
  public:
    void append(const char* p, std::size_t n) {
        if (n > capacity_ - size_) Grow(n);
        CopyShort(data_.get() + size_, p, n);
        size_ += n;
    }
    void push_back(char c) {
        if (size_ == capacity_) Grow(1);
        data_[size_++] = c;
    }
    TOutBuffer& operator+=(std::string_view s) {
        append(s.data(), s.size());
        return *this;
    }
    TOutBuffer& operator+=(char c) {
        push_back(c);
        return *this;
    }
    // Room for `n` more bytes at the end; Wrote(k) takes the k written there.
    char* Room(std::size_t n) {
        if (n > capacity_ - size_) Grow(n);
        return data_.get() + size_;
    }
    void Wrote(std::size_t n) { size_ += n; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* data() const { return data_.get(); }
    void clear() { size_ = 0; }

  private:
    void Grow(std::size_t more);

    // Most pieces are a few bytes: two overlapping word copies beat a library
    // call, and read nothing beyond the piece.
    static void CopyShort(char* to, const char* from, std::size_t n) {
        if (n > 16) {
            std::memcpy(to, from, n);
        } else if (n >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
        }
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace cli
