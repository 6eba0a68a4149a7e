// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start_statistics.h"

#include <QLocale>

#include "app/main.h"
#include "control/reference_editor.h"
#include "control/statistics_control.h"
#include "log/tolerance.h"

namespace {

// Sets the primary reference from the part's own value and kind; any other kind leaves the editor
// as it was. The tolerance is built with the locale's decimal point, so it reads "0,1%" where the
// comma is the separator, as a user there would type it.
void SortAgainst(ReferenceEditor& reference, const sim::TPart& part) {
    // Tight enough that the demo's spread yields a few rejects.
    const QString tolerance = QString("0") + QLocale().decimalPoint() + "1%";
    switch (part.kind) {
        case sim::TPartKind::Resistor:
            reference.SetPrimaryReference(logcore::primary::R, part.ohms, tolerance);
            break;
        case sim::TPartKind::Inductor:
            reference.SetPrimaryReference(logcore::primary::L, part.henries, tolerance);
            break;
        case sim::TPartKind::Capacitor:
            reference.SetPrimaryReference(logcore::primary::C, part.farads, tolerance);
            break;
        default:
            break;
    }
}

}  // namespace

// The reference is set before BStatClick runs, so whatever that click opens already sorts against
// the demo part; without a demo part the reference is not touched.
void OpenStatisticsAtStart(TForm1& form, const std::optional<sim::TPart>& demoPart) {
    if (demoPart) SortAgainst(*form.reference, *demoPart);
    form.statistics->BStatClick();
}
