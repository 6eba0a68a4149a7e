// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json_out.h"

#include <algorithm>

namespace cli {

// The lead byte fixes the length and the allowed range of the second byte; every later byte only
// has to be 10xxxxxx. For example, E0 80 80 is refused because after E0 the second byte must be at
// least A0.
std::size_t Utf8CharacterLength(const unsigned char* p, std::size_t left) {
    const unsigned char c = p[0];
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;   // overlong
        if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;   // overlong
        if (c == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    // The length check comes first, so p[1] is never read past the end of a cut sequence.
    if (left < n || p[1] < low || p[1] > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    return n;
}

std::string JsonString(const std::string& s) {
    std::string out;
    AppendJsonString(out, s);
    return out;
}

std::string JsonNumber(double v) {
    std::string out;
    AppendJsonNumber(out, v);
    return out;
}

std::string JsonText(const std::optional<std::string>& text) {
    std::string out;
    AppendJsonText(out, text);
    return out;
}

void TOutBuffer::Grow(std::size_t more) {
    // Growth doubles the capacity, grows further if one piece needs more, and never goes below
    // 4096. Appending 10 bytes to an empty buffer therefore gives 4096.
    const std::size_t capacity = std::max({capacity_ * 2, size_ + more, std::size_t{4096}});
    // The new block is left uninitialised; only the `size_` bytes in use are copied over.
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

}  // namespace cli
