// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/workbook_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "export/export_target.h"
#include "export/sheet_xml.h"
#include "export/zip_file.h"
#include "platform/utf8_path.h"

namespace exporter {
namespace {

// Rows are collected as XML text until a sheet's buffer reaches this size. Only then does EndRow
// pass the buffer to the worker, so each deflate call gets at least this much text, except the
// final one in Finish.
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::size_t kDateTimeCharacters = 17;  // "dd.mm.yy hh:mm:ss"
// A spreadsheet shows a number in its general format with at most 11 characters.
constexpr std::size_t kMaxNumberCharacters = 11;
// UsableSheetName rejects longer names, counting UTF-8 characters rather than bytes.
constexpr std::size_t kMaxSheetNameCharacters = 31;

constexpr const char* kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelationshipNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Gives the number's printed length, always between 1 and kMaxNumberCharacters. For example,
// 1001.2 prints as "1001.2", which is 6 characters; 1.0/3 prints as "0.3333333333", which is 12
// characters and is capped to 11.
std::size_t NumberCharacters(double v) {
    char text[64];
    // As "%.10G" prints it, at a fraction of printf's cost on every number cell.
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 10).ptr;
    return std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(end - text, 1)),
                    kMaxNumberCharacters);
}

// Text the user saw takes precedence over the cell's own value. Date cells count as their fixed
// printed format. Blanks and any other kind of cell count as 0, and a column whose widest stays 0
// gets no width entry in Head.
std::size_t ShownCharacters(const TCell& cell, std::string_view shown) {
    if (!shown.empty()) return Utf8Length(shown);
    if (const auto* n = std::get_if<TNumber>(&cell)) return NumberCharacters(n->value);
    if (std::holds_alternative<TDateTime>(cell)) return kDateTimeCharacters;
    if (const auto* x = std::get_if<TText>(&cell)) return Utf8Length(x->text);
    return 0;
}

// A name passes only if it is non-empty, at most 31 characters, neither starts nor ends with an
// apostrophe, and contains none of []:*?/\. AddSheet replaces any name that fails with "SheetN".
bool UsableSheetName(std::string_view name) {
    if (name.empty() || Utf8Length(name) > kMaxSheetNameCharacters) return false;
    if (name.front() == '\'' || name.back() == '\'') return false;
    return name.find_first_of("[]:*?/\\") == std::string_view::npos;
}

constexpr const char* kPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

// One font, the fills a spreadsheet insists on, and two cell formats: the
// default and the date with time (xml::kDateTimeStyle).
constexpr const char* kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd.mm.yy hh:mm:ss\"/></numFmts>"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs><cellXfs count=\"2\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// Numbers and escaped texts as the sheet XML writer formats them, returned as strings for
// concatenation into the package's parts.
std::string Number(double v) {
    std::string out;
    xml::AppendNumber(out, v);
    return out;
}

std::string Escaped(std::string_view text) {
    std::string out;
    xml::AppendEscaped(out, text);
    return out;
}

// From A1 to the given corner: "A1:O4", or "$A$1:$O$4" as a formula names it.
std::string Range(int lastColumn, std::uint32_t lastRow, bool absolute = false) {
    const std::string fixed = absolute ? "$" : "";
    std::string out = fixed + "A" + fixed + "1:" + fixed;
    xml::AppendColumnName(out, lastColumn);
    out += fixed + std::to_string(lastRow + 1);
    return out;
}

}  // namespace

// One sheet while it is being filled. Rows are added to chunk as XML text, and chunk is deflated
// into part. The head, which needs the final dimension and column widths, is built only in Finish.
// row is the 0-based index of the current row. widest holds the largest shown character count per
// column.
struct TWorkbookFile::TSheet {
    TSheetLayout layout;
    int columns = 0;
    TDeflatedPart part;
    std::string chunk;
    std::uint32_t row = 0;
    bool rowOpen = false;
    std::vector<std::size_t> widest;
    // The cells written span these rows and columns (the first above the last: none yet).
    std::uint32_t firstCellRow = UINT32_MAX, lastCellRow = 0;
    // These start with first greater than last, so Dimension can tell that no cell has been
    // written yet.
    int firstCellColumn = INT32_MAX, lastCellColumn = 0;

    TSheet(const std::string& folder, TSheetLayout l, int c)
        : layout(std::move(l)), columns(c), part(folder), widest(static_cast<std::size_t>(c), 0) {
        // EndRow hands chunk over only after a whole row has pushed it past kChunkBytes. The extra
        // room lets that last row fit without the string growing.
        chunk.reserve(kChunkBytes + 64 * 1024);
    }

