// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "i18n/lng_file.h"

// What the window translates: its controls' design texts and its lexicons, read
// from a window built off screen with a settings folder of its own.
i18n::TLanguageFile LiveWindowTemplate();
