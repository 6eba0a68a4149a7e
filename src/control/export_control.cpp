// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/export_control.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "control/action_notes.h"
#include "export/xlsx_writer.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"
#include "window/widget_factory.h"

int ExportedRows(int logPosition, int lastFilledRow, int gridRows) {
    // A row re-recorded at a lower position leaves the log position below rows
    // that still hold measurements; those are exported too. A grid with only
    // its headers and no row logged yet exports nothing.
    const int filled = lastFilledRow >= 1 ? lastFilledRow + 1 : 0;
    // The clamp keeps a negative position at 0 and caps any count at the grid's size.
    return std::clamp(std::max(logPosition, filled), 0, gridRows);
}

ExportControl::ExportControl(const i18n::TLexicons& lexicons, ActionNotes& notes, Log log,
                             QString exportFolder, TOpener opener, QObject* parent)
    : QObject(parent),
      lexicons_(lexicons),
      notes_(notes),
      log_(std::move(log)),
      folder_(std::move(exportFolder)),
      opener_(std::move(opener)) {}

QPushButton* ExportControl::BuildButton(QWidget* parent) {
    // Button4 must exist before ExportToExcel or ShowError run, as both use it.
    Button4 = widgets::Button(parent, "Button4", "В файл EXCEL", 104, 29);
    connect(Button4, &QPushButton::clicked, this, &ExportControl::Button4Click);
    return Button4;
}

// The name is the current time to the second. A second export in the same second becomes
// "<stem>_2.xlsx", then _3, and so on, until no file has that name.
QString ExportControl::NewFilePath() const {
    const QString stem = QDateTime::currentDateTime().toString("yyyy-MM-dd_HH-mm-ss");
    QString path = folder_ + "/" + stem + ".xlsx";
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder_ + "/" + stem + "_" + QString::number(n) + ".xlsx";
    return path;
}

void ExportControl::ShowError(const QString& reason) {
    // The box is modeless and deletes itself when closed. open() returns at once, so the export
    // finishes while the box is up.
    auto* box =
        new QMessageBox(QMessageBox::Critical,
                        QString::fromStdString(lexicons_.Dprof.GetItem(i18n::proftext::ErrorTitle)),
                        reason, QMessageBox::Ok, Button4->window());
    box->setObjectName("ExportError");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QString ExportControl::ExportToExcel() {
    // Emitted before anything is read, so listeners can stop a run and settle the position that
    // log_.position() returns below. The button stays disabled until the end, on both paths.
    emit Exporting();
    Button4->setEnabled(false);

    // An opened journal is exported whole, as shown.
    const LogGrid& grid = log_.grid();
    const LogTableModel& cells = grid.Shown();
    // An opened journal is written in full. The live log goes through ExportedRows.
    const int rows = grid.ShowsOther()
                         ? cells.RowCount()
                         : ExportedRows(log_.position(), cells.LastFilledRow(), cells.RowCount());

    QString path;
    std::string error;
    bool ok = QDir().mkpath(folder_);
    // If the folder cannot be made, nothing is written, `error` holds the reason and `path` stays
    // empty.
    if (!ok) error = "cannot create the folder " + folder_.toStdString();
    if (ok) {
        path = NewFilePath();
        const exporter::TSheetOptions options =
            exporter::SheetOptions(lexicons_, QLocale().decimalPoint().toStdString());
        // WriteWorkbook calls the lambda for each row index below `rows`. The lambda copies the
        // first kSheetColumns cells as UTF-8, plus any measured values. On failure `error` holds
        // the reason.
        ok = exporter::WriteWorkbook(
            path.toStdString(), options, rows,
            [&](int r, exporter::TExportRow& row) {
                for (int c = 0; c < exporter::kSheetColumns; ++c)
                    row.cells[static_cast<std::size_t>(c)] = cells.CellUtf8(r, c);
                if (const exporter::TMeasured* m = cells.RowMeasured(r)) row.measured = *m;
            },
            error);
    }
    const auto& dprof = lexicons_.Dprof;
    if (ok) {
        notes_.Say(QString::fromStdString(dprof.GetItem(i18n::proftext::Exported)) +
                   QDir::toNativeSeparators(path));
        // The opener is optional. When it fails, a second note says no program opened the file,
        // yet the export still counts as done and the path is returned.
        if (opener_ && !opener_(path))
            notes_.Say(QString::fromStdString(lexicons_.Dnotes.GetItem(i18n::notetext::NoProgram)) +
                       QDir::toNativeSeparators(path));
    } else {
        const QString reason =
            QString::fromStdString(dprof.GetItem(i18n::proftext::CannotExport) + error);
        notes_.Say(reason);
        ShowError(reason);
        // Clearing the path tells the caller that no workbook was written.
        path.clear();
    }
    Button4->setEnabled(true);
    return path;
}
