// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/fit_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fit {
namespace {

// Non-finite values become "null" so the JSON stays valid. Others get "%.6g", six significant
// digits: 1e-10 gives "1e-10".
std::string Number(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Only the key is quoted; `value` goes in as it is, so a string value must arrive already quoted,
// as the model name is below.
std::string Member(std::string_view key, const std::string& value) {
    return "\"" + std::string(key) + "\": " + value;
}

// Two significant digits: 0.0812 gives "0.081" and 12.34 gives "12".
std::string Percent(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2g", v);
    return buf;
}

}  // namespace

// The prefix exponent is floor(log10(ref) / 3) * 3. For 1.5e-9, log10 is -8.82, /3 is -2.94, floor
// is -3, so -9, and the text is "1.5 nH".
std::string SiText(double value, std::string_view unit, int digits,
                   std::optional<double> prefixOf) {
    struct Prefix {
        int power;
        const char* text;
    };
    static constexpr Prefix kPrefixes[] = {{-15, "f"}, {-12, "p"}, {-9, "n"}, {-6, "µ"}, {-3, "m"},
                                           {0, ""},    {3, "k"},   {6, "M"},  {9, "G"}};
    const double ref = std::abs(prefixOf.value_or(value));
    const Prefix* chosen = &kPrefixes[5];
    // A zero, infinite or NaN reference keeps the empty prefix, so zero prints as "0 " plus the
    // unit.
    if (ref > 0 && std::isfinite(ref)) {
        const int power = static_cast<int>(std::floor(std::log10(ref) / 3)) * 3;
        // The clamped power is a multiple of 3 from -15 to 9, and each such power has an entry, so
        // exactly one entry matches.
        for (const Prefix& p : kPrefixes)
            if (p.power == std::clamp(power, -15, 9)) chosen = &p;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g %s", digits, value / std::pow(10.0, chosen->power),
                  chosen->text);
    return buf + std::string(unit);
}

std::string FitJson(const TFit& fit) {
    std::string params, sigma, bounds;
    for (const TFittedElement& e : fit.elements) {
        const std::string_view key = ElementKey(e.element);
        // A separator goes only before the second and later members of each object.
        const auto add = [&](std::string& to, const std::string& v) {
            to += (to.empty() ? "" : ", ") + Member(key, v);
        };
        add(params, e.bound ? "null" : Number(e.value));
        add(sigma, e.bound ? "null" : Number(e.sigma));
        // Only bound elements enter "bounds", so it is "{}" when every element was fitted.
        if (e.bound) add(bounds, Number(e.value));
    }
    std::string out = "{" + Member("model", "\"" + std::string(ModelName(fit.model)) + "\"");
    out += ", " + Member("params", "{" + params + "}");
    out += ", " + Member("uncertainty", "{" + sigma + "}");
    out += ", " + Member("bounds", "{" + bounds + "}");
    out += ", " + Member("srf_hz", fit.resonanceHz ? Number(*fit.resonanceHz) : "null");
    out += ", " + Member("srf_in_range", fit.resonanceInRange ? "true" : "false");
    out += ", " + Member("rms_error_percent", Number(fit.rmsPercent));
    out += ", " + Member("points", std::to_string(fit.points)) + "}";
    return out;
}

std::string FitCsvBlock(const TFit& fit) {
    // A non-finite number becomes an empty field rather than "null".
    auto csvNumber = [](double v) { return std::isfinite(v) ? Number(v) : std::string(); };
    std::string out = "model;" + std::string(ModelName(fit.model)) + "\r\n";
    out += "element;value;uncertainty;upper_bound\r\n";
    for (const TFittedElement& e : fit.elements) {
        out += std::string(ElementKey(e.element)) + ";";
        // A bound row leaves value and uncertainty empty and puts the bound fourth, e.g.
        // "esl_henry;;;3.1e-09". A fitted row leaves the fourth field empty.
        out += e.bound ? ";;" + csvNumber(e.value)
                       : csvNumber(e.value) + ";" + csvNumber(e.sigma) + ";";
        out += "\r\n";
    }
    out += "srf_hz;" + (fit.resonanceHz ? csvNumber(*fit.resonanceHz) : std::string()) + "\r\n";
    out += std::string("srf_in_range;") + (fit.resonanceInRange ? "1" : "0") + "\r\n";
    out += "rms_error_percent;" + csvNumber(fit.rmsPercent) + "\r\n";
    out += "points;" + std::to_string(fit.points) + "\r\n";
    return out;
}

std::string FitText(const TFit& fit) {
    std::string out = "model: " + std::string(ModelName(fit.model)) + ", " +
                      std::to_string(fit.points) + " points\n";
    for (const TFittedElement& e : fit.elements) {
        std::string symbol(ElementSymbol(e.element));
        // Pads or cuts the symbol to five columns so the values line up: "ESR" becomes "ESR  ".
        symbol.resize(5, ' ');
        const std::string_view unit = ElementUnit(e.element);
        if (e.bound)
            out += symbol + "< " + SiText(e.value, unit, 2) + "\n";
        else
            out +=
                symbol + SiText(e.value, unit) + " ± " + SiText(e.sigma, unit, 2, e.value) + "\n";
    }
    out += "self-resonance: ";
    if (!fit.resonanceHz)
        out += "none\n";
    else
        out +=
            SiText(*fit.resonanceHz, "Hz") +
            (fit.resonanceInRange ? ", inside the swept range\n" : ", outside the swept range\n");
    out += "RMS error: " + Percent(fit.rmsPercent) + " %\n";
    if (!fit.sound) out += "an element came out negative: the model does not suit this part\n";
    return out;
}

}  // namespace fit
