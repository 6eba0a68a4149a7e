// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The small settings files beside 1.dat (sorting.txt, mqtt.txt): "key=value"
// lines in UTF-8, LF or CR LF at their ends.
namespace settings {

// Gives every line that holds a '=' as its key and value; other lines and
// lines with a NUL are skipped.
void ReadKeyValueLines(
    std::string_view text,
    const std::function<void(std::string_view key, std::string_view value)>& take);

// Adds "key=value" and its LF; a value that would not stay on its line is
// left out, so it can never turn into another key.
void AppendKeyValueLine(std::string& out, std::string_view key, std::string_view value);

}  // namespace settings
