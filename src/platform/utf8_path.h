// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// The program keeps paths as UTF-8 text. A path built from a plain string
// would be read in the system's code page on Windows, so every file call
// below the window goes through these.
namespace platform {

std::filesystem::path Utf8Path(std::string_view utf8);
std::string PathUtf8(const std::filesystem::path& path);

// fopen with a UTF-8 path; the mode is fopen's.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

// Puts `from` in the place of `to` in one step, replacing a file already
// there, as rename does on POSIX systems.
std::error_code RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform
