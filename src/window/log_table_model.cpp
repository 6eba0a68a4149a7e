// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/log_table_model.h"

#include "log/log_row.h"

#include <QColor>
#include <algorithm>
#include <limits>

#include "display/contrast.h"

namespace {

QColor Colour(display::TRgb c) {
    return QColor(c.r, c.g, c.b);
}
// 65535 is the largest offset a `std::uint16_t` end entry can hold, so capping a row's text at
// this length keeps every offset representable.
constexpr std::size_t kMaxRowBytes = std::numeric_limits<std::uint16_t>::max();

}  // namespace

// Starts with only the header row (grid row 0), so the view sees zero rows until SetRowCount adds
// some.
LogTableModel::LogTableModel(QObject* parent) : QAbstractTableModel(parent), rows_(1) {}

// A cell runs from the previous cell's end offset (0 for column 0) to its own. For example, text
// "abcde" with ends {2, 2, 5, …} gives column 0 "ab", column 1 "" and column 2 "cde". The column
// is not range-checked here; callers check it.
std::string_view LogTableModel::CellView(const TRow& row, int column) {
    const std::size_t begin = column == 0 ? 0 : row.end[static_cast<std::size_t>(column - 1)];
    const std::size_t end = row.end[static_cast<std::size_t>(column)];
    return std::string_view(row.text).substr(begin, end - begin);
}

// Splices the new text over the old cell in place, then moves the end offset of this cell and
// every later cell by the change in length. Cells before it keep their offsets.
void LogTableModel::Replace(TRow& row, int column, std::string_view text) {
    const auto c = static_cast<std::size_t>(column);
    const std::size_t begin = c == 0 ? 0 : row.end[c - 1];
    const std::size_t oldLength = row.end[c] - begin;
    // A row holds at most 64 KiB of text; a longer cell is cut (a grid cell
    // shows a few dozen characters at most).
    const std::size_t room = kMaxRowBytes - (row.text.size() - oldLength);
    if (text.size() > room) text = text.substr(0, room);
    row.text.replace(begin, oldLength, text);
    // For example, ends {2, 5, …} with column 0's "ab" replaced by "wxyz" gives a shift of +2 and
    // ends {4, 7, …}.
    const auto shift =
        static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(oldLength);
    for (std::size_t i = c; i < kColumns; ++i)
        row.end[i] = static_cast<std::uint16_t>(static_cast<std::ptrdiff_t>(row.end[i]) + shift);
}

// Counts are grid rows, header included, while the view counts rows without the header. Growing
// from 1 to 4 inserts view rows 0–2. Shrinking from 5 to 2 removes view rows 1–3. The begin/end
// calls bracket the resize, as Qt requires.
void LogTableModel::SetRowCount(int rows) {
    rows = std::max(rows, 1);
    const int old = RowCount();
    if (rows > old) {
        beginInsertRows({}, old - 1, rows - 2);
        rows_.resize(static_cast<std::size_t>(rows));
        endInsertRows();
    } else if (rows < old) {
        beginRemoveRows({}, rows - 1, old - 2);
        rows_.resize(static_cast<std::size_t>(rows));
        // The vector keeps its capacity after a shrink; this hands the freed rows' memory back.
        rows_.shrink_to_fit();
        endRemoveRows();
    }
}

QString LogTableModel::Cell(int row, int column) const {
    return QString::fromStdString(CellUtf8(row, column));
}

// Returns a copy, and an empty string for any row or column outside the grid.
std::string LogTableModel::CellUtf8(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= kColumns) return {};
    return std::string(CellView(rows_[static_cast<std::size_t>(row)], column));
}

// The QString is stored as UTF-8, and a header-row cell refreshes the header rather than a view
// row.
void LogTableModel::SetCell(int row, int column, const QString& text) {
    if (row < 0 || row >= RowCount() || column < 0 || column >= kColumns) return;
    Replace(rows_[static_cast<std::size_t>(row)], column, text.toStdString());
    Changed(row, column, column);
}

// A std::nullopt entry leaves its cell as it is, while an empty string empties it. The whole row
// is announced as changed either way.
void LogTableModel::WriteRow(int row, const TRowTexts& texts) {
    if (row < 0 || row >= RowCount()) return;
    TRow& r = rows_[static_cast<std::size_t>(row)];
    for (int c = 0; c < kColumns; ++c)
        if (const auto& text = texts[static_cast<std::size_t>(c)]) Replace(r, c, *text);
    Changed(row, 0, kColumns - 1);
}

// Resetting to TRow{} also drops the verdict and the measured numbers. Grid row r is view row r −
// 1. For example, first 0 and last 3 refresh the header and view rows 0–2, while first = last = 0
// refreshes only the header.
void LogTableModel::ClearRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, RowCount() - 1);
    if (first > last) return;
    for (int r = first; r <= last; ++r) rows_[static_cast<std::size_t>(r)] = TRow{};
    if (first == 0) emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
    if (last >= 1)
        emit dataChanged(index(std::max(first, 1) - 1, 0), index(last - 1, kColumns - 1));
}

