// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "display/screen_state.h"
#include "log/journal.h"

// A log row as the JSON object of `rlc-meter log --format jsonl`. The command
// line and the window's publishing both write it here, so a row published
// from the window is the same object the tool writes for it.
namespace cli {

// Read-out controls of the extra columns, in column order.
const std::vector<std::string>& ReadoutColumns();

// What the screen adds to a row: the panel it showed ("rlcd", "rd" or "u")
// and the read-out texts of ReadoutColumns(), empty off their panel.
struct TRowScreen {
    const char* display = "rlcd";
    std::vector<std::string> readouts;
};
TRowScreen RowScreen(const display::TScreenState& screen);

// The frame's bytes in lower-case hex (18 at most).
std::string FrameHex(std::span<const std::uint8_t> frame);

// The object and its line end. Deviations are none while their tolerance is off.
std::string RowJson(const logcore::TJournalRow& row, const TRowScreen& screen,
                    const std::optional<double>& deviation1,
                    const std::optional<double>& deviation2, std::span<const std::uint8_t> frame);

}  // namespace cli
