// SPDX-License-Identifier: GPL-3.0-or-later
// names.txt beside 1.dat: the language's name and a profile path 1.dat cannot
// hold.

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "settings/load_settings.h"
#include "settings/names_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const settings::TNamesFile names = settings::ReadNamesFile(fuzz::AsText(data, size));

    // Rewritten, the file keeps what was read, the other keys' lines too.
    const std::string written = settings::WriteNamesFile(names);
    fuzz::Check(settings::ReadNamesFile(written) == names, "names read back");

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