// Only the columns from kRejectColumn on are announced, because the verdict affects colour only
// there. The value is stored as 16 bits.
void LogTableModel::SetRowVerdict(int row, int verdict) {
    if (row < 0 || row >= RowCount()) return;
    rows_[static_cast<std::size_t>(row)].verdict = static_cast<std::int16_t>(verdict);
    Changed(row, kRejectColumn, kColumns - 1);
}

// Row 0 is refused, as the header is never a measurement. The row keeps its own copy, and nothing
// is redrawn because the numbers are not shown.
void LogTableModel::SetRowMeasured(int row, const exporter::TMeasured& measured) {
    if (row < 1 || row >= RowCount()) return;
    rows_[static_cast<std::size_t>(row)].measured = std::make_unique<exporter::TMeasured>(measured);
}

// The row owns the object it points to; the pointer lasts until that row is cleared, measured
// again or removed.
const exporter::TMeasured* LogTableModel::RowMeasured(int row) const {
    if (row < 0 || row >= RowCount()) return nullptr;
    return rows_[static_cast<std::size_t>(row)].measured.get();
}

// Scans from the bottom. A row's string is empty exactly when all ten of its cells are empty.
int LogTableModel::LastFilledRow() const {
    for (int r = RowCount() - 1; r >= 0; --r)
        if (!rows_[static_cast<std::size_t>(r)].text.empty()) return r;
    return -1;
}

int LogTableModel::RowVerdict(int row) const {
    if (row < 0 || row >= RowCount()) return 0;
    return rows_[static_cast<std::size_t>(row)].verdict;
}

// Maps a grid row to the view: row 0 is the header, and grid row r is view row r − 1.
void LogTableModel::Changed(int row, int firstColumn, int lastColumn) {
    if (row == 0)
        emit headerDataChanged(Qt::Horizontal, firstColumn, lastColumn);
    else
        emit dataChanged(index(row - 1, firstColumn), index(row - 1, lastColumn));
}

// Only columns kRejectColumn to kRejectColumn + 2 are ever coloured, and nothing is coloured until
// lexicons are set. The row index is not checked; data() checks it first. The paint is worked out
// from the reject cell's text and the stored verdict.
std::optional<QColor> LogTableModel::Background(int row, int column) const {
    if (column < kRejectColumn || !lexicons_) return std::nullopt;
    const TRow& r = rows_[static_cast<std::size_t>(row)];
    const logcore::TRowPaint paint =
        logcore::RowPaint(CellView(r, kRejectColumn), r.verdict, *lexicons_);
    using TFill = logcore::TRowPaint::TFill;
    // The reject column can be red or green; the two columns after it can only turn red.
    const bool red = (column == kRejectColumn && paint.column7 == TFill::Red) ||
                     (column == kRejectColumn + 1 && paint.column8Red) ||
                     (column == kRejectColumn + 2 && paint.column9Red);
    if (red) return Colour(display::kRejectFill);
    if (column == kRejectColumn && paint.column7 == TFill::Green) return Colour(display::kPassFill);
    return std::nullopt;
}

// Uses the pass text colour on the pass fill and the reject text colour on any other fill.
std::optional<QColor> LogTableModel::Foreground(int row, int column) const {
    const std::optional<QColor> fill = Background(row, column);
    if (!fill) return std::nullopt;
    // The text colour that goes with each fill keeps it readable.
    return *fill == Colour(display::kPassFill) ? Colour(display::kPassText)
                                               : Colour(display::kRejectText);
}

// Subtracts the header row, which the view draws as its header. The table is flat, so a valid
// parent has no children.
int LogTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount() - 1;
}

int LogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // View rows are numbered without the header, so view row 0 reads rows_[1].
    const int row = index.row() + 1;
    if (row >= RowCount()) return {};
    if (role == Qt::DisplayRole) {
        // An empty cell holds no text at all, so the view lays out nothing for
        // it: most of a fresh log is empty cells.
        const std::string_view text =
            CellView(rows_[static_cast<std::size_t>(row)], index.column());
        return text.empty() ? QVariant() : QVariant(QString::fromUtf8(text.data(), text.size()));
    }
    if (role == Qt::BackgroundRole) {
        if (const auto colour = Background(row, index.column())) return *colour;
    }
    if (role == Qt::ForegroundRole) {
        if (const auto colour = Foreground(row, index.column())) return *colour;
    }
    return {};
}

// Horizontal headers read grid row 0's cells. Vertical sections are numbered from 1, so they match
// the grid row numbers.
QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return Cell(0, section);
    return section + 1;
}

// Cells are selectable but not editable in the view; they change only through this class's
// setters.
Qt::ItemFlags LogTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
