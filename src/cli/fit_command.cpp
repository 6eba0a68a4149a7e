// SPDX-License-Identifier: GPL-3.0-or-later
// rlc-meter fit: a part's equivalent circuit from the points of its sweep.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/arg_parser.h"
#include "cli/commands.h"
#include "cli/fit_option.h"
#include "cli/input_file.h"
#include "fit/fit.h"
#include "fit/fit_text.h"
#include "fit/sweep_points.h"

namespace cli {
namespace {

constexpr const char* kUsage =
    "usage: rlc-meter fit SWEEP.csv [--model auto|capacitor|inductor|resistor]\n"
    "                     [--format text|json]\n";

constexpr const char* kHelp =
    "Fits an equivalent circuit to the points of a sweep (the CSV that rlc-meter\n"
    "sweep or the sweep window writes) and prints its elements with their standard\n"
    "uncertainty, the self-resonant frequency and the RMS relative residual.\n"
    "\n"
    "  --model M    capacitor: C, ESR and ESL in series; inductor: L and Rs in\n"
    "               series, Cp across both; resistor: R and Ls in series, Cp across\n"
    "               both; auto (default): the one that explains the points best with\n"
    "               sound elements. An element the points cannot show is given as an\n"
    "               upper bound (ESL < 3 nH)\n"
    "  --format F   text (default) or json: one object with model, params,\n"
    "               uncertainty, bounds, srf_hz, srf_in_range, rms_error_percent and\n"
    "               points\n"
    "\n"
    "Examples:\n"
    "  rlc-meter fit part.csv\n"
    "  rlc-meter fit part.csv --model inductor --format json\n"
    "\n"
    "Exit status: 0 fitted, 1 the file could not be read, is no sweep, has too few\n"
    "points for the model or cannot be fitted, 2 wrong usage.\n";

}  // namespace

// Takes exactly one sweep file, which is read whole, parsed as sweep CSV, fitted, and printed to
// stdout as text or JSON. Each read, parse or fit failure goes through Fail with status 1; a
// status from Parse or Refuse ends the command as it stands.
int RunFit(const std::vector<std::string>& args) {
    TArgParser parser("fit", kUsage, kHelp);
    // Both options take a value; neither is a flag.
    for (const char* name : {"--model", "--format"}) parser.Value({name});
    parser.Positional(1, "only one sweep file");
    // A status from Parse ends the command at once, before any option is read.
    if (const std::optional<int> status = parser.Parse(args)) return *status;
    std::string error;
    std::optional<std::string> format;
    std::optional<fit::TModel> model;
    // An empty `model` means auto, so Fit chooses the model. An empty `format` compares unequal to
    // "json" below, so no --format gives text.
    if (!ReadFitModel(parser, "--model", model, error) ||
        !parser.Choice("--format", {"text", "json"}, format, error))
        return parser.Refuse(error);
    // Positional(1, ...) limits the count to one, but naming no file still passes Parse, so that
    // case is refused here as usage.
    if (parser.Positionals().empty()) return parser.Refuse("name the sweep file to fit");
    const std::string& path = parser.Positionals()[0];

    std::vector<std::uint8_t> bytes;
    // An unreadable file exits with 1, as the help text promises, not with the usage status.
    if (!ReadInputFile(path, bytes, error)) return parser.Fail(error, 1);
    // The view covers `bytes` without copying, and `bytes` lives until the end of this function.
    const fit::TSweepCsv csv = fit::ReadSweepCsv(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Only a parse with no problem falls through to fitting; each other case returns 1 with a
    // message naming the file.
    switch (csv.problem) {
        case fit::TSweepCsv::TProblem::None:
            break;
        case fit::TSweepCsv::TProblem::NoHeader:
            return parser.Fail(path +
                                   " is no sweep: its first line names no frequency_hz, "
                                   "rs_ohm and xs_ohm columns",
                               1);
        case fit::TSweepCsv::TProblem::BadLine:
            return parser.Fail(path + ": line " + std::to_string(csv.line) + " is no sweep point",
                               1);
    }
    // With `model` empty, Fit picks among the models itself.
    const fit::TFitOutcome outcome = fit::Fit(csv.points, model);
    // No fit in the outcome means failure; FitProblemText names the chosen model, or "any model"
    // for auto.
    if (!outcome.fit) return parser.Fail(path + ": " + FitProblemText(outcome, model), 1);
    // FitJson gets a newline added here, while FitText's result is printed as it comes.
    const std::string out =
        format == "json" ? fit::FitJson(*outcome.fit) + "\n" : fit::FitText(*outcome.fit);
    std::fputs(out.c_str(), stdout);
    return 0;
}

}  // namespace cli
