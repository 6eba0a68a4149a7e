// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/recording_control.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "connection/command_sender.h"
#include "control/log_seam.h"
#include "control/profile_seam.h"
#include "display/screen_state.h"
#include "window/drop_down_combo.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"
#include "window/program_state.h"
#include "window/widget_factory.h"

namespace {

// Lexicon D1 items of the start/stop caption.
constexpr int kStopCaption = 2;
// Both the stop branch of SP1Click and ReleaseSP1 restore this caption from D1.
constexpr int kStartCaption = 8;

// Report interval item -> the record's Rate code.
constexpr std::uint8_t kRateOfItem[] = {3, 2, 1};

}  // namespace

// Only stores references. The widgets exist only after BuildControls and BuildModeChooser, which
// every other method relies on, so those must run first.
RecordingControl::RecordingControl(const i18n::TLexicons& lexicons, TProgramState& state,
                                   display::TScreenState& screen, CommandSender& commands,
                                   const TProfileSeam& profiles, const TLogSeam& log,
                                   std::function<bool()> pickerOpen, QObject* parent)
    : QObject(parent),
      lexicons_(lexicons),
      state_(state),
      screen_(screen),
      commands_(commands),
      profiles_(profiles),
      log_(log),
      pickerOpen_(std::move(pickerOpen)) {}

void RecordingControl::BuildControls(QWidget* parent) {
    Label1 = widgets::Label(parent, "Label1", "Начальная", 13);
    Label9 = widgets::Label(parent, "Label9", "позиция", 13);
    Label3 = widgets::Label(parent, "Label3", "Интервал", 13);
    Label2 = widgets::Label(parent, "Label2", "записи", 13);
    SE1 = new QSpinBox(parent);
    SE1->setObjectName("SE1");
    SE1->setRange(1, 100000);
    SE1->setValue(1);
    SE1->setFixedWidth(84);
    CB1 = new DropDownCombo(parent);
    widgets::SetUpCombo(CB1, "CB1", {"0.5с", "1с", "2с"}, false);
    // The middle item stays selected until ShowInterval reports the meter's own setting.
    CB1->setCurrentIndex(1);
    SP1 = widgets::Button(parent, "SP1", "Пуск", 251, 59, true);
    // Its design width where there is room; narrower rather than under the
    // buttons beside it where there is not.
    SP1->setMinimumWidth(110);
    widgets::SetPixelFont(SP1, 27);
    // SP1 starts disabled; UpdateStart enables it once AllowStart(true) comes with no sweep or
    // capture running.
    SP1->setEnabled(false);
    B5 = widgets::Button(parent, "B5", "Очистка", 104, 29);

    // `clicked` and `activated` come from the user only; the frame path moves
    // these controls without running their handlers.
    connect(SP1, &QPushButton::clicked, this, &RecordingControl::SP1Click);
    // However a run ends (SP1, B5, a mode change, the export), a disable that
    // waited for it now applies.
    connect(SP1, &QPushButton::toggled, this, [this](bool down) {
        // Only a release acts. Pressing SP1 leaves a pending disable in place for the end of that
        // run.
        if (down || !disableWhenStopped_) return;
        disableWhenStopped_ = false;
        SP1->setEnabled(false);
    });
    connect(B5, &QPushButton::clicked, this, &RecordingControl::B5Click);
    connect(CB1, &QComboBox::activated, this, &RecordingControl::CB1Click);
    connect(CB1, &DropDownCombo::DroppingDown, this, &RecordingControl::CB1DropDown);
    connect(CB1, &DropDownCombo::ClosedUp, this, &RecordingControl::CB1CloseUp);
}

QComboBox* RecordingControl::BuildModeChooser(QWidget* parent) {
    CBox10 = widgets::Combo(parent, "CBox10", {"Измерение 1 детали", "Мульти"}, false);
    widgets::SetPixelFont(CBox10, 17);
    // `activated` also fires when the item already chosen is picked again, which is why
    // CBox10Click compares against appliedMode_.
    connect(CBox10, &QComboBox::activated, this, &RecordingControl::CBox10Click);
    return CBox10;
}

void RecordingControl::ShowInterval(int index) {
    CB1->setCurrentIndex(index);
}

RecordingControl::TLogMode RecordingControl::Mode() const {
    // Any index other than Multi, including -1 from an empty list, reads as SinglePart.
    return CBox10->currentIndex() == Multi ? Multi : SinglePart;
}

bool RecordingControl::StartEnabled() const {
    return SP1->isEnabled();
}

bool RecordingControl::Running() const {
    return SP1->isChecked();
}

int RecordingControl::StartPosition() const {
    return SE1->value();
}

void RecordingControl::SetStartPosition(int position) {
    SE1->setValue(position);
}

void RecordingControl::SP1Click() {
    const auto& d1 = lexicons_.D1;
    // When `clicked` arrives, isChecked already holds the new state, so checked means a run has
    // just begun. In multi mode the log is laid out before the run's first row, and the grid is
    // locked and hold refused for the whole run.
    if (SP1->isChecked()) {
        if (Mode() == Multi) PrepareMultiLog();
        SP1->setText(QString::fromStdString(d1.GetItem(kStopCaption)));
        log_.grid().SetLocked(true);
        emit HoldAllowed(false);
    } else {
        SP1->setText(QString::fromStdString(d1.GetItem(kStartCaption)));
        log_.grid().SetLocked(false);
        emit HoldAllowed(true);
    }
}

