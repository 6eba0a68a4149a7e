// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/key_value_lines.h"

namespace settings {
namespace {

bool OneLine(std::string_view text) {
    // The explicit length 3 puts the NUL into the set; a C string literal would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

void ReadKeyValueLines(
    std::string_view text,
    const std::function<void(std::string_view key, std::string_view value)>& take) {
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // A last line without a line end is still read.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        // A CR is dropped only at the end of a line; one left inside makes OneLine fail, and the
        // line is skipped.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The key is everything before the first '=', so "a=b=c" gives key "a" and value "b=c";
        // nothing is trimmed, and an empty key is passed too.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !OneLine(line)) continue;
        take(line.substr(0, eq), line.substr(eq + 1));
    }
}

void AppendKeyValueLine(std::string& out, std::string_view key, std::string_view value) {
    // Only the value is checked; the key is appended as given.
    if (!OneLine(value)) return;
    out.append(key).append("=").append(value).append("\n");
}

}  // namespace settings
