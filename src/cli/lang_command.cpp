// SPDX-License-Identifier: GPL-3.0-or-later
// rlc-meter lang-template, lang-check and lang-merge: language files measured
// against what the window has to translate, as the build took it from the window.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "cli/arg_parser.h"
#include "cli/lang_commands.h"
#include "cli/window_catalogue.h"
#include "i18n/lang_catalog.h"
#include "i18n/lang_engine.h"
#include "platform/utf8_path.h"

namespace cli {
namespace {

constexpr const char* kTemplateUsage = "usage: rlc-meter lang-template [--utf8] > FILE.lng\n";
constexpr const char* kCheckUsage = "usage: rlc-meter lang-check FILE.lng\n";
constexpr const char* kMergeUsage = "usage: rlc-meter lang-merge [--utf8] FILE... > OUT.lng\n";

// The bytes go out unchanged and stdout is flushed right away.
void WriteBytes(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// Nothing is returned only when the bytes cannot be read, and that has already been reported on
// stderr. A readable file that is no language file still gives a result for the caller to judge.
std::optional<i18n::TReadResult> ReadFile(const std::string& path, const char* command) {
    const auto bytes = i18n::ReadFileBytes(path);
    if (!bytes) {
        std::cerr << "rlc-meter " << command << ": cannot read " << path << "\n";
        return std::nullopt;
    }
    return i18n::ReadLanguageFile(*bytes);
}

// The superior languages a file names, nearest first, from its own folder.
std::vector<i18n::TLanguageFile> Superiors(const std::string& path, const i18n::TLanguageFile& f) {
    std::vector<i18n::TLanguageFile> out;
    i18n::TLangManEngine engine;
    // A bare file name has an empty parent, so the current folder is listed instead.
    const std::filesystem::path folder = platform::Utf8Path(path).parent_path();
    engine.ListLanguages(folder.empty() ? std::filesystem::path(".") : folder);
    // The file's own name is counted as seen, so a chain that loops back (a names b, b names a)
    // stops after b.
    std::vector<std::string> seen{f.name};
    std::string next = f.superior;
    while (!next.empty() && std::find(seen.begin(), seen.end(), next) == seen.end()) {
        seen.push_back(next);
        const auto index = engine.Find(next);
        // A name that is not found, or that is found at index 0, ends the chain.
        if (!index || *index == 0) break;
        const auto bytes =
            i18n::ReadFileBytes(engine.Languages()[static_cast<std::size_t>(*index)].file);
        // A superior that cannot be read ends the chain; the files gathered so far are still
        // returned.
        if (!bytes) break;
        out.push_back(i18n::ReadLanguageFile(*bytes).file);
        next = out.back().superior;
    }
    return out;
}

}  // namespace

// Prints the window's texts as a language file on stdout; --utf8 is passed through to the writer.
int RunLangTemplate(const std::vector<std::string>& args) {
    TArgParser parser("lang-template", kTemplateUsage);
    parser.Flag({"--utf8"});
    if (const std::optional<int> status = parser.Parse(args)) return *status;
    WriteBytes(i18n::WriteLanguageFile(WindowTemplate(), parser.Has("--utf8")));
    return 0;
}

// Exit status: 0 when the report is clean, 1 when it lists problems, 2 when the file cannot be
// read or no file is given.
int RunLangCheck(const std::vector<std::string>& args) {
    TArgParser parser("lang-check", kCheckUsage);
    parser.Positional(1, "only one language file");
    if (const std::optional<int> status = parser.Parse(args)) return *status;
    if (parser.Positionals().empty()) return parser.Refuse("no language file given");
    const std::string& path = parser.Positionals()[0];
    // Superiors are read from the same folder as the file, so a check run elsewhere sees the same
    // chain.
    const auto read = ReadFile(path, "lang-check");
    if (!read) return 2;
    const i18n::TCheckReport report =
        i18n::CheckLanguage(*read, WindowTemplate(), Superiors(path, read->file));
    // Messages print grouped as unreadable, then lacking, then obsolete, and warnings come last
    // with their own tag.
    for (const auto* list : {&report.unreadable, &report.lacking, &report.obsolete})
        for (const std::string& message : *list) std::cout << path << ": " << message << "\n";
    for (const std::string& message : report.warnings)
        std::cout << path << ": warning: " << message << "\n";
    if (report.Clean()) {
        std::cout << path << ": complete, " << read->file.name << "\n";
        return 0;
    }
    // A summary with one count per group follows the detailed lines.
    std::cout << path << ": " << report.unreadable.size() << " unreadable, "
              << report.lacking.size() << " lacking, " << report.obsolete.size()
              << " no longer in the window\n";
    return 1;
}

int RunLangMerge(const std::vector<std::string>& args) {
    TArgParser parser("lang-merge", kMergeUsage);
    parser.Flag({"--utf8"});
    // Takes any number of files.
    parser.Positional(SIZE_MAX);
    if (const std::optional<int> status = parser.Parse(args)) return *status;
    if (parser.Positionals().empty()) return parser.Refuse("no language file given");
    const bool utf8 = parser.Has("--utf8");
    std::vector<i18n::TLanguageFile> sources;
    // Files are read in the order given. Their bad lines are reported but do not stop the merge; a
    // file that is no language file stops it with 2 before anything is written.
    for (const std::string& a : parser.Positionals()) {
        const auto read = ReadFile(a, "lang-merge");
        if (!read) return 2;
        for (const i18n::TBadLine& bad : read->bad)
            std::cerr << a << ":" << bad.line << ": " << bad.reason << "\n";
        if (!read->isLanguageFile) {
            std::cerr << "rlc-meter lang-merge: " << a << " is not a language file\n";
            return 2;
        }
        sources.push_back(read->file);
    }
    std::vector<std::string> lacking;
    // MergeLanguages fills `lacking`. The merged file is written even when that list is not empty,
    // and the exit status then becomes 1.
    const i18n::TLanguageFile merged = i18n::MergeLanguages(WindowTemplate(), sources, lacking);
    for (const std::string& message : lacking)
        std::cerr << "rlc-meter lang-merge: " << message << "\n";
    WriteBytes(i18n::WriteLanguageFile(merged, utf8));
    return lacking.empty() ? 0 : 1;
}

}  // namespace cli
