// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/deflated_part.h"
#include "export/sheet_cells.h"

// A workbook of a few sheets, each filled row by row and not kept: rows are
// deflated as they come, so a long sheet costs no memory. Written as
// "<path>.part" at Finish and renamed to its name only when complete, so a
// reader never sees a half-written one.
namespace exporter {

struct TSheetLayout {
    std::string name;           // empty or unusable: "SheetN"
    bool frozenHeader = false;  // the first row stays in view
    bool filter = false;        // an autofilter over the whole table
    double leftMargin = 0.7;    // print margins, inches
    double rightMargin = 0.7;
};

class TWorkbookFile {
  public:
    TWorkbookFile();
    ~TWorkbookFile();
    TWorkbookFile(const TWorkbookFile&) = delete;
    TWorkbookFile& operator=(const TWorkbookFile&) = delete;

    // Where the workbook goes; false with the reason when it cannot go there.
    bool Open(const std::string& target, std::string& error);
    // The next sheet, numbered from 0, with `columns` columns.
    int AddSheet(const TSheetLayout& layout, int columns);

    // Cell `column` of the sheet's current row; `shown` is the cell as the
    // user saw it (for the column's width), empty to measure the cell itself.
    // False once the workbook cannot be written.
    bool Write(int sheet, int column, const TCell& cell, std::string_view shown = {});
    // Ends the sheet's current row.
    bool EndRow(int sheet);
    bool Failed() const;

    // Writes the file; false with the reason, and no file left behind, when
    // it cannot be written.
    bool Finish(std::string& error);

  private:
    struct TSheet;
    bool Fail(std::string reason);
    // Closes and removes the unfinished file, if any.
    void DropPart();
    // The package's small parts.
    std::string ContentTypes() const;
    std::string Workbook() const;
    std::string WorkbookRelationships() const;

    std::string path_, partPath_;
    std::FILE* out_ = nullptr;  // the part file, open from Open to Finish
    std::vector<std::unique_ptr<TSheet>> sheets_;
    std::string error_;
    // Last: the worker goes first, while the sheets it deflates into remain.
    std::unique_ptr<TDeflateWorker> worker_;
};

}  // namespace exporter
