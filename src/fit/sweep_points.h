// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fit/fit.h"
#include "sweep/sweep.h"

// The points a fit works on, from a sweep in memory or from its CSV.
namespace fit {

// The points that took a reading; those that took none measured nothing.
std::vector<TImpedancePoint> PointsOf(const std::vector<sweep::TSweepPoint>& points);

// A sweep's CSV as `rlc-meter sweep` and the sweep window write it: a header
// naming the fields (';' between them), one point a line, up to the end or
// the first empty line (a fit saved with the points follows it). Columns are
// found by name, so added or renamed ones do not matter; a point whose
// resistance or reactance is empty took no reading and is left out.
struct TSweepCsv {
    enum class TProblem { None, NoHeader, BadLine };
    TProblem problem = TProblem::None;
    int line = 0;  // of a BadLine, from 1
    std::vector<TImpedancePoint> points;
};
TSweepCsv ReadSweepCsv(std::string_view text);

}  // namespace fit
