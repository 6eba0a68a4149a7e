// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "export/sheet_cells.h"

// The XML of a worksheet's cells, written straight into a buffer: an export
// writes millions of cells, so nothing here allocates or formats through
// printf.
namespace exporter {

// Characters of a UTF-8 text.
std::size_t Utf8Length(std::string_view text);

// Column width in the spreadsheet's character units for a column whose widest
// text has `characters` characters; `filterButton` leaves room for an
// autofilter's button beside a header.
double ColumnWidth(std::size_t characters, bool filterButton = false);

}  // namespace exporter

namespace exporter::xml {

// A sheet holds at most this many rows and columns.
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
// A cell holds at most this many characters.
inline constexpr std::size_t kMaxTextCharacters = 32767;

// Style index of a date and time cell in the workbook's styles.
inline constexpr int kDateTimeStyle = 1;

// "A", "B" … "Z", "AA" … for column 0, 1 …
void AppendColumnName(std::string& out, int column);

// `text` as XML character data: &, < and > escaped, quotes too (so it also
// serves inside an attribute), and control characters XML cannot carry as
// "_xHHHH_", as spreadsheets write them.
void AppendEscaped(std::string& out, std::string_view text);

// The shortest text that reads back as exactly `value`; nothing and false
// for a value that is not finite, which a sheet cannot hold.
bool AppendNumber(std::string& out, double value);

// Days since 1899-12-30 with the time of day as the fraction: how a
// spreadsheet stores a date and time.
double SpreadsheetSerial(const TDateTime& t);

// One cell at `column` of row `row` (both from 0), with its address (some
// readers place a cell without one nowhere). An empty cell, and a number that is not finite, write
// nothing. False when the cell cannot be written: a text longer than a cell holds.
bool AppendCell(std::string& out, std::uint32_t row, int column, const TCell& cell);

// The stored width of a column that should show `width` characters, as
// spreadsheets keep it (whole pixels of a 7-pixel digit plus padding).
double StoredColumnWidth(double width);

}  // namespace exporter::xml
