// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/si_sheet.h"

#include <cmath>

#include "log/bins.h"

namespace exporter {
namespace {

// Lexicon Dexport: the headers first, then the sheet's name, then the bin's
// header (added after the name, so older language files keep their items).
constexpr int kSheetNameItem = kSiBin;
// The bin header follows the sheet name item, which itself sits at kSiBin, right after the column
// headers.
constexpr int kBinHeaderItem = kSiBin + 1;

// Non-finite values become blank cells; AppendCell would write nothing for them anyway.
TCell Number(double v) {
    if (!std::isfinite(v)) return TBlank{};
    return TNumber{v};
}

TCell Number(const std::optional<double>& v) {
    return v ? Number(*v) : TCell{TBlank{}};
}

// The symbol before the first blank of a shown reading: "C 4,700 нФ" -> "C".
TCell Symbol(std::string_view reading) {
    // With no blank, find gives npos and the whole reading is the symbol. A reading that starts
    // with a blank yields a blank cell.
    const std::string_view symbol = reading.substr(0, reading.find(' '));
    if (symbol.empty()) return TBlank{};
    return TText{symbol};
}

// The shown deviation text is parsed with the display's decimal separator. Text that does not
// parse leaves the cell blank.
TCell Deviation(std::string_view text, std::string_view decimal) {
    double v = 0;
    if (!ParseLocaleNumber(text, decimal, v)) return TBlank{};
    return Number(v);
}

TCell Time(const logcore::TLocalTime& t) {
    return TDateTime{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
}

}  // namespace

// Items 0 to kSiBin−1 head the columns in order. The bin column takes its header from
// kBinHeaderItem instead of kSiBin.
TSiHeaders SiHeaders(const i18n::TLexicons& lexicons) {
    TSiHeaders headers;
    for (int c = 0; c < kSiBin; ++c)
        headers[static_cast<std::size_t>(c)] = lexicons.Dexport.GetItem(c);
    headers[kSiBin] = lexicons.Dexport.GetItem(kBinHeaderItem);
    return headers;
}

TBinNames BinNames(const i18n::TLexicons& lexicons) {
    using namespace i18n::bintext;
    return {lexicons.Dbins.GetItem(Out), lexicons.Dbins.GetItem(SecondaryOut)};
}

// The out bins appear by name only when the lexicon has text for them; otherwise the cell is the
// bin number.
TCell BinCell(const std::optional<int>& bin, const TBinNames& names) {
    if (!bin) return TBlank{};
    if (*bin == logcore::kBinOut && !names.out.empty()) return TText{names.out};
    if (*bin == logcore::kBinSecondaryOut && !names.secondaryOut.empty())
        return TText{names.secondaryOut};
    return TNumber{static_cast<double>(*bin)};
}

std::string SiSheetName(const i18n::TLexicons& lexicons) {
    return lexicons.Dexport.GetItem(kSheetNameItem);
}

// `cells` are the shown sheet texts: 0 for the position, 2 and 3 for the readings, 7 for the
// verdict, and 8 and 9 for the deviations. Values come from `m`, and symbols and deviations from
// the texts.
TSiRow SiRow(std::span<const std::string, kSheetColumns> cells, const TMeasured& m,
             std::string_view decimal, const TBinNames& bins) {
    TSiRow row;
    row.fill(TBlank{});
    double position = 0;
    if (ParseLocaleNumber(cells[0], decimal, position)) row[kSiPosition] = TNumber{position};
    // The name column is filled only in Multi mode, from the date-time column's text.
    if (m.mode == logcore::TLogMode::Multi && !cells[kDateTimeColumn].empty())
        row[kSiName] = TText{cells[kDateTimeColumn]};
    row[kSiTime] = Time(m.time);
    row[kSiPrimaryParameter] = Symbol(cells[2]);
    row[kSiPrimary] = Number(m.primary);
    row[kSiSecondaryParameter] = Symbol(cells[3]);
    row[kSiSecondary] = Number(m.secondary);
    row[kSiRs] = Number(m.Rs);
    row[kSiXs] = Number(m.Xs);
    row[kSiRp] = Number(m.Rp);
    row[kSiXp] = Number(m.Xp);
    row[kSiFrequency] = Number(m.frequencyHz);
    row[kSiPrimaryDeviation] = Deviation(cells[8], decimal);
    row[kSiSecondaryDeviation] = Deviation(cells[9], decimal);
    // The verdict number is written only when the shown verdict cell has text.
    if (!cells[7].empty()) row[kSiVerdict] = TNumber{static_cast<double>(m.verdict)};
    row[kSiBin] = BinCell(m.bin, bins);
    return row;
}

}  // namespace exporter
