// SPDX-License-Identifier: GPL-3.0-or-later
#include "log/stat_report.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "log/axis_ticks.h"
#include "log/journal.h"

namespace logcore {
namespace {

using namespace i18n;

// Only the first '.' is replaced; texts from to_chars hold at most one.
std::string WithSeparator(std::string text, const std::string& separator) {
    const std::size_t point = text.find('.');
    if (point != std::string::npos) text.replace(point, 1, separator);
    return text;
}

// Locale-free number texts: the C library's printf would follow LC_NUMERIC.
std::string Fixed(double value, int decimals, const std::string& separator) {
    // Fixed notation of a double near its largest value runs to about 309 integer digits plus the
    // decimals, hence the large buffer.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return WithSeparator(std::string(buf, r.ptr), separator);
}

// A value as its decimal digits and the power of ten of the first one.
struct TDecimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// `value` rounded to `precision` + 1 significant digits.
TDecimal Decimal(double value, int precision) {
    char buf[64];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision);
    // Scientific text such as "-1.23457e+03" for -1234.567 with precision 5.
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    TDecimal d;
    const std::size_t e = text.find('e');
    for (const char c : text.substr(0, e)) {
        // The digits before 'e' are collected without the point: "123457", negative true.
        if (c == '-') d.negative = true;
        if (c >= '0' && c <= '9') d.digits.push_back(c);
    }
    // from_chars does not accept a leading '+', so it is skipped; "e+03" gives exponent 3 and
    // "e-04" gives -4.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    d.exponent);
    return d;
}

int FloorToThousands(int exponent) {
    // Rounds the exponent down to a multiple of three, toward minus infinity: 5 gives 3, -1 gives
    // -3, -3 gives -3, -4 gives -6.
    return (exponent >= 0 ? exponent / 3 : -((-exponent + 2) / 3)) * 3;
}

// `d` divided by 10^`exponent3`, written with `decimals` digits after the point.
std::string Shifted(const TDecimal& d, int exponent3, int decimals, const std::string& separator) {
    // Digit i stands for 10^(d.exponent - i) of the value, 10^(d.exponent - exponent3 - i) here.
    const int top = d.exponent - exponent3;
    auto digit = [&](int power) {
        // Digits beyond the stored ones, on either side, are written as '0'.
        const int i = top - power;
        return i >= 0 && i < static_cast<int>(d.digits.size())
                   ? d.digits[static_cast<std::size_t>(i)]
                   : '0';
    };
    std::string out = d.negative ? "-" : "";
    // The integer part runs from the highest power down to 10^0. Example: digits "123000",
    // exponent -4, exponent3 -6 gives top 2, so "123".
    for (int p = std::max(top, 0); p >= 0; --p) out.push_back(digit(p));
    if (decimals > 0) out += separator;
    // The fraction takes `decimals` digits; with the example above and 3 decimals the result is
    // "123,000".
    for (int p = -1; p >= -decimals; --p) out.push_back(digit(p));
    return out;
}

std::string Count(long n) {
    return std::to_string(n);
}

std::string Optional(const std::optional<double>& v, const TLexicons& lex, const auto& format) {
    // A missing figure shows the not-defined text and the formatter is not called.
    if (!v) return lex.Dstat.GetItem(stat::NotDefined);
    return format(*v);
}

void AddValueLines(std::vector<TFigureLine>& lines, const TValueFigures& f, int side,
                   const TLexicons& lex, const std::string& sep) {
    const std::string head = lex.Dstat.GetItem(side) + ": ";
    // The unit depends on whether this block is the primary or the secondary parameter.
    const std::string unit = ParameterUnit(f.parameter, side == stat::Primary, lex);
    auto value = [&](double v) { return StatValueText(v, sep, lex, unit); };
    // Cp and Cpk are unitless ratios with three decimals.
    auto ratio = [&](double v) { return Fixed(v, 3, sep); };
    // Six lines per side, in a fixed order: mean, standard deviation, minimum, maximum, Cp, Cpk.
    lines.push_back({head + lex.Dstat.GetItem(stat::Mean), Optional(f.mean, lex, value)});
    lines.push_back({head + lex.Dstat.GetItem(stat::StdDev), Optional(f.stdDev, lex, value)});
    lines.push_back({head + lex.Dstat.GetItem(stat::Minimum), Optional(f.min, lex, value)});
    lines.push_back({head + lex.Dstat.GetItem(stat::Maximum), Optional(f.max, lex, value)});
    lines.push_back({head + lex.Dstat.GetItem(stat::Cp), Optional(f.cp, lex, ratio)});
    lines.push_back({head + lex.Dstat.GetItem(stat::Cpk), Optional(f.cpk, lex, ratio)});
}

std::string JsonNumber(const std::optional<double>& v) {
    // JSON has no NaN or infinity, so a missing or non-finite value is written as null.
    if (!v || !std::isfinite(*v)) return "null";
    return JournalNumber(*v);
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The quote and the backslash are escaped with a backslash. Bytes 0x80 and above pass
        // through unchanged, so UTF-8 text stays as it is.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string JsonValues(const TValueFigures& f) {
    std::string band = "null";
    // The band object is written only when a band exists; otherwise it is null.
    if (f.band)
        band = "{\"reference\": " + JsonNumber(f.band->reference) +
               ", \"tolerance_percent\": " + JsonNumber(f.band->percent) +
               ", \"lower\": " + JsonNumber(f.band->Lower()) +
               ", \"upper\": " + JsonNumber(f.band->Upper()) + "}";
    return "{\"count\": " + std::to_string(f.count) + ", \"mean\": " + JsonNumber(f.mean) +
           ", \"stddev\": " + JsonNumber(f.stdDev) + ", \"min\": " + JsonNumber(f.min) +
           ", \"max\": " + JsonNumber(f.max) + ", \"band\": " + band +
           ", \"cp\": " + JsonNumber(f.cp) + ", \"cpk\": " + JsonNumber(f.cpk) + "}";
}

std::string JsonFigures(const TFigures& f) {
    const TVerdictCounts& c = f.counts;
    // Members are given without the enclosing braces, so callers can put "entry" and "name" in
    // front of them in the same object.
    return "\"rows\": " + std::to_string(c.count) + ", \"passed\": " + std::to_string(c.passed) +
           ", \"rejected\": " + std::to_string(c.Rejected()) +
           ", \"primary_out\": " + std::to_string(c.primaryOut) +
           ", \"secondary_out\": " + std::to_string(c.secondaryOut) +
           ", \"both_out\": " + std::to_string(c.bothOut) +
           ", \"invalid\": " + std::to_string(c.invalid) +
           ", \"yield_percent\": " + JsonNumber(c.YieldPercent()) +
           ", \"primary\": " + JsonValues(f.primary) +
           ", \"secondary\": " + JsonValues(f.secondary);
}

}  // namespace

