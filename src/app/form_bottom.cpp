// SPDX-License-Identifier: GPL-3.0-or-later
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/main.h"
#include "control/action_notes.h"
#include "control/export_control.h"
#include "control/journal_view.h"
#include "control/log_table.h"
#include "control/profile_control.h"
#include "control/recording_control.h"
#include "control/reference_editor.h"
#include "control/sorting_control.h"
#include "control/statistics_control.h"
#include "control/sweep_control.h"
#include "window/drop_down_combo.h"
#include "window/log_grid.h"
#include "window/step_spin_box.h"
#include "window/widget_factory.h"

using widgets::Button;
using widgets::Combo;
using widgets::Frame;
using widgets::Label;
using widgets::SetUpCombo;

namespace {

// The lower bound for Panel7's width in pixels; the font may call for more.
constexpr int kReferenceAreaWidth = 458;

QLabel* SectionTitle(QWidget* parent, const char* name, const QString& text) {
    QLabel* l = Label(parent, name, text, 16);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

// A fixed 88-pixel strip holds the reference and recording areas side by side, and Panel10 below
// takes all remaining height with the log grid over the note line.
void TForm1::BuildBottomArea(QWidget* parent) {
    auto* column = widgets::Column(parent);

    JvPanel2 = Frame(parent, "JvPanel2");
    JvPanel2->setFixedHeight(88);
    column->addWidget(JvPanel2);
    auto* strips = widgets::Column(JvPanel2);
    // An 8-pixel strip above the two areas.
    JvPanel4 = Frame(JvPanel2, "JvPanel4");
    JvPanel4->setFixedHeight(8);
    strips->addWidget(JvPanel4);
    auto* areas = new QHBoxLayout;
    areas->setSpacing(0);
    // Stretch 1 gives the row of areas all of JvPanel2's height left below that strip.
    strips->addLayout(areas, 1);

    Panel7 = Frame(JvPanel2, "Panel7");
    Panel7->setFrameShape(QFrame::StyledPanel);
    areas->addWidget(Panel7);
    // This must run before the width is fixed, since minimumSizeHint only counts controls that
    // already exist.
    BuildReferenceArea(Panel7);
    // At least its design width, and wide enough that every control of the
    // two reference rows shows whole with this font.
    Panel7->setFixedWidth(std::max(kReferenceAreaWidth, Panel7->minimumSizeHint().width()));

    Panel2 = Frame(JvPanel2, "Panel2");
    Panel2->setFrameShape(QFrame::StyledPanel);
    // With Panel7's width fixed, stretch 1 gives Panel2 all the rest of the row.
    areas->addWidget(Panel2, 1);
    BuildRecordingArea(Panel2);

    Panel10 = Frame(parent, "Panel10");
    column->addWidget(Panel10, 1);
    auto* grid = new QVBoxLayout(Panel10);
    grid->setContentsMargins(0, 0, 0, 0);
    // The grid goes in first, so the note line sits under it.
    grid->addWidget(log->BuildGrid(Panel10));
    notes->BuildNoteLine(Panel10);
    grid->addWidget(notes->LNote);
}

void TForm1::BuildReferenceArea(QFrame* area) {
    auto* rows = new QGridLayout(area);
    rows->setContentsMargins(4, 0, 4, 2);
    rows->setHorizontalSpacing(4);
    rows->setVerticalSpacing(2);

    JvP1 = SectionTitle(area, "JvP1", QString::fromStdString(lexicons.D1.GetItem(6)));
    rows->addWidget(JvP1, 0, 0, 1, 2);

    auto* entryRow = new QHBoxLayout;
    entryRow->setSpacing(3);
    const ProfileControl& p = *profileControl;
    // This creates the entry row's widgets; `p` is only read after it, when they exist.
    profileControl->BuildEntryRow(area);
    widgets::AddAll(entryRow, {p.BB1, p.Button_DEL, p.Button_Add, p.SE2});
    entryRow->addWidget(p.CBox6, 1);
    rows->addLayout(entryRow, 1, 0, 1, 2);

    Panel8 = Frame(area, "Panel8");
    Panel11 = Frame(area, "Panel11");
    // SE2 is passed only after BuildEntryRow has run, so this order must stay.
    reference->BuildRows(Panel8, Panel11, p.SE2);
    rows->addWidget(Panel8, 2, 0);
    rows->addWidget(Panel11, 2, 1);
}

void TForm1::BuildRecordingArea(QFrame* area) {
    auto* outer = widgets::Column(area, {4, 0, 4, 1}, 0);
    JvP11 = SectionTitle(area, "JvP11", QString::fromStdString(lexicons.D1.GetItem(1)));
    outer->addWidget(JvP11);
    Panel15 = Frame(area, "Panel15");
    outer->addWidget(Panel15, 1);
    auto* p15 = new QVBoxLayout(Panel15);
    p15->setContentsMargins(0, 0, 0, 0);
    Panel13 = Frame(Panel15, "Panel13");
    p15->addWidget(Panel13);

    auto* grid = new QGridLayout(Panel13);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);
    // This creates the widgets read through `r` below, so it must come before any of them is laid
    // out.
    recording->BuildControls(Panel13);
    const RecordingControl& r = *recording;
    auto twoLines = [](QLabel* top, QLabel* bottom) {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        box->addWidget(top);
        box->addWidget(bottom);
        return box;
    };
    grid->addLayout(twoLines(r.Label1, r.Label9), 0, 0);
    grid->addWidget(r.SE1, 0, 1);
    grid->addLayout(twoLines(r.Label3, r.Label2), 1, 0);
    grid->addWidget(r.CB1, 1, 1);
    // SP1 fills both rows of column 2.
    grid->addWidget(r.SP1, 0, 2, 2, 1);
    QPushButton* toFile = exportControl->BuildButton(Panel13);
    // Between SP1 and B5 in the language files, as it always stood.
    toFile->stackUnder(r.B5);
    grid->addWidget(toFile, 0, 3);
    grid->addWidget(r.B5, 1, 3);
    grid->addWidget(statistics->BuildButton(Panel13), 0, 4);
    grid->addWidget(journalView->BuildButton(Panel13), 1, 4);
    grid->addWidget(sweep->BuildButton(Panel13), 0, 5);
    grid->addWidget(sorting->BuildButton(Panel13), 1, 5);
    // The stretch of 1 on column 2 and on the empty column 6 splits any extra width between them,
    // so columns 3 to 5 keep their natural widths.
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(6, 1);
}
