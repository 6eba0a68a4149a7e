// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep/sweep_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace sweep {
namespace {

// CsvHeader, CsvLine and JsonLine pair field i with kKeys[i], so Fields must push exactly one
// value per key, in this same order.
constexpr const char* kKeys[] = {"frequency_hz",   "rs_ohm",   "xs_ohm", "z_ohm",
                                 "theta_deg",      "rp_ohm",   "xp_ohm", "l_henry",
                                 "c_farad",        "d",        "q",      "esr_ohm",
                                 "spread_percent", "readings", "settled"};
constexpr std::size_t kFieldCount = std::size(kKeys);

// Shortest text that reads back as the same double; none when not finite.
std::optional<std::string> Number(double v) {
    // Infinity and NaN have no JSON number form, so they are written as null (an empty CSV field).
    if (!std::isfinite(v)) return std::nullopt;
    char buf[32];
    // With no format given, to_chars writes the shortest text that reads back as the same double;
    // even the longest such form fits well inside 32 chars.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc{}) return std::nullopt;
    return std::string(buf, end);
}

// An absent figure (an unresolved L, C, D, Q and so on) stays absent, and so becomes null or an
// empty field.
std::optional<std::string> Number(const std::optional<double>& v) {
    return v ? Number(*v) : std::nullopt;
}

// The fields of a point in key order; none where JSON writes null.
std::vector<std::optional<std::string>> Fields(const TSweepPoint& p) {
    std::vector<std::optional<std::string>> f;
    f.reserve(kFieldCount);
    f.push_back(std::to_string(p.frequencyHz));
    // A point that took no reading holds only its zero defaults, not measurements, so every figure
    // after the frequency is left out; the frequency and the readings count are still written.
    const bool measured = p.readingsUsed > 0;
    // The lambda is generic, so it takes both plain and optional figures and calls the matching
    // Number overload.
    auto add = [&](auto v) { f.push_back(measured ? Number(v) : std::nullopt); };
    add(p.Rs);
    add(p.Xs);
    add(p.Z);
    add(p.thetaDeg);
    add(p.Rp);
    add(p.Xp);
    add(p.henry);
    add(p.farad);
    add(p.D);
    add(p.Q);
    add(p.esr);
    // Stored as a fraction, written in percent: a spread of 0.0012 is written as 0.12.
    add(p.spread * 100);
    f.push_back(std::to_string(p.readingsUsed));
    // CsvLine fills this slot with "1" or "0", JsonLine with true or false.
    f.push_back(std::nullopt);  // settled: written by each format its own way
    return f;
}

// Removes every space and tab, inner ones too, so "1 k Hz" is read as "1kHz".
std::string Trimmed(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

bool EndsWithNoCase(const std::string& s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    // OR-ing with 0x20 folds ASCII capitals to lower case, so "Hz", "HZ" and "hz" all match the
    // "hz" suffix.
    return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(),
                      [](char a, char b) { return (a | 0x20) == (b | 0x20); });
}

// Hertz of an item, or none when it is no frequency.
std::optional<int> Hertz(std::string item) {
    // The unit comes off first and the k after it: "1.5kHz" becomes "1.5k", then "1.5" with a
    // factor of 1000, which gives 1500.
    if (EndsWithNoCase(item, "hz")) item.resize(item.size() - 2);
    double factor = 1;
    if (!item.empty() && (item.back() == 'k' || item.back() == 'K')) {
        factor = 1000;
        item.pop_back();
    }
    double v = 0;
    const char* first = item.data();
    const char* last = first + item.size();
    // The fixed format refuses exponent forms such as "1e3", and `end != last` refuses trailing
    // text such as "1x".
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::fixed);
    // This refuses an item with no digits left (a lone "k" or "Hz"), zero, negatives and anything
    // above 10 MHz, which also keeps the int conversion in range.
    if (item.empty() || ec != std::errc{} || end != last || !(v > 0) || v * factor > 1e7)
        return std::nullopt;
    const double hz = v * factor;
    // Fractions of a hertz are refused: "1.0005k" is 1000.5 Hz and gives none, while "0.12k" gives
    // 120.
    if (std::abs(hz - std::round(hz)) > 1e-6) return std::nullopt;
    return static_cast<int>(std::round(hz));
}

}  // namespace

std::string CsvHeader() {
    std::string h;
    for (const char* key : kKeys) {
        if (!h.empty()) h += ';';
        h += key;
    }
    return h + "\r\n";
}

std::string CsvLine(const TSweepPoint& point) {
    std::vector<std::optional<std::string>> f = Fields(point);
    // In CSV, an absent field is just nothing between two separators.
    f.back() = point.settled ? "1" : "0";
    std::string line;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i) line += ';';
        if (f[i]) line += *f[i];
    }
    return line + "\r\n";
}

std::string JsonLine(const TSweepPoint& point) {
    std::vector<std::optional<std::string>> f = Fields(point);
    f.back() = point.settled ? "true" : "false";
    std::string line = "{";
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i) line += ',';
        line += '"';
        line += kKeys[i];
        line += "\":";
        // Each field is either a number from to_chars, an integer or a literal, so none of them
        // needs quoting.
        line += f[i] ? *f[i] : "null";
    }
    return line + "}\n";
}

std::string FrequencyText(int hz) {
    // A whole number of kilohertz: 150000 becomes "150k".
    if (hz >= 1000 && hz % 1000 == 0) return std::to_string(hz / 1000) + "k";
    // Other values from 1 kHz up keep a fraction: 1500 gives Number(1.5), so "1.5k"; the empty
    // fallback is used only if to_chars fails.
    if (hz >= 1000) return Number(hz / 1000.0).value_or("") + "k";
    return std::to_string(hz);
}

std::vector<std::string> OfferedFrequencyTexts(protocol::TMeterModel model) {
    std::vector<std::string> texts;
    for (int index : DefaultFrequencyIndices(model))
        texts.push_back(FrequencyText(protocol::TableFrequencyHz(index, model)));
    return texts;
}

TFrequencyList ParseFrequencyList(std::string_view text, protocol::TMeterModel model) {
    TFrequencyList list;
    using TProblem = TFrequencyList::TProblem;
    // Text of only blanks counts as empty, not as a bad item.
    if (Trimmed(text).empty()) {
        list.problem = TProblem::Empty;
        return list;
    }
    const int maxIndex = protocol::ModelInfo(model).maxFreqIndex;
    std::size_t start = 0;
    // The `<=` lets the piece after the last comma be read too. So "100," ends with an empty item,
    // which Hertz refuses, and the result is NotAFrequency with an empty item.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view typed = text.substr(start, comma - start);
        start = comma + 1;
        const auto hz = Hertz(Trimmed(typed));
        if (!hz) {
            list.problem = TProblem::NotAFrequency;
            list.item = std::string(typed);
            return list;
        }
        int found = 0;
        // Indices run from 1 to maxIndex, and the first index whose table hertz equals the typed
        // value wins.
        for (int i = 1; i <= maxIndex && !found; ++i)
            if (protocol::TableFrequencyHz(i, model) == *hz) found = i;
        if (!found) {
            list.problem = TProblem::NotOffered;
            list.item = std::string(typed);
            return list;
        }
        // A repeat keeps the position of its first appearance: "1k,100,1000" gives the index of
        // 1k, then that of 100.
        if (std::find(list.indices.begin(), list.indices.end(), found) == list.indices.end())
            list.indices.push_back(found);
    }
    return list;
}

}  // namespace sweep