std::string StatValueText(double value, const std::string& separator, const TLexicons& lex,
                          const std::string& unit) {
    if (!std::isfinite(value)) return lex.Dstat.GetItem(stat::NotDefined);
    const std::string plainUnit = unit.empty() ? unit : " " + unit;
    // Zero has no exponent to choose a prefix by, so it is written as "0" with five decimals and
    // the plain unit.
    if (value == 0) return Fixed(0, 5, separator) + plainUnit;
    // Prefix items of Dlang1 by power of a thousand: M k (none) m u n p.
    constexpr std::array<int, 7> kPrefixItems{
        prefix::Mega, prefix::Kilo, -1, prefix::Milli, prefix::Micro, prefix::Nano, prefix::Pico};
    // Six significant digits, chosen on the decimal text of the value rather
    // than by pow or log10, whose last bit differs between C libraries.
    const TDecimal rounded = Decimal(value, 5);
    // Rounding comes first, so a value that rounds up takes the next prefix: 999999.7 rounds to
    // exponent 6 and reads "1,00000 M…" rather than "1000000 k…".
    const int exponent3 = FloorToThousands(rounded.exponent);
    // Beyond mega and below pico no prefix exists, and the value falls back to scientific form
    // with six significant digits.
    if (exponent3 > 6 || exponent3 < -12) {
        char buf[64];
        const auto r =
            std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 5);
        return WithSeparator(std::string(buf, r.ptr), separator) + plainUnit;
    }
    // One to three digits stay before the point, and the rest of the six significant digits follow
    // it: 1234.567 has exponent 3 and exponent3 3, so it shows 1 integer digit and 5 decimals,
    // "1,23457 k".
    const int integerDigits = rounded.exponent - exponent3 + 1;
    const std::string text = Shifted(rounded, exponent3, 6 - integerDigits, separator);
    // (6 - exponent3) / 3 maps 6 to index 0 (mega), 0 to index 2 (no prefix) and -12 to index 6
    // (pico).
    const int item = kPrefixItems[static_cast<std::size_t>((6 - exponent3) / 3)];
    // With a prefix the unit is joined directly to it after a single space ("1,23457 kOhm");
    // without one, the plain unit already carries its own space.
    return item < 0 ? text + plainUnit : text + " " + lex.Dlang1.GetItem(item) + unit;
}

