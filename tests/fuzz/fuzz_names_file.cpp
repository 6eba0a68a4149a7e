// SPDX-License-Identifier: GPL-3.0-or-later
// names.txt beside 1.dat: the language's name and a profile path 1.dat cannot
// hold.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "settings/load_settings.h"
#include "settings/names_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const settings::TNamesFile names = settings::ReadNamesFile(fuzz::AsText(data, size));

    // Rewritten, the file keeps what was read, the other keys' lines too,
    // except a value or line whose CR at the end would read as its line's end.
    const std::string written = settings::WriteNamesFile(names);
    const settings::TNamesFile back = settings::ReadNamesFile(written);
    fuzz::Check(back.languageIndex == names.languageIndex, "the language index reads back");
    for (const auto& [got, had] : {std::pair{&back.language, &names.language},
                                   std::pair{&back.profilePath, &names.profilePath}})
        fuzz::Check(*got == *had || (got->empty() && had->ends_with('\r')), "a value reads back");
    auto from = names.other.begin();
    for (const std::string& line : back.other) {
        from = std::find(from, names.other.end(), line);
        fuzz::Check(from != names.other.end(), "other lines kept in order");
        ++from;
    }
    fuzz::Check(settings::WriteNamesFile(back) == written, "one rewrite settles the file");

    // Whatever the file says, a restored language is one the chooser lists.
    const std::vector<std::string> listed{settings::kLanguageRussian, settings::kLanguageEnglish,
                                          "Deutsch"};
    for (const std::int32_t index : {-1, 0, 1, 2, 3, names.languageIndex.value_or(7)}) {
        const std::string language = settings::RestoredLanguage(index, names, listed);
        fuzz::Check(std::find(listed.begin(), listed.end(), language) != listed.end(),
                    "a listed language");
    }
    return 0;
}
