// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <complex>
#include <optional>
#include <string_view>

// Equivalent circuits of a part: three elements each, and the impedance they
// make at a frequency.
namespace fit {

enum class TModel { Capacitor, Inductor, Resistor };

// "capacitor", "inductor", "resistor".
std::string_view ModelName(TModel model);
std::optional<TModel> ParseModel(std::string_view text);

// The elements, in the order a model holds them; the first is the part's
// own (C, L or R), the others its parasitics.
//   capacitor: C, ESR, ESL in series
//   inductor:  L and Rs in series, Cp across both
//   resistor:  R and Ls in series, Cp across both
enum class TElement { C, Esr, Esl, L, Rs, Cp, R, Ls };
std::array<TElement, 3> ElementsOf(TModel model);

// "C", "ESR", "ESL", "L", "Rs", "Cp", "R", "Ls": the symbols engineers write.
std::string_view ElementSymbol(TElement element);

// Machine names with units ("c_farad", "esr_ohm", ...), and the unit alone.
std::string_view ElementKey(TElement element);
std::string_view ElementUnit(TElement element);  // "F", "Ω" or "H"

using TComplex = std::complex<double>;

// The impedance of the model's circuit with these element values at `hz`.
TComplex ModelImpedance(TModel model, const std::array<double, 3>& values, double hz);

// Where the circuit's reactance turns sign (series resonance of the
// capacitor, the parallel one of the others); empty when it has none.
std::optional<double> ResonanceHz(TModel model, const std::array<double, 3>& values);

}  // namespace fit
