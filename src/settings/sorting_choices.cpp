// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/sorting_choices.h"

#include <charconv>
#include <optional>

#include "settings/key_value_lines.h"

namespace settings {
namespace {

// Parses the whole text as T and accepts it only within [low, high]. The negated comparison also
// rejects NaN, and trailing characters such as in "3x" fail the end check.
template <typename T>
std::optional<T> Number(std::string_view text, T low, T high) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !(value >= low && value <= high))
        return std::nullopt;
    return value;
}

}  // namespace

TSortingChoices ReadSortingChoices(std::string_view text) {
    TSortingChoices c;
    ReadKeyValueLines(text, [&c](std::string_view key, std::string_view value) {
        if (key == "bins") {
            // Bins and both bounds are stored exactly as typed, without checking.
            c.bins = value;
        } else if (key == "settle") {
            // The bounds' types pick T. Settle and set_size parse as int, so "3.5" fails on the
            // leftover ".5", while spread parses as double. A rejected value keeps the current
            // one.
            c.settle = Number(value, 2, 50).value_or(c.settle);
        } else if (key == "spread") {
            c.spread = Number(value, 0.01, 20.0).value_or(c.spread);
        } else if (key == "beep") {
            if (value == "0" || value == "1") c.beep = value == "1";
        } else if (key == "set_size") {
            c.setSize = Number(value, 2, 1000).value_or(c.setSize);
        } else if (key == "within") {
            c.within = value;
        } else if (key == "within2") {
            c.within2 = value;
        }
    });
    return c;
}

std::string WriteSortingChoices(const TSortingChoices& c) {
    std::string out;
    auto line = [&out](std::string_view key, std::string_view value) {
        AppendKeyValueLine(out, key, value);
    };
    char spread[32];
    // Spread is printed in the shortest form that reads back exactly. If that does not fit in 32
    // characters, "0.5" is written instead.
    const auto [end, ec] = std::to_chars(spread, spread + sizeof spread, c.spread);
    line("bins", c.bins);
    line("settle", std::to_string(c.settle));
    line("spread", ec == std::errc{} ? std::string_view(spread, end - spread) : "0.5");
    line("beep", c.beep ? "1" : "0");
    line("set_size", std::to_string(c.setSize));
    line("within", c.within);
    line("within2", c.within2);
    return out;
}

}  // namespace settings
