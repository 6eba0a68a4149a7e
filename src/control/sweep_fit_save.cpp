// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/sweep_fit_save.h"

#include <QString>
#include <string>
#include <vector>

namespace {

using namespace i18n::fittext;

// Maps the element's unit symbol to a unit lexicon item. Any symbol other than F or H gives ohm.
int UnitItem(fit::TElement e) {
    const std::string_view unit = fit::ElementUnit(e);
    if (unit == "F") return i18n::unit::Farad;
    if (unit == "H") return i18n::unit::Henry;
    return i18n::unit::Ohm;
}

}  // namespace

// The texts are laid out as: the model line at 0, then a symbol and unit pair per element (1 and 2
// for the first, 3 and 4 for the second, and so on), then the three row titles. The row titles sit
// at 7 to 9 only when fit.elements has exactly three entries, which is what both fill's indices
// and the fixed seven rows rely on.
exporter::TTableSheet FitSheet(const fit::TFit& fit, const i18n::TLexicons& lexicons) {
    const i18n::TDesignedLexicon& d = lexicons.Dfit;
    exporter::TTableSheet sheet;
    sheet.name = d.GetItem(SheetName);
    for (int item : {ColElement, ColValue, ColUncertainty, ColUnit, ColBound})
        sheet.header.push_back(d.GetItem(item));
    // The cells only point at their texts: the sheet keeps them.
    std::vector<std::string> texts{
        QString::fromStdString(d.GetItem(Model))
            .arg(QString::fromStdString(d.GetItem(Capacitor + static_cast<int>(fit.model))))
            .toStdString()};
    for (const fit::TFittedElement& e : fit.elements) {
        texts.emplace_back(fit::ElementSymbol(e.element));
        texts.push_back(lexicons.Dlang3.GetItem(UnitItem(e.element)));
    }
    for (int item : {ResonanceRow, ResidualRow, PointsRow}) texts.push_back(d.GetItem(item));
    sheet.rowCount = 7;
    // The fit and the texts are captured by value, so fill still works after this function has
    // returned. Row r from 1 to 3 reads texts[2r-1] and texts[2r]. Rows 4 to 6 read texts[r+3],
    // for example row 4 reads texts[7].
    sheet.fill = [fit, texts](int row, std::vector<exporter::TCell>& cells) {
        using exporter::TNumber;
        using exporter::TText;
        const auto r = static_cast<std::size_t>(row);
        if (row == 0) {
            cells[0] = TText{texts[0]};
        } else if (row <= 3) {
            const fit::TFittedElement& e = fit.elements[r - 1];
            cells[0] = TText{texts[2 * r - 1]};
            // A bound element puts its value in the bound column and leaves the value and
            // uncertainty columns empty.
            if (e.bound) {
                cells[4] = TNumber{e.value};
            } else {
                cells[1] = TNumber{e.value};
                cells[2] = TNumber{e.sigma};
            }
            cells[3] = TText{texts[2 * r]};
        } else {
            cells[0] = TText{texts[r + 3]};
            // With no resonance frequency, the value cell of row 4 is not filled.
            if (row == 4 && fit.resonanceHz) cells[1] = TNumber{*fit.resonanceHz};
            if (row == 5) cells[1] = TNumber{fit.rmsPercent};
            if (row == 6) cells[1] = TNumber{static_cast<double>(fit.points)};
        }
    };
    return sheet;
}