std::vector<TFigureLine> FigureLines(const TFigures& f, const TLexicons& lex,
                                     const std::string& sep) {
    const TVerdictCounts& c = f.counts;
    const auto& d = lex.Dstat;
    // The three reason counts are indented under the rejected count, which they break down.
    std::vector<TFigureLine> lines{
        {d.GetItem(stat::Rows), Count(c.count)},
        {d.GetItem(stat::Passed), Count(c.passed)},
        {d.GetItem(stat::Rejected), Count(c.Rejected())},
        {"  " + d.GetItem(stat::PrimaryOut), Count(c.primaryOut)},
        {"  " + d.GetItem(stat::SecondaryOut), Count(c.secondaryOut)},
        {"  " + d.GetItem(stat::BothOut), Count(c.bothOut)},
        {d.GetItem(stat::Invalid), Count(c.invalid)},
        {d.GetItem(stat::Yield),
         Optional(c.YieldPercent(), lex, [&](double v) { return Fixed(v, 2, sep); })},
    };
    AddValueLines(lines, f.primary, stat::Primary, lex, sep);
    AddValueLines(lines, f.secondary, stat::Secondary, lex, sep);
    return lines;
}

std::string EntryHeading(long entry, const std::string& name) {
    // The entry number stands alone when the entry has no name.
    return name.empty() ? std::to_string(entry) : std::to_string(entry) + " " + name;
}

std::string StatisticsText(const TStatistics& s, const TLexicons& lex, const std::string& sep) {
    std::string out;
    auto block = [&](const std::string& heading, const TFigures& f) {
        out += heading + "\n";
        for (const TFigureLine& line : FigureLines(f, lex, sep))
            out += "  " + line.label + ": " + line.value + "\n";
    };
    // The overall block comes first, then one block per entry in the order the entries are
    // iterated.
    block(lex.Dstat.GetItem(stat::All), s.All().Figures());
    for (const auto& [number, entry] : s.Entries())
        block(EntryHeading(number, entry.name), entry.figures.Figures());
    return out;
}

std::string StatisticsJson(const TStatistics& s) {
    std::string out = "{\"all\": {" + JsonFigures(s.All().Figures()) + "}, \"entries\": [";
    bool first = true;
    for (const auto& [number, entry] : s.Entries()) {
        // A comma is written before every entry but the first, so the array stays valid JSON.
        if (!first) out += ", ";
        first = false;
        out += "{\"entry\": " + std::to_string(number) + ", \"name\": " + JsonString(entry.name) +
               ", " + JsonFigures(entry.figures.Figures()) + "}";
    }
    // The output ends with a newline after the closing brace.
    return out + "]}\n";
}

}  // namespace logcore
