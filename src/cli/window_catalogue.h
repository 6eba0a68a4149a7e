// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "i18n/lng_file.h"

// The window's translatable texts, taken from the window when the tool is
// built: the language commands need them, not the window itself.
namespace cli {

// The texts as a UTF-8 language file (generated at build time).
std::string_view WindowCatalogueText();

// The same, read: every property and lexicon item with its Russian text.
const i18n::TLanguageFile& WindowTemplate();

}  // namespace cli
