// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/names_file.h"

#include <algorithm>
#include <charconv>

#include "settings/codepage.h"
#include "settings/load_settings.h"
#include "settings/settings_file.h"

namespace settings {
namespace {

// Keys that ReadNamesFile recognises and WriteNamesFile writes. Any other line is kept whole in
// `other`, so lines under unknown keys survive a read and a write.
constexpr std::string_view kLanguageIndexKey = "language-index";
constexpr std::string_view kLanguageKey = "language";
constexpr std::string_view kProfileKey = "profile";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Parses the whole string or nothing. "12" gives 12, while "", "12a" and " 12" give empty. A value
// beyond the int32 range also gives empty, because from_chars reports an error for it.
std::optional<std::int32_t> Int32(std::string_view s) {
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

TNamesFile ReadNamesFile(std::string_view text) {
    TNamesFile names;
    // A leading byte order mark is dropped so that the first key still compares equal.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    while (!text.empty()) {
        // Without a newline, find gives npos and min turns that into the text's length, so the
        // last line needs no terminator. The clamped end + 1 below then empties the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // One trailing CR is removed, so CRLF files read the same as LF files.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        const std::string_view key = line.substr(0, eq);
        // A line without '=' uses the whole line as its key with an empty value, so a bare
        // "language" line clears the language.
        const std::string_view value = eq == std::string_view::npos ? "" : line.substr(eq + 1);
        // A repeated key keeps its last value, and a non-numeric language-index replaces an
        // earlier index with empty.
        if (key == kLanguageIndexKey)
            names.languageIndex = Int32(value);
        else if (key == kLanguageKey)
            names.language = value;
        else if (key == kProfileKey)
            names.profilePath = value;
        else
            names.other.emplace_back(line);
    }
    return names;
}

std::string WriteNamesFile(const TNamesFile& names) {
    // A line break would carry the rest of a value into a line of its own (a
    // path may hold one), and a CR at the end is taken for the line's end: a
    // value or line that cannot read back as it is is left out. So is a line
    // that would start the file with what reads as its byte order mark.
    auto readsBack = [](std::string_view text) {
        return text.find('\n') == std::string_view::npos && !text.ends_with('\r');
    };
    std::string out;
    auto line = [&](std::string_view key, std::string_view value) {
        if (readsBack(value)) out.append(key).append("=").append(value).append("\n");
    };
    // Known keys come first in a fixed order. An absent index, or an empty language or path,
    // writes no line, and a missing line reads back as that same empty value.
    if (names.languageIndex) line(kLanguageIndexKey, std::to_string(*names.languageIndex));
    if (!names.language.empty()) line(kLanguageKey, names.language);
    if (!names.profilePath.empty()) line(kProfileKey, names.profilePath);
    for (const std::string& l : names.other)
        if (readsBack(l) && !l.empty() && !(out.empty() && l.starts_with(kByteOrderMark)))
            out.append(l).append("\n");
    return out;
}

// True only if the path converts to CP1251 within kPathCapacity bytes and converts back to exactly
// the same UTF-8. Any character that does not come back as itself makes it false.
bool PathFitsSettingsFile(std::string_view utf8Path) {
    const std::string stored = Utf8ToCp1251(utf8Path);
    return stored.size() <= kPathCapacity && Cp1251ToUtf8(stored) == utf8Path;
}

std::string RestoredLanguage(std::int32_t storedIndex, const TNamesFile& names,
                             const std::vector<std::string>& listed) {
    // Index 1 is always English, and 0 or below is Russian. For a larger index, the saved name
    // wins when its saved index matches, provided `listed` still holds it; otherwise the result is
    // Russian.
    if (storedIndex == 1) return kLanguageEnglish;
    if (storedIndex <= 0) return kLanguageRussian;
    if (names.languageIndex == storedIndex && !names.language.empty())
        return std::find(listed.begin(), listed.end(), names.language) != listed.end()
                   ? names.language
                   : std::string(kLanguageRussian);
    // Otherwise the index picks from `listed` directly. With four names, 3 gives listed[3] and 4
    // falls back to Russian.
    if (static_cast<std::size_t>(storedIndex) >= listed.size()) return kLanguageRussian;
    return listed[static_cast<std::size_t>(storedIndex)];
}

// Chooser index 0 or below stores 0, English stores 1, and any other language stores at least 2.
// For example, chooser index 1 with a non-English name stores 2.
std::int32_t StoredLanguageIndex(std::string_view name, int chooserIndex) {
    if (chooserIndex <= 0) return 0;
    if (name == kLanguageEnglish) return 1;
    return std::max(chooserIndex, 2);
}

}  // namespace settings
