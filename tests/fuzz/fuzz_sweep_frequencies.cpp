// SPDX-License-Identifier: GPL-3.0-or-later
// A sweep's frequency list as typed.
//
// First byte: bits 0-1 the model. The rest: the list.

#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "protocol/model.h"
#include "sweep/sweep_format.h"

using Problem = sweep::TFrequencyList::TProblem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte only picks the model: masking with 0x03 keeps values 0 to 3, and the
    // remaining bytes are the typed list.
    const auto model = static_cast<protocol::TMeterModel>(data[0] & 0x03);
    const std::string_view text = fuzz::AsText(data + 1, size - 1);
    const sweep::TFrequencyList list = sweep::ParseFrequencyList(text, model);

    if (list.problem != Problem::None) {
        // An Empty problem has no item to quote; any other refusal must name an item that is found
        // verbatim in the typed text.
        fuzz::Check(list.problem == Problem::Empty || text.find(list.item) != std::string::npos,
                    "the refused item as typed");
        return 0;
    }
    fuzz::Check(!list.indices.empty(), "a list has a frequency");
    const int maxIndex = protocol::ModelInfo(model).maxFreqIndex;
    std::string named;
    // While each index is checked, the loop rebuilds the list as comma-separated frequency texts,
    // the way a sweep would name them.
    for (std::size_t i = 0; i < list.indices.size(); ++i) {
        const int index = list.indices[i];
        fuzz::Check(index >= 1 && index <= maxIndex, "an index the model offers");
        fuzz::Check(std::count(list.indices.begin(), list.indices.end(), index) == 1, "no repeat");
        named += (i ? "," : "") + sweep::FrequencyText(protocol::TableFrequencyHz(index, model));
    }
    // The frequencies as a sweep names them give the same list.
    const sweep::TFrequencyList again = sweep::ParseFrequencyList(named, model);
    // Comparing the vectors also requires the same order, so the reparse must give the indices in
    // the order the first parse did.
    fuzz::Check(again.problem == Problem::None && again.indices == list.indices,
                "named frequencies read back");
    return 0;
}
