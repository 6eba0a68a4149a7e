// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/fit_option.h"

namespace cli {

bool ReadFitModel(const TArgParser& p, const char* name, std::optional<fit::TModel>& model,
                  std::string& error) {
    // Reset first so a value the caller held before never survives an absent or "auto" option.
    model.reset();
    const auto v = p.Get(name);
    if (!v || *v == "auto") return true;
    model = fit::ParseModel(*v);
    if (model) return true;
    error = std::string(name) + " must be " + kFitModels;
    return false;
}

std::string FitProblemText(const fit::TFitOutcome& outcome, std::optional<fit::TModel> model) {
    // With `model` set to capacitor, `which` reads "the capacitor model"; with no model it reads
    // "any model".
    const std::string which =
        model ? "the " + std::string(fit::ModelName(*model)) + " model" : "any model";
    // Only TooFewPoints adds kMinPoints to the message; every other problem gets the generic
    // sentence below.
    if (outcome.problem == fit::TFitProblem::TooFewPoints)
        return "too few points for " + which + ": " + std::to_string(fit::kMinPoints) +
               " measured frequencies needed";
    return "the points cannot be fitted with " + which;
}

}  // namespace cli
