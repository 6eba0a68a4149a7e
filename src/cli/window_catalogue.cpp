// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/window_catalogue.h"

namespace cli {

// Read once on first call into a static; every later call returns the same object.
const i18n::TLanguageFile& WindowTemplate() {
    static const i18n::TLanguageFile file = i18n::ReadLanguageFile(WindowCatalogueText()).file;
    return file;
}

}  // namespace cli
