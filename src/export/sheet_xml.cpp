// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/sheet_xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace exporter {

// Counts bytes that are not UTF-8 continuation bytes (10xxxxxx). For example, "né" is 3 bytes but
// 2 characters.
std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

double ColumnWidth(std::size_t characters, bool filterButton) {
    // Proportional fonts run a little wider than their digit width on letters.
    const double width = static_cast<double>(characters) * 1.15 + 1.0 + (filterButton ? 2.5 : 0.0);
    return std::min(width, 255.0);
}

}  // namespace exporter

namespace exporter::xml {
namespace {

void AppendUnsigned(std::string& out, std::uint32_t v) {
    char digits[16];
    // A uint32 needs at most 10 digits, so the 16-byte buffer always fits.
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
}

// Days from 1970-01-01 to the given date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(int year, int month, int day) {
    // Counting years from March makes the leap day the last day of the year. Check for 1970-01-01:
    // y = 1969, era = 4, yearOfEra = 369, dayOfYear = 306, dayOfEra = 135080, and 4 × 146097 +
    // 135080 − 719468 = 0.
    const int y = year - (month <= 2 ? 1 : 0);
    // Rounds toward minus infinity for negative years, so eras stay 400-year blocks.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

}  // namespace

void AppendColumnName(std::string& out, int column) {
    char letters[4];
    int n = 0;
    // This is bijective base 26. For column 27, c = 28 gives 'B', then c = 1 gives 'A', so the
    // result is "AB". Four letters cover every column up to kMaxColumns, which is "XFD".
    for (int c = column + 1; c > 0 && n < 4; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0) out.push_back(letters[--n]);
}

void AppendEscaped(std::string& out, std::string_view text) {
    // Unescaped runs are copied in one append each rather than byte by byte.
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes at or above 0x3F pass unchanged, which includes every byte of a UTF-8 multi-byte
        // sequence. Printable ASCII passes too, except & < > and ". Tab and newline are copied.
        // Other control bytes become, for example, 0x1B → "_x001B_".
        if (c >= 0x3F || (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '"')) continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '"':
                out.append("&quot;");
                break;
            case '\t':
                out.push_back('\t');
                break;
            case '\n':
                out.push_back('\n');
                break;
            default: {
                static constexpr char kHex[] = "0123456789ABCDEF";
                const char escaped[] = {'_', 'x', '0', '0', kHex[c >> 4], kHex[c & 15], '_'};
                out.append(escaped, sizeof escaped);
            }
        }
    }
    out.append(text.data() + plain, text.size() - plain);
}

bool AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) return false;
    char digits[32];
    // to_chars with no format or precision writes the shortest text that reads back exactly.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
    return true;
}

double SpreadsheetSerial(const TDateTime& t) {
    // 1899-12-30 is 25 569 days before 1970-01-01.
    const auto days = static_cast<double>(DaysFromCivil(t.year, t.month, t.day) + 25569);
    const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
    // Worked example: 1970-01-01 12:00:00.000 gives 25569 + 43200/86400 = 25569.5.
    return days + seconds / 86400.0;
}

bool AppendCell(std::string& out, std::uint32_t row, int column, const TCell& cell) {
    if (std::holds_alternative<TBlank>(cell)) return true;
    // Writing nothing here keeps the row valid for a value AppendNumber would refuse.
    if (const auto* n = std::get_if<TNumber>(&cell); n && !std::isfinite(n->value)) return true;
    // The start is remembered so that a refused cell is cut back out, leaving `out` as it was.
    const std::size_t start = out.size();
    out.append("<c r=\"");
    AppendColumnName(out, column);
    AppendUnsigned(out, row + 1);
    out.push_back('"');
    bool ok = true;
    if (const auto* n = std::get_if<TNumber>(&cell)) {
        out.append("><v>");
        ok = AppendNumber(out, n->value);
        out.append("</v></c>");
    } else if (const auto* d = std::get_if<TDateTime>(&cell)) {
        // s="1" is kDateTimeStyle.
        out.append(" s=\"1\"><v>");
        ok = AppendNumber(out, SpreadsheetSerial(*d));
        out.append("</v></c>");
    } else if (const auto* x = std::get_if<TText>(&cell)) {
        ok = Utf8Length(x->text) <= kMaxTextCharacters;
        // xml:space="preserve" is added only when a leading or trailing space would otherwise be
        // dropped by readers.
        const bool edgeSpace =
            !x->text.empty() && (x->text.front() == ' ' || x->text.back() == ' ');
        out.append(edgeSpace ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                             : " t=\"inlineStr\"><is><t>");
        AppendEscaped(out, x->text);
        out.append("</t></is></c>");
    }
    if (!ok) out.resize(start);
    return ok;
}

// Worked example for 12.5: 12.5 × 7 rounds to 88 pixels, plus 5 gives 93. Then 93 / 7 × 256 is
// floored to 3401, and 3401 / 256 = 13.28515625. Widths under 1 use 12 pixels per unit with no
// separate padding.
double StoredColumnWidth(double width) {
    constexpr double kDigit = 7, kPadding = 5;
    if (width <= 0) return 0;
    const double pixels = width < 1 ? std::floor(width * (kDigit + kPadding) + 0.5)
                                    : std::floor(width * kDigit + 0.5) + kPadding;
    return std::floor(pixels / kDigit * 256.0) / 256.0;
}

}  // namespace exporter::xml