    // The filter is dropped for a sheet with no columns, because Range would then name column -1.
    bool HasFilter() const { return layout.filter && columns > 0; }

    // Everything before the rows, known only once every row is in.
    std::string Head(bool selected) const {
        // Only the first sheet is marked as the selected tab. With a frozen header, the pane
        // splits below row 1 and scrolling starts at A2.
        std::string h = kXmlDeclaration;
        h += std::string("<worksheet xmlns=\"") + kMainNamespace + "\" xmlns:r=\"" +
             kRelationshipNamespace + "\"><dimension ref=\"" + Dimension() +
             "\"/><sheetViews><sheetView" + (selected ? " tabSelected=\"1\"" : "") +
             " workbookViewId=\"0\"";
        if (layout.frozenHeader)
            h += "><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                 "state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView>";
        else
            h += "/>";
        h += "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
        std::string cols;
        // Column entries use 1-based numbers and are written one per column. A column with no
        // measured width keeps the reader's default.
        for (std::size_t c = 0; c < widest.size(); ++c) {
            if (widest[c] == 0) continue;
            const std::string n = std::to_string(c + 1);
            cols += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" +
                    Number(xml::StoredColumnWidth(ColumnWidth(widest[c], HasFilter()))) +
                    "\" customWidth=\"1\"/>";
        }
        if (!cols.empty()) h += "<cols>" + cols + "</cols>";
        h += "<sheetData>";
        return h;
    }

    // "A1" for an empty sheet, else the span of its cells ("A1:J30001"),
    // which some readers take as the sheet's size.
    std::string Dimension() const {
        std::string d;
        // Example: cells from row 0, column 0 to row 30000, column 9 give "A1:J30001". A single
        // cell at row 2, column 1 gives just "B3".
        if (firstCellRow > lastCellRow) return "A1";
        xml::AppendColumnName(d, firstCellColumn);
        d += std::to_string(firstCellRow + 1);
        if (firstCellRow == lastCellRow && firstCellColumn == lastCellColumn) return d;
        d += ':';
        xml::AppendColumnName(d, lastCellColumn);
        d += std::to_string(lastCellRow + 1);
        return d;
    }

    // Everything after the rows.
    std::string Tail() const {
        std::string t = "</sheetData>";
        // The filter's range starts at A1, so it includes the header row, and ends at the last
        // column and the last ended row.
        if (HasFilter()) t += "<autoFilter ref=\"" + Range(columns - 1, LastRow()) + "\"/>";
        t += "<pageMargins left=\"" + Number(layout.leftMargin) + "\" right=\"" +
             Number(layout.rightMargin) +
             "\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
        return t;
    }

    // row counts the rows already ended, so the last written row is row - 1. With no rows it is 0,
    // keeping ranges at A1.
    std::uint32_t LastRow() const { return row > 0 ? row - 1 : 0; }
};

TWorkbookFile::TWorkbookFile() = default;
TWorkbookFile::~TWorkbookFile() {
    worker_.reset();  // before the sheets it may still be deflating into
    DropPart();
}

// Closing comes before removal, and errors from the removal are ignored. Finish sets out_ to null
// once the file has been closed, so this call then does nothing.
void TWorkbookFile::DropPart() {
    if (!out_) return;
    std::fclose(out_);
    out_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(platform::Utf8Path(partPath_), ec);
}

// Only the first reason is kept, and later failures do not replace it. It returns false so callers
// can write "return Fail(...)".
bool TWorkbookFile::Fail(std::string reason) {
    if (error_.empty()) error_ = std::move(reason);
    return false;
}

bool TWorkbookFile::Failed() const {
    return !error_.empty();
}

std::string TWorkbookFile::ContentTypes() const {
    std::string t = kXmlDeclaration;
    t += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    // Sheet part names are numbered from 1 and must match the names Finish gives the zip entries.
    for (std::size_t i = 1; i <= sheets_.size(); ++i)
        t += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
             ".xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    return t + "</Types>";
}

