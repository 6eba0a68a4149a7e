// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/xlsx_writer.h"

#include <algorithm>

#include "export/workbook_file.h"

namespace exporter {

// Gathers the translated header texts, the second sheet's name and the bin names once, so that
// every row uses the same texts.
TSheetOptions SheetOptions(const i18n::TLexicons& lexicons, std::string decimal) {
    TSheetOptions options;
    options.decimal = std::move(decimal);
    options.siHeaders = SiHeaders(lexicons);
    options.siSheetName = SiSheetName(lexicons);
    options.binNames = BinNames(lexicons);
    return options;
}

namespace {

// These indexes follow the order in which Start adds the sheets.
constexpr int kGrid = 0, kNumbers = 1;
// The grid's columns and the bin.
constexpr int kGridColumns = kSheetColumns + 1;

// A table under a frozen header row with an autofilter.
TSheetLayout TableLayout(const std::string& name) {
    TSheetLayout layout;
    layout.name = name;
    layout.frozenHeader = true;
    layout.filter = true;
    return layout;
}

}  // namespace

struct TXlsxWriter::TImpl {
    TWorkbookFile file;
    TSheetOptions options;
    // The index of the next grid row. Row 0 is the grid's header row.
    int gridRow = 0;
};

TXlsxWriter::TXlsxWriter(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}
TXlsxWriter::~TXlsxWriter() = default;

std::unique_ptr<TXlsxWriter> TXlsxWriter::Start(const std::string& path,
                                                const TSheetOptions& options, std::string& error) {
    auto impl = std::make_unique<TImpl>();
    impl->options = options;
    TWorkbookFile& file = impl->file;
    if (!file.Open(path, error)) return nullptr;
    TSheetLayout grid;
    grid.leftMargin = kLeftMarginInches;
    grid.rightMargin = kRightMarginInches;
    // The grid layout has an empty name, so AddSheet names it "Sheet1". An empty siSheetName
    // likewise becomes "Sheet2".
    file.AddSheet(grid, kGridColumns);
    file.AddSheet(TableLayout(options.siSheetName), kSiColumns);
    for (int c = 0; c < kSiColumns; ++c) {
        const std::string& header = options.siHeaders[static_cast<std::size_t>(c)];
        // An empty header text becomes a blank cell, which Write skips, leaving that header cell
        // empty.
        file.Write(kNumbers, c, header.empty() ? TCell{TBlank{}} : TCell{TText{header}});
    }
    file.EndRow(kNumbers);
    if (file.Failed()) {
        // Finish removes the part file that Open made and fills `error` with the first failure.
        file.Finish(error);
        return nullptr;
    }
    return std::unique_ptr<TXlsxWriter>(new TXlsxWriter(std::move(impl)));
}

bool TXlsxWriter::WriteRow(std::span<const std::string, kSheetColumns> cells,
                           const TMeasured* measured) {
    TImpl& w = *impl_;
    const int gridRow = w.gridRow++;
    for (int c = 0; c < kSheetColumns; ++c) {
        const std::string& text = cells[static_cast<std::size_t>(c)];
        // The grid's text is also passed as the shown text, so the column widths follow what the
        // grid displayed, not the classified value.
        w.file.Write(kGrid, c, ClassifyCell(text, gridRow, c, w.options.decimal), text);
    }
    const std::string& binHeader = w.options.siHeaders[kSiBin];
    // The grid's header row, row 0, gets the bin header. Later rows get a bin only when numbers
    // come with them; other rows leave the column empty.
    if (gridRow == 0 && !binHeader.empty())
        w.file.Write(kGrid, kSheetColumns, TText{binHeader});
    else if (measured && gridRow > 0)
        w.file.Write(kGrid, kSheetColumns, BinCell(measured->bin, w.options.binNames));
    w.file.EndRow(kGrid);
    // Row 0 is the header row, so it never reaches the numbers sheet, even if numbers are given
    // for it.
    if (measured && gridRow > 0) {
        const TSiRow row = SiRow(cells, *measured, w.options.decimal, w.options.binNames);
        for (int c = 0; c < kSiColumns; ++c)
            w.file.Write(kNumbers, c, row[static_cast<std::size_t>(c)]);
        w.file.EndRow(kNumbers);
    }
    // Write and EndRow refuse work once a failure is recorded, so one false result here stays
    // false for every later row.
    return !w.file.Failed();
}

bool TXlsxWriter::Finish(std::string& error) {
    return impl_->file.Finish(error);
}

bool WriteWorkbook(const std::string& path, const TSheetOptions& options, int rowCount,
                   const std::function<void(int row, TExportRow& out)>& fill, std::string& error) {
    auto writer = TXlsxWriter::Start(path, options, error);
    if (!writer) return false;
    TExportRow row;
    for (int r = 0; r < rowCount; ++r) {
        // The same row is reused for every call. Clearing it first means fill never sees the
        // previous row's texts or numbers.
        for (std::string& c : row.cells) c.clear();
        row.measured.reset();
        fill(r, row);
        // The loop stops at the first failure. Finish still runs afterwards, to report the reason
        // and remove the unfinished file.
        if (!writer->WriteRow(row.cells, row.measured ? &*row.measured : nullptr)) break;
    }
    return writer->Finish(error);
}

bool WriteTableWorkbook(const std::string& path, const std::string& sheetName,
                        const std::vector<std::string>& header, int rowCount,
                        const std::function<void(int row, std::vector<TCell>& out)>& fill,
                        std::string& error) {
    return WriteTablesWorkbook(path, {TTableSheet{sheetName, header, rowCount, fill}}, error);
}

bool WriteTablesWorkbook(const std::string& path, const std::vector<TTableSheet>& sheets,
                         std::string& error) {
    TWorkbookFile file;
    if (!file.Open(path, error)) return false;
    std::vector<TCell> cells;
    for (const TTableSheet& table : sheets) {
        // The header's length sets the sheet's column count, and each row is read only up to that
        // count.
        const auto columns = static_cast<int>(table.header.size());
        const int sheet = file.AddSheet(TableLayout(table.name), columns);
        for (int c = 0; c < columns; ++c)
            file.Write(sheet, c, TText{table.header[static_cast<std::size_t>(c)]});
        file.EndRow(sheet);
        for (int r = 0; r < table.rowCount && !file.Failed(); ++r) {
            // Each row starts as blanks of the header's width, so any cell that fill leaves alone
            // stays empty.
            cells.assign(table.header.size(), TBlank{});
            table.fill(r, cells);
            for (int c = 0; c < columns; ++c)
                file.Write(sheet, c, cells[static_cast<std::size_t>(c)]);
            file.EndRow(sheet);
        }
    }
    // All sheets share one file, so one failure on any sheet means no workbook is written.
    return file.Finish(error);
}

}  // namespace exporter
