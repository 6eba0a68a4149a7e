// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "cli/arg_parser.h"
#include "fit/fit.h"

// The model option of `fit` and `sweep --fit`, and why a fit gave nothing.
namespace cli {

inline constexpr const char* kFitModels = "auto, capacitor, inductor or resistor";

// `name`'s value: auto (empty `model`) or a model; false with the refusal.
// Not given: true, `model` empty.
bool ReadFitModel(const TArgParser& p, const char* name, std::optional<fit::TModel>& model,
                  std::string& error);

// "too few points for the capacitor model: 2, 3 needed", ...
std::string FitProblemText(const fit::TFitOutcome& outcome, std::optional<fit::TModel> model);

}  // namespace cli
