// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/sweep_points.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace fit {
namespace {

// Splits at every ';', with no quoting or escaping. Each separator yields a field, so "a;;b" gives
// "a", "", "b", a trailing ';' gives an empty last field, and an empty line gives one empty field.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    while (true) {
        const auto semi = line.find(';');
        out.push_back(line.substr(0, semi));
        if (semi == std::string_view::npos) return out;
        line.remove_prefix(semi + 1);
    }
}

// Trims only spaces, not tabs. The value is accepted only if from_chars consumes the whole trimmed
// text and the result is finite. For example, " 12 " gives 12 and "1e3" gives 1000, while "",
// "12x", "+5", "inf" and "nan" give nothing.
std::optional<double> Number(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    double v = 0;
    // from_chars ignores the locale, so a decimal comma such as "1,5" stops after "1" and is
    // refused by the end check below.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

}  // namespace

// Keeps the sweep's order and turns the integer frequency into a double. Points with zero or
// negative readingsUsed are dropped.
std::vector<TImpedancePoint> PointsOf(const std::vector<sweep::TSweepPoint>& points) {
    std::vector<TImpedancePoint> out;
    for (const sweep::TSweepPoint& p : points)
        if (p.readingsUsed > 0) out.push_back({static_cast<double>(p.frequencyHz), p.Rs, p.Xs});
    return out;
}

TSweepCsv ReadSweepCsv(std::string_view text) {
    TSweepCsv out;
    // A byte-order mark, as spreadsheet programs leave one.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // Counts every line read, the header included, so a BadLine number matches the line as a text
    // editor shows it.
    int lineNo = 0;
    // The columns stay -1 until the header sets them. If a name appears twice, the later column
    // wins, because the loop assigns on each match.
    int hzAt = -1, rAt = -1, xAt = -1;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without '\n' takes the rest of the text, which ends the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // Strips the '\r' of CRLF line ends, so Windows files give the same fields and the same
        // empty-line stop.
        if (line.ends_with('\r')) line.remove_suffix(1);
        ++lineNo;
        const auto fields = Fields(line);
        // An empty first line splits into one empty field, matches no name and so gives NoHeader.
        if (lineNo == 1) {
            for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
                const auto f = fields[static_cast<std::size_t>(i)];
                if (f == "frequency_hz") hzAt = i;
                if (f == "rs_ohm") rAt = i;
                if (f == "xs_ohm") xAt = i;
            }
            if (hzAt < 0 || rAt < 0 || xAt < 0) {
                out.problem = TSweepCsv::TProblem::NoHeader;
                return out;
            }
            continue;
        }
        // An empty line after the header ends the points; whatever follows is not read.
        if (line.empty()) break;
        // A line with fewer fields than the header yields empty text for the missing columns. A
        // missing frequency then fails Number and makes the line a BadLine.
        const auto field = [&](int at) {
            return at < static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(at)]
                                                        : std::string_view();
        };
        const auto hz = Number(field(hzAt));
        if (!hz) {
            out.problem = TSweepCsv::TProblem::BadLine;
            out.line = lineNo;
            return out;
        }
        // Only truly empty fields mark a point without a reading. A field holding only spaces is
        // not empty here, so it reaches Number, trims to nothing and makes the line a BadLine.
        if (field(rAt).empty() || field(xAt).empty()) continue;  // no reading
        const auto r = Number(field(rAt));
        const auto x = Number(field(xAt));
        if (!r || !x) {
            out.problem = TSweepCsv::TProblem::BadLine;
            out.line = lineNo;
            return out;
        }
        out.points.push_back({*hz, *r, *x});
    }
    // Empty text, or text holding only the byte-order mark, never enters the loop. A header with
    // no points after it is not a problem and gives an empty point list.
    if (lineNo == 0) out.problem = TSweepCsv::TProblem::NoHeader;
    return out;
}

}  // namespace fit