std::string TWorkbookFile::Workbook() const {
    std::string w = kXmlDeclaration;
    w += std::string("<workbook xmlns=\"") + kMainNamespace + "\" xmlns:r=\"" +
         kRelationshipNamespace + "\"><bookViews><workbookView/></bookViews><sheets>";
    std::string names;
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        const TSheet& s = *sheets_[i];
        const std::string n = std::to_string(i + 1);
        // sheetId and rId use the same 1-based number as the sheet's part name, and
        // WorkbookRelationships maps that rId to that part.
        w += "<sheet name=\"" + Escaped(s.layout.name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n +
             "\"/>";
        if (!s.HasFilter()) continue;
        // A spreadsheet keeps an autofilter's range under this hidden name.
        std::string quoted = s.layout.name;
        // Doubles each apostrophe so the name can be quoted in a formula: Bob's becomes
        // 'Bob''s'!$A$1:$P$4. Stepping by 2 skips both the original apostrophe and the one
        // inserted.
        for (std::size_t at = 0; (at = quoted.find('\'', at)) != std::string::npos; at += 2)
            quoted.insert(at, 1, '\'');
        // localSheetId is the 0-based position of the sheet, unlike sheetId.
        names += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(i) +
                 "\" hidden=\"1\">" +
                 Escaped("'" + quoted + "'!" + Range(s.columns - 1, s.LastRow(), true)) +
                 "</definedName>";
    }
    w += "</sheets>";
    if (!names.empty()) w += "<definedNames>" + names + "</definedNames>";
    return w + "</workbook>";
}

std::string TWorkbookFile::WorkbookRelationships() const {
    std::string r = kXmlDeclaration;
    r += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const std::string type = std::string(kRelationshipNamespace) + "/";
    std::size_t i = 1;
    for (; i <= sheets_.size(); ++i)
        r += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + type +
             "worksheet\" Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
    // After the loop, i is one past the last sheet, so the styles part takes the next id. With two
    // sheets that is rId3.
    r += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + type +
         "styles\" Target=\"styles.xml\"/>";
    return r + "</Relationships>";
}

bool TWorkbookFile::Open(const std::string& target, std::string& error) {
    // Through a symbolic link to its file; never over a folder or a device.
    if (!ResolveExportTarget(target, path_, error)) return false;
    // Everything is written to "<target>.part" first. Finish renames it over the target only after
    // it has been fully written and closed.
    partPath_ = path_ + ".part";
    if (!ClearStalePart(partPath_, error)) return false;
    // Made now, so a folder that cannot take the workbook is said before
    // any row is written rather than after the last.
    out_ = platform::OpenFile(platform::Utf8Path(partPath_), "wb");
    if (!out_) {
        error = std::strerror(errno);
        return false;
    }
    // A live worker marks the workbook as open. Finish resets it, so a second Finish reports that
    // the workbook is already finished.
    worker_ = std::make_unique<TDeflateWorker>();
    return true;
}

int TWorkbookFile::AddSheet(const TSheetLayout& layout, int columns) {
    // Each sheet's deflated data goes to a temporary file in the target's folder. A bare file
    // name, with an empty parent, uses ".".
    const std::filesystem::path parent = platform::Utf8Path(path_).parent_path();
    TSheetLayout l = layout;
    // The fallback number is the new sheet's 1-based position. It replaces the requested name when
    // that name is unusable or exactly equal to an earlier sheet's name.
    const std::string fallback = "Sheet" + std::to_string(sheets_.size() + 1);
    const bool taken = std::any_of(sheets_.begin(), sheets_.end(),
                                   [&](const auto& s) { return s->layout.name == l.name; });
    if (!UsableSheetName(l.name) || taken) l.name = fallback;
    sheets_.push_back(std::make_unique<TSheet>(parent.empty() ? "." : platform::PathUtf8(parent),
                                               std::move(l), columns));
    // A part that cannot be made is recorded as the workbook's failure, but the index is still
    // returned. Later writes then return false.
    if (sheets_.back()->part.Failed()) Fail(sheets_.back()->part.Error());
    return static_cast<int>(sheets_.size()) - 1;
}

