// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fit/fit.h"

// A fit written out: one JSON object for programs, English lines for the
// command line, and "value prefix-unit" pieces both the tool and the window use.
namespace fit {

// {"model": ..., "params": {...}, "uncertainty": {...}, "bounds": {...},
//  "srf_hz": ..., "srf_in_range": ..., "rms_error_percent": ..., "points": N}
// An element reported as a bound is null in params and uncertainty and has
// its bound in bounds. No line end.
std::string FitJson(const TFit& fit);

// Lines for a person, each ending in LF:
//   model: capacitor, 14 points
//   C    100.0 µF ± 0.05 µF
//   ESL  < 3.1 nH
//   self-resonance: 71.18 kHz, inside the swept range
//   RMS error: 0.08 %
std::string FitText(const TFit& fit);

// The fit as a block of ';'-separated lines (CR LF) to follow a sweep's CSV
// rows after an empty line: "model;capacitor", a header
// "element;value;uncertainty;upper_bound", a line per element by its JSON key
// (value and uncertainty empty for a bound, the bound empty otherwise), then
// "srf_hz;..." (empty without one), "srf_in_range;1|0",
// "rms_error_percent;..." and "points;N".
std::string FitCsvBlock(const TFit& fit);

// `value` with an SI prefix and `unit`, `digits` significant digits:
// 1.5e-9, "H" -> "1.5 nH". `prefixOf` picks the prefix when given (so an
// uncertainty reads in the value's prefix).
std::string SiText(double value, std::string_view unit, int digits = 4,
                   std::optional<double> prefixOf = std::nullopt);

}  // namespace fit
