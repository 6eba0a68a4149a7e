// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "log/axis_ticks.h"
#include "sweep/sweep.h"

// What the sweep window shows, worked out without a toolkit: the table's
// cells, a sweep's name and the plots' axes.
namespace sweep {

// Columns of the table: frequency, |Z|, θ, Rs, Xs, L, C, D, Q, spread in
// percent, settled.
inline constexpr int kTableColumns = 11;
using TTableRow = std::array<std::string, kTableColumns>;

struct TTableTexts {
    std::string decimal = ",";  // the window's decimal mark
    std::string unresolved;     // a figure the meter does not resolve: "—"
    std::string yes;
    std::string no;
};

// Five significant digits, no thousands grouping, `decimal` as the decimal
// mark, exponent form only for very small or large values: "15960",
// "1000,1", "2,8e-08". The same whatever the system's locale.
std::string TableNumber(double value, const std::string& decimal);

// A point's row. A frequency that took no reading shows only its frequency
// and "no"; figures the meter does not resolve show `unresolved`.
TTableRow TableRow(const TSweepPoint& point, const TTableTexts& texts);

// The name a sweep goes under: the entry name the user gave, else the
// part's reading and the time it started ("C 100,00 нФ, 12:03"). Runs of
// blanks in the reading count as one.
std::string SweepName(std::string_view entry, std::string_view reading, std::string_view time);

// A linear plot axis: round ticks over the values, and a range with room
// beyond the outermost values, so no point sits on the plot's border.
// Values are plotted divided by 10^ticks.exponent; low and high are in
// plotted units.
struct TLinearAxis {
    logcore::TAxisTicks ticks;
    double low = 0;
    double high = 1;
};
TLinearAxis LinearAxis(double low, double high);

// A logarithmic axis over positive values: whole decades, one more where a
// value lies on (or within a hair of) the decade's edge.
std::pair<double, double> DecadeRange(double low, double high);

}  // namespace sweep