bool TWorkbookFile::Write(int sheet, int column, const TCell& cell, std::string_view shown) {
    if (!error_.empty()) return false;
    // The sheet index is not checked. It must come from AddSheet.
    TSheet& s = *sheets_[static_cast<std::size_t>(sheet)];
    // Columns outside the sheet and blank cells are skipped but still count as success. This means
    // a row whose cells are all blank writes no row element at all, yet still uses up a row number
    // at EndRow.
    if (column < 0 || column >= s.columns || std::holds_alternative<TBlank>(cell)) return true;
    // xml::kMaxRows caps the sheet. The count includes the header row and any blank rows.
    if (s.row >= xml::kMaxRows) return Fail("more rows than a sheet holds (1 048 576)");
    if (!s.rowOpen) {
        s.chunk += "<row r=\"";
        s.chunk += std::to_string(s.row + 1);
        s.chunk += "\">";
        s.rowOpen = true;
    }
    // The row's opening tag must come before its first cell, so it is written here only when a
    // cell is actually written.
    if (!xml::AppendCell(s.chunk, s.row, column, cell))
        return Fail("a text in row " + std::to_string(s.row + 1) +
                    " is longer than a cell holds (32 767 characters)");
    s.firstCellRow = std::min(s.firstCellRow, s.row);
    // Rows only advance, so the current row is always the last row that has a cell.
    s.lastCellRow = s.row;
    s.firstCellColumn = std::min(s.firstCellColumn, column);
    s.lastCellColumn = std::max(s.lastCellColumn, column);
    std::size_t& w = s.widest[static_cast<std::size_t>(column)];
    // The widest shown text sets the column width, and the Head builds the width entries from it.
    w = std::max(w, ShownCharacters(cell, shown));
    return true;
}

bool TWorkbookFile::EndRow(int sheet) {
    if (!error_.empty()) return false;
    TSheet& s = *sheets_[static_cast<std::size_t>(sheet)];
    // The row number advances even when the row wrote nothing. This keeps sheet rows in step with
    // the caller's rows.
    if (s.rowOpen) s.chunk += "</row>";
    s.rowOpen = false;
    ++s.row;
    // A part that has already failed is reported here, before more data is handed to it.
    if (s.chunk.size() >= kChunkBytes) {
        if (s.part.Failed()) return Fail(s.part.Error());
        worker_->Deflate(s.part, s.chunk, false);
    }
    return true;
}

bool TWorkbookFile::Finish(std::string& error) {
    if (!worker_) {
        error = "the workbook is already finished";
        return false;
    }
    if (error_.empty()) {
        for (auto& s : sheets_) {
            // The pointer difference gives the sheet's index. A row still open is ended here so
            // its closing tag comes before the tail.
            if (s->rowOpen) EndRow(static_cast<int>(&s - sheets_.data()));
            s->chunk += s->Tail();
            // The final deflate call finishes each part's stream. This happens only while no error
            // is recorded; otherwise the parts are left unfinished and no zip is written.
            worker_->Deflate(s->part, s->chunk, true);
        }
    }
    // Waits for every queued deflate to finish. Only after that are the parts' errors and sizes
    // final.
    worker_->Drain();
    for (auto& s : sheets_)
        if (s->part.Failed()) Fail(s->part.Error());

    if (error_.empty()) {
        {
            // Inside its own block, the zip writer is destroyed before out_ is closed. Its small
            // parts are stored uncompressed. Each sheet is its head, deflated on its own, followed
            // by the rows already deflated into its part.
            TZipFile zip(out_);
            zip.AddStored("[Content_Types].xml", ContentTypes());
            zip.AddStored("_rels/.rels", kPackageRelationships);
            zip.AddStored("xl/workbook.xml", Workbook());
            zip.AddStored("xl/_rels/workbook.xml.rels", WorkbookRelationships());
            zip.AddStored("xl/styles.xml", kStyles);
            for (std::size_t i = 0; i < sheets_.size(); ++i) {
                const std::string head = sheets_[i]->Head(i == 0);
                zip.AddDeflated("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", head,
                                DeflateHead(head), sheets_[i]->part);
            }
            std::string zipError;
            if (!zip.Close(zipError)) Fail(zipError);
        }
        const int closed = std::fclose(out_);
        out_ = nullptr;
        // A buffered write can fail only when the file is closed, so fclose's result is a failure
        // too.
        if (closed != 0) Fail(std::strerror(errno));
        if (error_.empty()) {
            const std::error_code replaced =
                platform::RenameReplacing(platform::Utf8Path(partPath_), platform::Utf8Path(path_));
            if (replaced) Fail("cannot rename the finished workbook: " + replaced.message());
        }
        // A failure at any step, including the rename, removes the unfinished file, so no partial
        // workbook is left behind.
        if (!error_.empty()) {
            std::error_code ec;
            std::filesystem::remove(platform::Utf8Path(partPath_), ec);
        }
    }
    // If the failure came before the zip was written, out_ is still open, so this call closes and
    // removes it.
    DropPart();
    worker_.reset();
    error = error_;
    return error_.empty();
}

}  // namespace exporter