void RecordingControl::AllowStart(bool allowed) {
    startAllowed_ = allowed;
    // The deferred disable is set only while a run is in progress. Example: AllowStart(false)
    // during a run keeps SP1 enabled, because Running() is true, and sets the flag; the toggled
    // handler then disables SP1 on release.
    disableWhenStopped_ = !allowed && Running();
    UpdateStart();
}

void RecordingControl::SetSweepRunning(bool running) {
    sweepRunning_ = running;
    UpdateStart();
}

void RecordingControl::SetCaptureRunning(bool running) {
    captureRunning_ = running;
    UpdateStart();
}

void RecordingControl::UpdateStart() {
    // Running() overrides every other condition, so a sweep or capture flag set during a run still
    // leaves SP1 pressable to stop it.
    SP1->setEnabled((startAllowed_ && !sweepRunning_ && !captureRunning_) || Running());
}

void RecordingControl::ReleaseSP1() {
    // Only `toggled` fires here, not `clicked`, so a disable deferred by AllowStart still applies
    // on this release.
    SP1->setChecked(false);
    SP1->setText(QString::fromStdString(lexicons_.D1.GetItem(kStartCaption)));
}

void RecordingControl::StopForExport() {
    ReleaseSP1();
    // Moves the log position one past the last entry, so the whole profile counts as logged; with
    // 5 entries the position becomes 6.
    if (Mode() == Multi) log_.setPosition(state_.ProfileCount + 1);
}

void RecordingControl::B5Click() {
    ReleaseSP1();
    // Passes 16 to the log's reset. PrepareMultiLog instead passes the profile count plus one.
    log_.reset(16);
}

void RecordingControl::CBox10Click() {
    // Choosing the mode in use again (a click, Return in the open list) must
    // not empty the log.
    if (Mode() == appliedMode_) return;
    // appliedMode_ is set before the layout work, so it always names the mode last laid out.
    appliedMode_ = Mode();
    ReleaseSP1();
    log_.grid().SetLocked(false);
    // Multi disables B5 and clears multiLogPrepared_, so the next start or space key rebuilds the
    // multi layout. Single-part rewrites the headers and selects row 1, column 0.
    if (Mode() == Multi) {
        B5->setEnabled(false);
        multiLogPrepared_ = false;
        profiles_.ShowProfileInGrid(0);
        log_.select(profiles_.ShownEntry(), 1);
    } else {
        B5->setEnabled(true);
        log_.writeHeaders();
        log_.select(1, 0);
    }
}

void RecordingControl::CB1DropDown() {
    // The pause lasts while the list is open; CB1CloseUp or the command that CB1Click sends ends
    // it.
    state_.DecodePaused = 1;
}

void RecordingControl::CB1CloseUp() {
    // A command just sent ends the pause itself; an open picker keeps it.
    if (commands_.Pausing() || pickerOpen_()) return;
    state_.DecodePaused = 0;
}

void RecordingControl::CB1Click() {
    // Reports are paused before the settings command is built. Example: item 0 sets Rate 3 and
    // item 2 sets Rate 1.
    state_.DecodePaused = 1;
    const int item = CB1->currentIndex();
    if (item < 0 || item > 2) return;
    screen_.Settings().Rate() = kRateOfItem[item];
    commands_.BuildSettingsCommand();
}

void RecordingControl::SE2ArrowClick() {
    const int n = profiles_.ShownEntry();
    if (n > profiles_.ProfileCount()) return;  // the free slot: the editor keeps its contents
    profiles_.LoadProfileEntry(n);
    // In multi mode with no run, the log's selection follows the entry just loaded, at column 1.
    if (Mode() == Multi && !Running()) log_.select(n, 1);
}

void RecordingControl::FormKeyDown(int key) {
    if (key != Qt::Key_Space) return;
    // Space appends a row only when reports are not paused, no profile is being edited, no run is
    // in progress, and the meter is connected and not in power save.
    if (state_.DecodePaused == 1 || profiles_.Editing() || Running() || !state_.MeterConnected ||
        screen_.State().PowerSave)
        return;
    if (Mode() == Multi) PrepareMultiLog();
    log_.append();
}

void RecordingControl::PrepareMultiLog() {
    // Runs once per multi layout. CBox10Click and FormClose clear the flag, so the next call lays
    // the log out again.
    if (multiLogPrepared_) return;
    LogTableModel& cells = log_.grid().Cells();
    // Header row 0, from column 2 on, takes D2 item c + 1; column 2 gets item 3.
    for (int c = 2; c < LogTableModel::kColumns; ++c)
        cells.SetCell(0, c, QString::fromStdString(lexicons_.D2.GetItem(c + 1)));
    // The entries are locked and the log is reset with count + 1. The profile is then reopened
    // before rows 1 to count get their number and entry name.
    profiles_.LockEntries();
    const int count = profiles_.ProfileCount();
    log_.reset(count + 1);
    profiles_.ReopenProfile();
    for (int i = 1; i <= count; ++i) {
        cells.SetCell(i, 0, QString::number(i));
        cells.SetCell(i, 1, profiles_.EntryName(i));
    }
    multiLogPrepared_ = true;
}

void RecordingControl::RlcFrameShown(bool appendLogRow) {
    // The caller decides the append rule; when it says no, the shown frame leaves the log
    // untouched.
    if (appendLogRow) log_.append();
}
