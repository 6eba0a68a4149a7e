// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/sorting_choices.h"

#include <charconv>
#include <optional>

namespace settings {
namespace {

template <typename T>
std::optional<T> Number(std::string_view text, T low, T high) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !(value >= low && value <= high))
        return std::nullopt;
    return value;
}

// Typed texts stay on their one line.
bool OneLine(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

TSortingChoices ReadSortingChoices(std::string_view text) {
    TSortingChoices c;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == "bins") {
            c.bins = value;
        } else if (key == "settle") {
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
    }
    return c;
}

std::string WriteSortingChoices(const TSortingChoices& c) {
    std::string out;
    auto line = [&out](std::string_view key, std::string_view value) {
        if (!OneLine(value)) return;
        out.append(key).append("=").append(value).append("\n");
    };
    char spread[32];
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
