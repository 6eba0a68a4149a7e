// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/status_line.h"

#include <QLabel>

namespace widgets {

void MakeStatusLine(QLabel* label, int lines) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QMargins m = label->contentsMargins();
    label->setFixedHeight(label->fontMetrics().lineSpacing() * lines + m.top() + m.bottom() +
                          2 * label->margin());
    // Kept in the layout while hidden: nothing moves when it shows.
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
}

}  // namespace widgets
