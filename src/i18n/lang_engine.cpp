// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/lang_engine.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace i18n {

// A missing key and a key marked notrans both give nullopt. The stored text is expanded again on
// each call, not cached.
std::optional<std::string> TTranslationTables::Property(const TPropertyKey& key) const {
    auto it = properties.find(key);
    if (it == properties.end() || it->second.notrans) return std::nullopt;
    return ExpandCharacterCodes(it->second.text);
}

// Assignment overwrites earlier entries. Because Load adds a superior's file before the file that
// names it, the naming file's texts override its superior's for the same key or index.
void AddToTables(const TLanguageFile& file, TTranslationTables& tables) {
    for (const TPropertyLine& p : file.properties) tables.properties[p.key] = p;
    for (const TLexiconBlock& b : file.lexicons) {
        // A block flagged langman is stored under the engine's key, whatever key the block itself
        // carries.
        const std::string& key = b.langman ? std::string(kEngineLexiconKey) : b.key;
        for (const auto& [index, text] : b.items) tables.lexicons.Set(key, index, text);
    }
}

// The size is checked before the file is opened, so a file larger than kMaxLanguageFileBytes, or
// one whose size cannot be read, gives nullopt without being read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxLanguageFileBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}

namespace {

// Lowers ASCII letters only; other bytes, UTF-8 ones included, are left as they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// Entry 0 is always the design language, which has no file.
TLangManEngine::TLangManEngine() {
    languages_.push_back({kDesignName, kDesignCode, {}});
}

// The current language is remembered by name, because re-listing can move entries to other
// indexes.
void TLangManEngine::ListLanguages(const std::filesystem::path& folder) {
    const std::string current = Current().name;
    languages_.resize(1);
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // A directory error ends the scan quietly and keeps the files found so far; a folder that
    // cannot be opened leaves only entry 0.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (Lower(platform::PathUtf8(it->path().extension())) == kExtension)
            files.push_back(it->path());
    }
    // The shipped English file comes first, so entry 1 is English whatever
    // other files lie beside it (the settings file relies on that), and a
    // second file calling itself English cannot hide it.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        const bool aShipped = Lower(platform::PathUtf8(a.filename())) == kShippedEnglish;
        const bool bShipped = Lower(platform::PathUtf8(b.filename())) == kShippedEnglish;
        // After the shipped file, the rest are ordered by path, so the same folder always gives
        // the same indexes.
        if (aShipped != bShipped) return aShipped;
        return a < b;
    });
    for (const auto& path : files) {
        const auto bytes = ReadFileBytes(path);
        if (!bytes) continue;
        const auto header = ReadHeader(*bytes);
        if (!header) continue;
        // The first file in sorted order that claims a name keeps it, and later files with that
        // name are skipped. Entry 0 is not checked here, but Find returns the first match, so the
        // design language still wins its own name.
        const bool listed =
            std::any_of(languages_.begin() + 1, languages_.end(),
                        [&](const TLanguageEntry& e) { return e.name == header->name; });
        if (!listed) languages_.push_back({header->name, header->code, path});
    }
    // If the remembered language is no longer listed, selection falls back to the design language.
    current_ = Find(current).value_or(0);
}

std::optional<int> TLangManEngine::Find(const std::string& name) const {
    for (std::size_t i = 0; i < languages_.size(); ++i)
        if (languages_[i].name == name) return static_cast<int>(i);
    return std::nullopt;
}

// The wanted code is normalized, and the design code is checked first, so its code always maps to
// entry 0.
std::optional<int> TLangManEngine::FindCode(const std::string& code) const {
    const std::string wanted = NormalizeLanguageCode(code);
    if (wanted.empty()) return std::nullopt;
    if (wanted == NormalizeLanguageCode(kDesignCode)) return 0;
    for (std::size_t i = 1; i < languages_.size(); ++i)
        if (languages_[i].code == wanted) return static_cast<int>(i);
    return std::nullopt;
}

bool TLangManEngine::Load(int index, TTranslationTables& tables) const {
    std::vector<int> chain;
    return Load(index, tables, chain);
}

// `chain` holds every index already visited on this load, which stops superior loops. For example,
// if A names B and B names A, each is read once.
bool TLangManEngine::Load(int index, TTranslationTables& tables, std::vector<int>& chain) const {
    // The design language leaves `tables` untouched and counts as a success.
    if (index <= 0) return true;  // the design language needs no file
    chain.push_back(index);
    const TLanguageEntry& entry = languages_[static_cast<std::size_t>(index)];
    const auto bytes = ReadFileBytes(entry.file);
    // An empty file fails like an unreadable one.
    if (!bytes || bytes->empty()) return false;
    const TReadResult read = ReadLanguageFile(*bytes);
    if (!read.isLanguageFile) return false;
    // Languages that name each other as superior are loaded once each.
    if (const auto superior = Find(read.file.superior);
        superior && std::find(chain.begin(), chain.end(), *superior) == chain.end())
        Load(*superior, tables, chain);
    AddToTables(read.file, tables);
    return read.complete;
}

// Returns false, with no hook called, for an unknown name or the language already in use.
bool TLangManEngine::SetLanguage(const std::string& name) {
    const std::optional<int> index = Find(name);
    if (!index || *index == current_) return false;
    // Loaded before the window is asked: a language that cannot be read must
    // not be remembered or drop the meter's link.
    TTranslationTables tables;
    if (!Load(*index, tables)) {
        if (hooks_.LoadFailed) hooks_.LoadFailed(languages_[static_cast<std::size_t>(*index)]);
        return false;
    }
    bool go = true;
    // `go` starts true, so without a ChangeLangQuery hook the change goes ahead. The hook can only
    // veto by setting it false.
    if (hooks_.ChangeLangQuery) hooks_.ChangeLangQuery(go);
    if (!go) return false;
    // Nothing is committed before this line, so a failed load or a veto leaves tables_ and
    // current_ as they were.
    tables_ = std::move(tables);
    current_ = *index;
    if (hooks_.Apply) hooks_.Apply();
    if (hooks_.ChangeLanguage) hooks_.ChangeLanguage();
    return true;
}

}  // namespace i18n
