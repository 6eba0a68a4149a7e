// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLabel;

namespace widgets {

// Makes `label` a line that says what happened or why not: its text wraps
// within a height of `lines` lines that stays the same whatever it says, so
// the controls around it never move under the pointer. Call again after a
// change of font.
void MakeStatusLine(QLabel* label, int lines);

}  // namespace widgets
