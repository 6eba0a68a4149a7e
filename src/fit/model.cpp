// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/model.h"

#include <cmath>
#include <numbers>

namespace fit {

std::string_view ModelName(TModel model) {
    switch (model) {
        case TModel::Capacitor:
            return "capacitor";
        case TModel::Inductor:
            return "inductor";
        case TModel::Resistor:
            return "resistor";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

std::optional<TModel> ParseModel(std::string_view text) {
    // An exact, case-sensitive match against the names above; anything else gives none.
    for (TModel m : {TModel::Capacitor, TModel::Inductor, TModel::Resistor})
        if (text == ModelName(m)) return m;
    return std::nullopt;
}

std::array<TElement, 3> ElementsOf(TModel model) {
    switch (model) {
        case TModel::Capacitor:
            return {TElement::C, TElement::Esr, TElement::Esl};
        case TModel::Inductor:
            return {TElement::L, TElement::Rs, TElement::Cp};
        case TModel::Resistor:
            break;
    }
    // The resistor case, and any value outside the enum, ends here.
    return {TElement::R, TElement::Ls, TElement::Cp};
}

std::string_view ElementSymbol(TElement element) {
    // Indexed by the enumerator's position, so this order must follow the declaration of TElement.
    static constexpr std::string_view kSymbols[] = {"C", "ESR", "ESL", "L", "Rs", "Cp", "R", "Ls"};
    return kSymbols[static_cast<int>(element)];
}

std::string_view ElementKey(TElement element) {
    switch (element) {
        case TElement::C:
            return "c_farad";
        case TElement::Esr:
            return "esr_ohm";
        case TElement::Esl:
            return "esl_henry";
        case TElement::L:
            return "l_henry";
        case TElement::Rs:
            return "rs_ohm";
        case TElement::Cp:
            return "cp_farad";
        case TElement::R:
            return "r_ohm";
        case TElement::Ls:
            return "ls_henry";
    }
    return "";
}

std::string_view ElementUnit(TElement element) {
    switch (element) {
        case TElement::C:
        case TElement::Cp:
            return "F";
        case TElement::Esr:
        case TElement::Rs:
        case TElement::R:
            return "Ω";
        // Esl, L and Ls.
        default:
            return "H";
    }
}

TComplex ModelImpedance(TModel model, const std::array<double, 3>& v, double hz) {
    const double w = 2 * std::numbers::pi * hz;
    // In series: Z = ESR + j(w ESL - 1/(w C)).
    if (model == TModel::Capacitor) return {v[1], w * v[2] - 1 / (w * v[0])};
    // Inductor (L, Rs, Cp) and resistor (R, Ls, Cp) are the same circuit: a
    // series R and L with a capacitance across.
    const TComplex branch =
        model == TModel::Inductor ? TComplex(v[1], w * v[0]) : TComplex(v[0], w * v[1]);
    // The branch in parallel with Cp: Z = branch / (1 + branch * jwCp).
    return branch / (1.0 + branch * TComplex(0, w * v[2]));
}

std::optional<double> ResonanceHz(TModel model, const std::array<double, 3>& v) {
    if (model == TModel::Capacitor) {
        if (!(v[0] > 0 && v[2] > 0)) return std::nullopt;
        // f = 1 / (2π sqrt(C ESL)): C 1 µF and ESL 1 nH give C ESL = 1e-15, so f ≈ 5.03 MHz.
        return 1 / (2 * std::numbers::pi * std::sqrt(v[0] * v[2]));
    }
    const double l = model == TModel::Inductor ? v[0] : v[1];
    const double r = model == TModel::Inductor ? v[1] : v[0];
    const double cp = v[2];
    if (!(l > 0 && cp > 0)) return std::nullopt;
    // The reactance of (R + jwL) across Cp is zero where w^2 = 1/(L Cp) - (R/L)^2.
    const double w2 = 1 / (l * cp) - (r / l) * (r / l);
    // A large R leaves no crossing. With L 1 µH, Cp 1 pF and R 1 kΩ, both terms are 1e18, w2 is 0,
    // and the result is none.
    if (!(w2 > 0)) return std::nullopt;
    return std::sqrt(w2) / (2 * std::numbers::pi);
}

}  // namespace fit
