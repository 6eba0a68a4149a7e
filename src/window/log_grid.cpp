// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/log_grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <algorithm>

#include "window/log_table_model.h"
#include "window/text_fit.h"

namespace {
// Design widths in pixels, 974 in all; ColumnWidths scales them from that sum.
constexpr int kColumnWidths[LogTableModel::kColumns] = {68, 133, 131, 128, 50,
                                                        83, 73,  96,  105, 107};

// The header's font goes down from its design size until every column's name
// fits its column (a font wider than the design's would cut them off).
void FitHeader(QHeaderView* header) {
    // Header margin, counted on both sides of each name.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // The test handed to ShrinkToFit: a font passes only when every column's name, plus both
    // margins, fits within its section's width.
    widgets::ShrinkToFit(header, [header, margin](const QFont& font) {
        const QFontMetrics fm(font);
        for (int c = 0; c < header->count(); ++c)
            if (fm.horizontalAdvance(header->model()->headerData(c, Qt::Horizontal).toString()) +
                    2 * margin >
                header->sectionSize(c))
                return false;
        return true;
    });
}

}  // namespace

// The model is created with the grid as its parent, so Qt deletes it with the grid.
LogGrid::LogGrid(QWidget* parent) : QTableView(parent), cells_(new LogTableModel(this)) {
    setModel(cells_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setFocusPolicy(Qt::ClickFocus);  // not in the tab order
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of 24 pixels, and their header is hidden.
    verticalHeader()->setDefaultSectionSize(24);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < LogTableModel::kColumns; ++c) setColumnWidth(c, kColumnWidths[c]);
    // Whenever the header texts or a section's width change, the header font is fitted again.
    connect(cells_, &QAbstractItemModel::headerDataChanged, this,
            [this] { FitHeader(horizontalHeader()); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { FitHeader(horizontalHeader()); });
}

std::array<int, 10> LogGrid::ColumnWidths(int extra) {
    static_assert(LogTableModel::kColumns == 10);
    std::array<int, 10> out{};
    int designed = 0;
    for (const int w : kColumnWidths) designed += w;
    // A window narrower than its minimum gives a negative value, which is clamped to 0, so no
    // column is ever narrower than its design width.
    extra = std::max(0, extra);
    int given = 0;
    for (int c = 0; c < 10; ++c) {
        // Integer division floors each share: with 100 extra pixels, the first column gets 68 ×
        // 1074 / 974, which is 74.
        out[static_cast<std::size_t>(c)] = kColumnWidths[c] * (designed + extra) / designed;
        given += out[static_cast<std::size_t>(c)];
    }
    // What rounding left over goes to the last column.
    out[9] += designed + extra - given;
    return out;
}

void LogGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // The room a window wider than its design gives.
    const QWidget* w = window();
    // A grid that is its own window has no room to share; otherwise the window's width beyond its
    // minimum is spread over the columns.
    const std::array<int, 10> widths = ColumnWidths(w == this ? 0 : w->width() - w->minimumWidth());
    // Only the widths that differ are set, since each change emits sectionResized and fits the
    // header font again.
    for (int c = 0; c < LogTableModel::kColumns; ++c)
        if (columnWidth(c) != widths[static_cast<std::size_t>(c)])
            setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
}

int LogGrid::Row() const {
    const QModelIndex i = currentIndex();
    // Grid rows start at 1 for the first data row, so 0 can mean no cell.
    return i.isValid() ? i.row() + 1 : 0;
}

int LogGrid::Col() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void LogGrid::ShowOther(LogTableModel* other) {
    // Null selects the grid's own log.
    QAbstractItemModel* wanted = other ? static_cast<QAbstractItemModel*>(other) : cells_;
    if (model() == wanted) return;
    // The log's cursor comes back with the log.
    if (!ShowsOther()) logCursor_ = {Row(), Col()};
    // The widths in use are copied and set again after setModel, so the columns keep their size
    // across the change of model.
    int widths[LogTableModel::kColumns];
    for (int c = 0; c < LogTableModel::kColumns; ++c) widths[c] = columnWidth(c);
    setModel(wanted);
    for (int c = 0; c < LogTableModel::kColumns; ++c) setColumnWidth(c, widths[c]);
    // Back on the log, the saved cursor is restored; a saved row of 0 means there was no cursor to
    // restore.
    if (!ShowsOther() && logCursor_.first > 0) MoveCursor(logCursor_.first, logCursor_.second);
}

bool LogGrid::ShowsOther() const {
    return model() != cells_;
}

const LogTableModel& LogGrid::Shown() const {
    // The cast holds only because the grid is given no models other than cells_ and those passed
    // to ShowOther.
    return *static_cast<const LogTableModel*>(model());
}

void LogGrid::MoveCursor(int row, int column) {
    if (ShowsOther()) return;  // the cursor belongs to the log, not to a view
    // Grid rows are one above model rows; a row or column out of range gives an invalid index, and
    // then the cursor stays where it is.
    const QModelIndex i = cells_->index(row - 1, column);
    if (!i.isValid()) return;
    // Setting the current index straight on the selection model bypasses moveCursor, and with it
    // the Allowed check.
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

void LogGrid::mousePressEvent(QMouseEvent* event) {
    // A press that is refused is swallowed whole, so the cursor and the selection stay as they
    // are.
    if (!Allowed()) return;
    QTableView::mousePressEvent(event);
}

void LogGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!Allowed()) return;
    QTableView::mouseMoveEvent(event);
}

void LogGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!Allowed()) return;
    QTableView::mouseDoubleClickEvent(event);
}

void LogGrid::keyPressEvent(QKeyEvent* event) {
    if (locked_) {
        // Ignoring the event passes it on to the parent widgets.
        event->ignore();  // the window's own keys still work
        return;
    }
    QTableView::keyPressEvent(event);
}

void LogGrid::mouseReleaseEvent(QMouseEvent* event) {
    // Only the lock blocks a release, not SelectionAllowed, so MouseUp is still called when the
    // user is refused a cursor move.
    if (locked_) return;
    QTableView::mouseReleaseEvent(event);
    if (!MouseUp || ShowsOther()) return;  // a click in a view leaves the log alone
    const QPoint at = event->position().toPoint();
    const QModelIndex i = indexAt(at);
    if (i.isValid()) {
        // The model row is turned into a grid row.
        MouseUp(i.row() + 1, i.column());
    } else {
        // Over no cell: the header (row 0) or below the last row.
        const int column = columnAt(at.x());
        // A release outside every cell reports row -1 with the column under the pointer; past the
        // last column, where columnAt gives -1, nothing is reported.
        if (column >= 0) MouseUp(-1, column);
    }
}

QModelIndex LogGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // A refused keyboard move returns the current index, so the cursor stays where it is.
    if (!Allowed()) return currentIndex();
    return QTableView::moveCursor(action, modifiers);
}
