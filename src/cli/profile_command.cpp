// SPDX-License-Identifier: GPL-3.0-or-later
// rlc-meter profile: a .hex1 profile as JSON, every stored field of every
// entry plus the texts of its row in the window's profile view.

#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/json_out.h"
#include "cli/options.h"
#include "i18n/lexicon.h"
#include "profiles/profile_file.h"
#include "profiles/profile_view.h"
#include "protocol/settings.h"

namespace cli {
namespace {

constexpr const char* kUsage = "usage: rlc-meter profile FILE.hex1 [--lang ru|en] [--model N]\n";

// These defaults stand when an option is absent: Russian texts and model 0.
struct TProfileOptions {
    std::string lang = "ru";
    int model = 0;
    std::string file;
};

bool ReadArgs(const TArgParser& p, TProfileOptions& opt, std::string& error) {
    std::optional<std::string> lang;
    if (!p.Choice("--lang", {"ru", "en"}, lang, error)) return false;
    // `lang` is empty when --lang is absent, so the default "ru" stays.
    if (lang) opt.lang = *lang;
    if (const auto model = p.Get("--model"); model && !ParseModelOption(*model, opt.model, error))
        return false;
    if (p.Positionals().empty()) {
        error = "no profile file given";
        return false;
    }
    // Only the first positional is read as the profile file.
    opt.file = p.Positionals()[0];
    return true;
}

// Cells may hold plain strings or optional strings. An empty optional becomes JSON null, so a
// missing cell stays distinct from an empty text "". The branch is chosen at compile time from the
// element type.
template <typename Cells>
std::string JsonTexts(const Cells& cells) {
    std::string j = "[";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) j += ",";
        if constexpr (std::is_same_v<typename Cells::value_type, std::string>)
            j += JsonString(cells[i]);
        else
            j += cells[i] ? JsonString(*cells[i]) : "null";
    }
    return j + "]";
}

std::string ReferenceJson(const std::string& tolerance, int parameter, int unit,
                          const std::string& reference) {
    // "off" tells whether the tolerance text equals profiles::kToleranceOff, so a reader need not
    // know that text.
    return "{\"tolerance\":" + JsonString(tolerance) +
           ",\"off\":" + (tolerance == profiles::kToleranceOff ? "true" : "false") +
           ",\"parameter\":" + std::to_string(parameter) + ",\"unit\":" + std::to_string(unit) +
           ",\"reference\":" + JsonString(reference) + "}";
}

std::string EntryJson(const profiles::TProfileEntry& e, std::int32_t number,
                      protocol::TMeterModel model, std::uint8_t currentFreqIndex,
                      const i18n::TLexicons& lexicons) {
    // `number` is 1-based, as RunProfile counts entries. The settings follow as a plain integer
    // array in stored order, and "view" holds the row's cells as the profile view shows them.
    std::string j = "{\"number\":" + std::to_string(number);
    j += ",\"name\":" + JsonString(e.name);
    j += ",\"startPosition\":" + std::to_string(e.startPosition);
    j += ",\"primary\":" +
         ReferenceJson(e.primaryTolerance, e.primaryParameter, e.primaryUnit, e.primaryReference);
    j += ",\"secondary\":" + ReferenceJson(e.secondaryTolerance, e.secondaryParameter,
                                           e.secondaryUnit, e.secondaryReference);
    j += ",\"settings\":[";
    for (std::size_t i = 0; i < e.settings.size(); ++i) {
        if (i) j += ",";
        j += std::to_string(e.settings[i]);
    }
    j += "],\"view\":" +
         JsonTexts(profiles::ProfileRowCells(e, number, model, currentFreqIndex, lexicons));
    return j + "}";
}

}  // namespace

int RunProfile(const std::vector<std::string>& args) {
    TArgParser parser("profile", kUsage);
    parser.Value({"--lang"});
    parser.Value({"--model"});
    parser.Positional(1, "only one profile file");
    if (const std::optional<int> status = parser.Parse(args)) return *status;
    TProfileOptions opt;
    std::string error;
    if (!ReadArgs(parser, opt, error)) return parser.Refuse(error);
    std::vector<std::uint8_t> bytes;
    // A file that cannot be read ends with status 2 before any output.
    if (!ReadInputFile(opt.file, bytes, error)) {
        std::cerr << "rlc-meter profile: " << error << "\n";
        return 2;
    }
    profiles::TProfile profile = profiles::ReadProfile(bytes);
    int status = 0;
    // A damaged profile still gives JSON for its whole entries, with status 1. When nothing can be
    // salvaged the command ends with 1 and prints no JSON.
    if (!profile.Ok()) {
        std::cerr << "rlc-meter profile: " << opt.file
                  << ": damaged profile: " << profiles::DamageReason(profile.damage) << "\n";
        // The whole entries in front of a cut are still worth seeing.
        const std::optional<profiles::TSalvage> salvage = profiles::Salvage(bytes);
        if (!salvage) return 1;
        std::cerr << "rlc-meter profile: showing the " << salvage->whole << " whole entries of "
                  << salvage->counted << "\n";
        // The salvaged bytes go through ReadProfile again, so the entries shown are parsed just as
        // a sound file's would be.
        profile = profiles::ReadProfile(profiles::Salvaged(bytes));
        status = 1;
    }

    i18n::TLexicons lexicons;
    {
        std::string langError;
        // The language loads after the profile is read, so a damage report can come before a
        // language error that ends with 2.
        if (!LoadToolLanguage(opt.lang, std::nullopt, lexicons, langError)) {
            std::fprintf(stderr, "rlc-meter profile: %s\n", langError.c_str());
            return 2;
        }
    }
    // opt.model is 0 by default or checked to be 0 to 3 by ParseModelOption, so the cast only sees
    // those numbers.
    const auto model = static_cast<protocol::TMeterModel>(opt.model);
    // The view as the window shows it right after start-up: factory settings,
    // so the meter is not at DC.
    protocol::TMeterSettings current;
    protocol::TMeterState state;
    protocol::ApplyDefaults(current, state);

    // Entry n is entries[n-1], so the numbers in the output run from 1 to count.
    std::string j = "{\"count\":" + std::to_string(profile.Count());
    j += ",\"header\":" + JsonTexts(profiles::ProfileHeaderCells(lexicons));
    j += ",\"entries\":[";
    for (std::int32_t n = 1; n <= profile.Count(); ++n) {
        if (n > 1) j += ",";
        j += EntryJson(profile.entries[static_cast<std::size_t>(n - 1)], n, model,
                       current.FreqIndex(), lexicons);
    }
    j += "]}";
    std::cout << j << "\n";
    return status;
}

}  // namespace cli
