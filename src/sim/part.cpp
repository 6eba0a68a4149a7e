// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/part.h"

#include <charconv>
#include <cmath>
#include <complex>
#include <numbers>

namespace sim {
namespace {

// Leakage of a capacitor and winding resistance of a bare inductor, ohms.
constexpr double kOpenOhms = 1e9;
// The series resistance an inductor gets when no rs is given.
constexpr double kWireOhms = 0.05;
// A resistor's leads and body: a little series inductance and a little
// capacitance across it. A reactance of exactly zero is no reading a meter
// makes (nor one its frames can carry: D would be R / 0).
constexpr double kLeadHenries = 10e-9;
// At 1 kHz the default lead inductance adds about 63 µΩ of reactance to a resistor.
constexpr double kBodyFarads = 0.1e-12;

// Removes at most one SI suffix and requires the rest to parse fully, so "4.7k" gives 4700 and
// "100n" gives 1e-7. The size check stops a bare "m" from leaving an empty number. Zero, negative,
// NaN and infinite results are refused.
std::optional<double> ParseValue(std::string_view text) {
    double scale = 1;
    struct Prefix {
        std::string_view suffix;
        double scale;
    };
    // The first matching suffix wins and only one is removed, so "1kk" fails to parse.
    static constexpr Prefix kPrefixes[] = {{"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"µ", 1e-6},
                                           {"m", 1e-3},  {"k", 1e3},  {"M", 1e6},  {"G", 1e9}};
    for (const Prefix& p : kPrefixes) {
        if (text.size() > p.suffix.size() && text.ends_with(p.suffix)) {
            scale = p.scale;
            text.remove_suffix(p.suffix.size());
            break;
        }
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    v *= scale;
    if (!(v > 0) || !std::isfinite(v)) return std::nullopt;
    return v;
}

// "esr=50m,esl=50n" after a part's value: each name the part knows, once.
bool ApplyExtras(TPart& part, std::string_view extras) {
    // `seen` is indexed by slot rather than by name, so each of the three extras may be set at
    // most once per part.
    bool seen[3] = {false, false, false};
    while (true) {
        const auto comma = extras.find(',');
        const std::string_view item = extras.substr(0, comma);
        const auto eq = item.find('=');
        // An item without '=', such as the empty item after a trailing comma, or an item with a
        // bad value rejects the whole part.
        if (eq == std::string_view::npos) return false;
        const std::string_view name = item.substr(0, eq);
        const auto v = ParseValue(item.substr(eq + 1));
        if (!v) return false;
        // Slot 0: series resistance, 1: series inductance, 2: capacitance across.
        int slot = -1;
        if (part.kind == TPartKind::Capacitor) {
            slot = name == "esr" ? 0 : name == "esl" ? 1 : -1;
        } else if (part.kind == TPartKind::Inductor) {
            slot = name == "rs" ? 0 : name == "cp" ? 2 : -1;
        } else if (part.kind == TPartKind::Resistor) {
            slot = name == "ls" ? 1 : name == "cp" ? 2 : -1;
        }
        // A name this kind does not take, such as "esr" on an inductor, gives slot -1 and refuses
        // the text.
        if (slot < 0 || seen[slot]) return false;
        seen[slot] = true;
        // Slot 0 overwrites `ohms`: a capacitor's esr replaces its 0, and an inductor's rs
        // replaces kWireOhms.
        if (slot == 0) part.ohms = *v;
        if (slot == 1) part.seriesHenries = *v;
        if (slot == 2) part.parallelFarads = *v;
        if (comma == std::string_view::npos) return true;
        extras.remove_prefix(comma + 1);
    }
}

}  // namespace

std::optional<TPart> ParsePart(std::string_view text) {
    // Empty clips are an Open part at kOpenOhms with no reactive values.
    if (text == "none") return TPart{TPartKind::Open, kOpenOhms, 0, 0, {}, {}};
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view kind = text.substr(0, eq);
    const std::string_view values = text.substr(eq + 1);
    const auto comma = values.find(',');
    TPart part;
    // RC and RL take exactly two values split at the first comma, and no extras. "RC=1k,100n,x"
    // fails because "100n,x" does not parse.
    if (kind == "RC" || kind == "RL") {
        if (comma == std::string_view::npos) return std::nullopt;
        const auto r = ParseValue(values.substr(0, comma));
        const auto second = ParseValue(values.substr(comma + 1));
        if (!r || !second) return std::nullopt;
        part.ohms = *r;
        if (kind == "RC") {
            part.kind = TPartKind::SeriesRc;
            part.farads = *second;
        } else {
            part.kind = TPartKind::SeriesRl;
            part.henries = *second;
        }
        return part;
    }
    // For R, C and L the value ends at the first comma, and everything after it is parsed as
    // extras.
    const auto v = ParseValue(values.substr(0, comma));
    if (!v) return std::nullopt;
    if (kind == "R") {
        part.kind = TPartKind::Resistor;
        part.ohms = *v;
    } else if (kind == "C") {
        // A capacitor starts with no series resistance and an inductor with kWireOhms, while a
        // resistor keeps the struct defaults apart from `ohms`.
        part = {TPartKind::Capacitor, 0, *v, 0, {}, {}};
    } else if (kind == "L") {
        part = {TPartKind::Inductor, kWireOhms, 0, *v, {}, {}};
    } else {
        return std::nullopt;
    }
    if (comma == std::string_view::npos) return part;
    if (!ApplyExtras(part, values.substr(comma + 1))) return std::nullopt;
    return part;
}

std::optional<protocol::TDisplayMode> ParseMode(std::string_view text) {
    if (text == "rlcd") return protocol::TDisplayMode::Rlcd;
    if (text == "rd") return protocol::TDisplayMode::Rd;
    if (text == "u") return protocol::TDisplayMode::U;
    return std::nullopt;
}

// For example, ("--part", "X=1", kPartForms) gives "bad value 'X=1' for --part; accepted: "
// followed by the forms.
std::string BadOptionMessage(std::string_view option, std::string_view value,
                             std::string_view accepted) {
    std::string m = "bad value '";
    m.append(value).append("' for ").append(option).append("; accepted: ").append(accepted);
    return m;
}

namespace {
using Z = std::complex<double>;

// A branch with a capacitance across it.
Z Across(Z branch, double farads, double w) {
    // Adds the capacitance's admittance jωC to the branch's admittance, then inverts the sum back
    // into an impedance.
    return 1.0 / (1.0 / branch + Z(0, w * farads));
}
}  // namespace

TImpedance SeriesImpedance(const TPart& part, double hz) {
    // A frequency of zero or below counts as direct current: the DC resistance with no reactance.
    if (hz <= 0) return {DcResistance(part), 0};
    const double w = 2 * std::numbers::pi * hz;
    switch (part.kind) {
        case TPartKind::Resistor: {
            // A resistor always has some lead inductance and body capacitance, either its own or
            // the defaults, so its reactance is never exactly zero.
            const Z z = Across(Z(part.ohms, w * part.seriesHenries.value_or(kLeadHenries)),
                               part.parallelFarads.value_or(kBodyFarads), w);
            return {z.real(), z.imag()};
        }
        // The leakage resistance becomes the series term 1/(ω²C²R). For 100 nF at 1 kHz, (ωC)² ≈
        // 3.95e-7, which times 1e9 gives 395, adding about 2.5 mΩ to the ESR.
        case TPartKind::Capacitor:
            // Leakage in parallel, seen as a tiny series loss, plus the ESR
            // and ESL in series.
            return {1 / (w * w * part.farads * part.farads * kOpenOhms) + part.ohms,
                    -1 / (w * part.farads) + w * part.seriesHenries.value_or(0)};
        case TPartKind::SeriesRc:
            return {part.ohms, -1 / (w * part.farads)};
        case TPartKind::Inductor:
            // Only an explicit cp puts a capacitance across the inductor; otherwise it is just its
            // series resistance plus ωL.
            if (part.parallelFarads) {
                const Z z = Across(Z(part.ohms, w * part.henries), *part.parallelFarads, w);
                return {z.real(), z.imag()};
            }
            return {part.ohms, w * part.henries};
        case TPartKind::SeriesRl:
            return {part.ohms, w * part.henries};
        case TPartKind::Open:
            return {kOpenOhms, 0};
    }
    // Reached only for a kind value outside the enum.
    return {part.ohms, 0};
}

// Parts that block DC (capacitor, series RC, open clips) read as kOpenOhms; the others show their
// series resistance.
double DcResistance(const TPart& part) {
    switch (part.kind) {
        case TPartKind::Capacitor:
        case TPartKind::SeriesRc:
        case TPartKind::Open:
            return kOpenOhms;
        default:
            return part.ohms;
    }
}

}  // namespace sim
