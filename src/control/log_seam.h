// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class LogGrid;

// What recording and the profiles ask of the log grid. The window puts in the
// log grid area's operations.
struct TLogSeam {
    std::function<LogGrid&()> grid;
    // Empties the log, leaving `rows` rows.
    std::function<void(int rows)> reset;
    std::function<void()> writeHeaders;
    std::function<void(int row, int column)> select;
    // Logs the reading on the screen as the next row.
    std::function<void()> append;
    // Where the log's last row is taken to be, for the export.
    std::function<void(int position)> setPosition;
};
