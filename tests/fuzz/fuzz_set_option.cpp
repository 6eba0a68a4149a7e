// SPDX-License-Identifier: GPL-3.0-or-later
// --set NAME=VALUE,... as typed.
//
// First byte: bits 0-2 the model (4 and above: none given). The rest: the list.

#include <string>
#include <vector>

#include "cli/set_option.h"
#include "fuzz_support.h"
#include "i18n/lexicon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const i18n::TLexicons lexicons;
    const int modelByte = data[0] & 0x07;
    const std::optional<protocol::TMeterModel> model =
        modelByte < protocol::kModelCount
            ? std::optional(static_cast<protocol::TMeterModel>(modelByte))
            : std::nullopt;
    const std::string text(fuzz::AsText(data + 1, size - 1));
    std::string error;
    const auto choices = cli::ParseSetOption(text, model, lexicons, error);
    if (!choices) {
        fuzz::Check(!error.empty(), "a refused list says why");
        return 0;
    }
    fuzz::Check(!choices->empty(), "a list sets something");
    for (const cli::TSetChoice& c : *choices) {
        if (!c.picker) {
            fuzz::Check(c.name == "rate" && c.index >= 1 && c.index <= 3, "a rate code");
            continue;
        }
        fuzz::Check(c.index >= 0, "a picker item");
        if (!model) continue;
        // The item as the help lists it picks the same item.
        const std::vector<std::string> allowed = cli::AllowedValues(c.name, *model, lexicons);
        fuzz::Check(c.index < static_cast<int>(allowed.size()), "an item the model offers");
        const std::string listed = allowed[static_cast<std::size_t>(c.index)];
        const std::string spelling = listed.substr(0, listed.find(" ("));
        std::string again;
        const auto reread = cli::ParseSetOption(c.name + "=" + spelling, model, lexicons, again);
        fuzz::Check(reread && reread->size() == 1 && reread->front().index == c.index,
                    "the listed value picks the item");
    }
    // The window's way of applying them takes any accepted list.
    protocol::TMeterSettings settings;
    const auto on = model.value_or(protocol::TMeterModel::Ks15);
    if (model) cli::ApplySetChoices(*choices, settings, on, lexicons);
    return 0;
}
