// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/codepage.h"

#include <array>
#include <cstdint>
#include <optional>

namespace settings {
namespace {

// The upper half of Windows-1251; 0 marks 0x98, which the code page leaves
// undefined (Windows itself passes it through as U+0098, we show '?').
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0,      0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// The only caller passes table values below U+10000, so one to three bytes suffice: U+0410 gives
// 0xD0 then 0x90.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The byte that holds `c`, if Windows-1251 has it.
std::optional<char> ToCp1251(char32_t c) {
    // ASCII maps to itself; any other character is found by a linear search of the 128 entries,
    // with the 0 entry skipped.
    if (c < 0x80) return static_cast<char>(c);
    for (size_t i = 0; i < kUpperHalf.size(); ++i)
        if (kUpperHalf[i] != 0 && kUpperHalf[i] == c) return static_cast<char>(0x80 + i);
    return std::nullopt;
}

// Length of the (possibly broken) UTF-8 character at the start of `s`, at least 1.
size_t Utf8CharLength(std::string_view s) {
    // The caller passes a non-empty view; a lead from 0xF8 up counts as three bytes, and a stray
    // continuation byte counts as one.
    const auto lead = static_cast<unsigned char>(s[0]);
    size_t n = 1;
    if (lead >= 0xF0 && lead < 0xF8)
        n = 4;
    else if (lead >= 0xE0)
        n = 3;
    else if (lead >= 0xC0)
        n = 2;
    // Only the continuation bytes actually present are counted, so "\xE0A" has length 1 and the
    // 'A' is read next instead of being swallowed.
    size_t i = 1;
    while (i < n && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// The well-formed UTF-8 character at the start of `s` (no overlong form, no
// surrogate, nothing above U+10FFFF), or nothing.
std::optional<char32_t> DecodeUtf8(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80) return lead;
    size_t n = 0;
    char32_t c = 0;
    char32_t least = 0;
    // C0 and C1 are refused as leads because they could only begin overlong forms, and F5 and up
    // because they would pass U+10FFFF.
    if (lead >= 0xC2 && lead < 0xE0) {
        n = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        n = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        n = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text fails.
    if (s.size() < n) return std::nullopt;
    for (size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    // For example, E0 80 80 decodes to 0, below the least value of 0x800, so it is rejected as
    // overlong.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return c;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
    std::string out;
    // Each input byte gives at most three output bytes; the string grows past this first guess
    // when needed.
    out.reserve(cp1251.size() * 2);
    for (const char ch : cp1251) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
        } else if (const char16_t c = kUpperHalf[b - 0x80]; c != 0) {
            AppendUtf8(out, c);
        } else {
            out.push_back('?');
        }
    }
    return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const std::optional<char32_t> c = DecodeUtf8(utf8);
        // A malformed character and a character that Windows-1251 cannot hold both become one '?'.
        const std::optional<char> byte = c ? ToCp1251(*c) : std::nullopt;
        out.push_back(byte.value_or('?'));
        // The input advances by Utf8CharLength, not by the decoded length, so a broken sequence
        // costs one '?' and the text after it survives.
        utf8.remove_prefix(Utf8CharLength(utf8));
    }
    return out;
}

}  // namespace settings
