// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "log/stat_plot.h"
#include "log/statistics.h"

// What the statistics window shows, kept row by row whether it is open or not.
struct TLogStatistics {
    logcore::TStatistics figures;
    logcore::TTrendThinning primaryTrend;
    logcore::TTrendThinning secondaryTrend;
    logcore::TDeviationHistogram histogram;
    // Bands of the latest row, drawn over the plots.
    std::optional<logcore::TToleranceBand> primaryBand;
    std::optional<logcore::TToleranceBand> secondaryBand;
};
