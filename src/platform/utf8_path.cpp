// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/utf8_path.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

// Building through u8string makes the bytes be read as UTF-8 on every system, not in the narrow
// code page.
std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    // u8string gives char8_t text, and its bytes are copied into a plain string unchanged.
    return {text.begin(), text.end()};
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    // The mode is widened byte by byte, which keeps ASCII letters such as "rb" as they are.
    const std::string narrow(mode);
    return _wfopen(path.c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

std::error_code RenameReplacing(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
#ifdef _WIN32
    // rename there refuses an existing target; this replaces it in one step.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    // GetLastError codes belong to the system category, while errno from rename belongs to the
    // generic one.
    return {static_cast<int>(GetLastError()), std::system_category()};
#else
    if (std::rename(from.c_str(), to.c_str()) == 0) return {};
    return {errno, std::generic_category()};
#endif
}

}  // namespace platform
