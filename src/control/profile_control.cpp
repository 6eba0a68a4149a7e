// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/profile_control.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <span>

#include "connection/command_sender.h"
#include "control/action_notes.h"
#include "control/front_panel.h"
#include "control/log_seam.h"
#include "control/recording_control.h"
#include "control/reference_editor.h"
#include "display/screen_state.h"
#include "files/whole_file.h"
#include "i18n/lexicon.h"
#include "profiles/profile_view.h"
#include "settings/load_settings.h"
#include "window/drop_down_combo.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"
#include "window/program_state.h"
#include "window/step_spin_box.h"
#include "window/widget_factory.h"

namespace {

// Lexicon D1 items.
constexpr int kProfileCaption = 0;
// Indexes of D1 lexicon items used for the messages after creating, opening or saving a profile.
constexpr int kCreated = 4;
constexpr int kFailed = 5;

// The entry name CBox6 starts with, before the user gives one.
const char* const kStartEntryName = "R1";

// WithExtension compares this suffix case-insensitively. The save dialog gets it without the
// leading dot as its default suffix.
constexpr const char* kExtension = ".hex1";

// The span points into the array's own storage. It is valid only while that array lives and is not
// changed.
std::span<const std::uint8_t> Bytes(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()),
            static_cast<std::size_t>(a.size())};
}

QByteArray ToQByteArray(std::span<const std::uint8_t> b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// lexicons, state and screen are held by reference and must outlive this object. `parent` also
// serves as the parent of its dialogs and message boxes.
ProfileControl::ProfileControl(const i18n::TLexicons& lexicons, TProgramState& state,
                               display::TScreenState& screen, Areas areas, Window window,
                               QWidget* parent)
    : QObject(parent),
      lexicons_(lexicons),
      state_(state),
      screen_(screen),
      areas_(areas),
      window_(std::move(window)),
      dialogParent_(parent) {}

QLabel* ProfileControl::BuildCaption(QWidget* parent) {
    JvP8 = widgets::Label(parent, "JvP8", "Профиль");
    JvP8->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    JvP8->setFrameShape(QFrame::StyledPanel);
    return JvP8;
}

void ProfileControl::BuildFileButtons(QWidget* parent) {
    SB1 = widgets::Button(parent, "SB1", "Создать", 96, 28);
    SB2 = widgets::Button(parent, "SB2", "Открыть", 96, 28);
    SB3 = widgets::Button(parent, "SB3", "Сохранить как", 195, 28);
    SB4 = widgets::Button(parent, "SB4", "Изменение профиля", 195, 28, true);
    SB3->setEnabled(false);
    // Starts checked, so the editor is in editing mode from the start. SB3 stays disabled until a
    // profile has been opened.
    SB4->setChecked(true);
    connect(SB1, &QPushButton::clicked, this, &ProfileControl::SB1Click);
    connect(SB2, &QPushButton::clicked, this, &ProfileControl::SB2Click);
    connect(SB3, &QPushButton::clicked, this, &ProfileControl::SB3Click);
    // `clicked` comes from the user only: the link moves SB4 without its
    // click handling.
    connect(SB4, &QPushButton::clicked, this, &ProfileControl::SB4Click);
}

void ProfileControl::BuildEntryRow(QWidget* parent) {
    BB1 = widgets::Button(parent, "BB1", "Запись", 59, 26);
    Button_DEL = widgets::Button(parent, "Button_DEL", "Удалить", 59, 26);
    Button_Add = widgets::Button(parent, "Button_Add", "Добавить", 68, 26);
    BB2 = widgets::Button(parent, "BB2", "Чтение", 59, 26);
    BB2->hide();
    SE2 = new StepSpinBox(parent);
    SE2->setObjectName("SE2");
    // The range 1..2 holds only until CountChanged derives the maximum from the profile's count.
    SE2->setRange(1, 2);
    SE2->setValue(1);
    SE2->setFixedWidth(52);
    CBox6 = new DropDownCombo(parent);
    widgets::SetUpCombo(CBox6, "CBox6", {kStartEntryName}, true);
    CBox6->setMaxVisibleItems(20);
    // Entry names are limited to 18 characters.
    CBox6->lineEdit()->setMaxLength(18);
    // A typed name is the shown entry's new name, kept by "Запись"; Enter
    // must not add it to the list as an entry past the last.
    CBox6->setInsertPolicy(QComboBox::NoInsert);
    connect(BB1, &QPushButton::clicked, this, &ProfileControl::BB1Click);
    connect(Button_Add, &QPushButton::clicked, this, &ProfileControl::Button_AddClick);
    connect(Button_DEL, &QPushButton::clicked, this, &ProfileControl::Button_DELClick);
    connect(BB2, &QPushButton::clicked, this, &ProfileControl::BB2Click);
    connect(SE2, &QSpinBox::valueChanged, this, &ProfileControl::SE2Change);
    // `activated` comes only from the user's choice in the list. The index changes made by code
    // below do not call CBox6Click.
    connect(CBox6, &QComboBox::activated, this, &ProfileControl::CBox6Click);
    connect(CBox6, &DropDownCombo::DroppingDown, this, &ProfileControl::CBox6DropDown);
}

bool ProfileControl::ReopenProfile() {
    // SB3 and SB4 are enabled only when the settings loaded.
    if (!window_.loadSettings()) return false;
    SB3->setEnabled(true);
    SB4->setEnabled(true);
    return true;
}

bool ProfileControl::Editing() const {
    return SB4->isChecked();
}

void ProfileControl::ShowCaption() {
    // The caption is the lexicon's prefix followed by ProfileName. OpenProfile gives that name a
    // leading space.
    JvP8->setText(Q(lexicons_.D1.GetItem(kProfileCaption)) + state_.ProfileName);
}

QString ProfileControl::Text(int item) const {
    return Q(lexicons_.Dprof.GetItem(item));
}

QString ProfileControl::DamageText(profiles::TDamage damage) const {
    using namespace i18n::proftext;
    switch (damage) {
        case profiles::TDamage::ShortFile:
            return Text(ShortFile);
        case profiles::TDamage::NegativeCount:
            return Text(NegativeCount);
        case profiles::TDamage::CountPastEnd:
            return Text(CountPastEnd);
        case profiles::TDamage::None:
            break;
    }
    // No damage gives an empty text.
    return {};
}

void ProfileControl::Log(const QString& line) {
    areas_.notes.Say(line);
}

void ProfileControl::Message(const QString& text) {
    // The box is not modal: open() returns at once, and WA_DeleteOnClose frees the box when it
    // closes.
    auto* box = new QMessageBox(QMessageBox::NoIcon, dialogParent_->window()->windowTitle(), text,
                                QMessageBox::Ok, dialogParent_);
    box->setObjectName("ProfileMessage");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool ProfileControl::Multi() const {
    return areas_.recording.Mode() == RecordingControl::Multi;
}

QString ProfileControl::WithExtension(const QString& name) {
    // For example, "a.HEX1" is kept as it is, while "a" becomes "a.hex1".
    return name.endsWith(kExtension, Qt::CaseInsensitive) ? name : name + kExtension;
}

QString ProfileControl::ChooseFile(bool save) {
    // An injected chooser replaces the dialog. Either way, an empty string means nothing was
    // chosen.
    if (chooser_) return chooser_(save);
    QFileDialog dialog(dialogParent_);
    dialog.setObjectName(save ? "SaveDialog1" : "OpenDialog1");
    dialog.setNameFilter("*.hex1");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A name typed without the extension still names the file that would be
    // replaced, so the dialog asks first. Opening adds nothing to the name.
    if (save) dialog.setDefaultSuffix(QString(kExtension).mid(1));
    // Opening a name that does not exist creates that profile.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted) return {};
    // value(0) gives an empty string when no file was selected.
    return dialog.selectedFiles().value(0);
}

profiles::TEditorState ProfileControl::EditorState() const {
    profiles::TEditorState ed;
    ed.entryName = CBox6->currentText().toStdString();
    ed.startPosition = areas_.recording.StartPosition();
    // The reference area adds its own fields of the entry into `ed`.
    areas_.reference.FillEntry(ed);
    ed.settings = screen_.Settings();
    return ed;
}

std::optional<QByteArray> ProfileControl::ReadProfileFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Log(Text(i18n::proftext::CannotRead) + path + ": " + file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QByteArray> ProfileControl::ReadOpenProfile() {
    const QString& path = state_.ProfilePath;
    if (path.isEmpty()) {
        Log(Text(i18n::proftext::NoProfile));
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = ReadProfileFile(path);
    if (!bytes) return std::nullopt;
    // A sound count returns the file as read, and a file that was cut short returns its salvaged
    // copy. Any other damage is logged and gives nullopt, so callers never see a damaged file.
    const profiles::TCount count = profiles::ReadCount(Bytes(*bytes));
    if (count.Ok()) return bytes;
    if (profiles::Salvage(Bytes(*bytes))) return ToQByteArray(profiles::Salvaged(Bytes(*bytes)));
    Log(Text(i18n::proftext::Damaged) + path + ": " + DamageText(count.damage));
    return std::nullopt;
}

// Other damage is left to the edit itself, which refuses it and says why.
std::optional<QByteArray> ProfileControl::ReadOpenProfileToEdit() {
    if (state_.ProfilePath.isEmpty()) {
        Log(Text(i18n::proftext::NoProfile));
        return std::nullopt;
    }
    const std::optional<QByteArray> file = ReadProfileFile(state_.ProfilePath);
    if (!file) return std::nullopt;
    // A cut-short profile may be shown but never edited: it is logged as not written. The edit
    // functions check all other damage themselves.
    if (profiles::Salvage(Bytes(*file))) {
        Log(Q(lexicons_.Dprof_names.GetItem(i18n::profnames::NotWritten)) + state_.ProfilePath);
        return std::nullopt;
    }
    return file;
}

bool ProfileControl::SaveWhole(const QString& path, const QByteArray& bytes) {
    const std::optional<QString> failure = files::SaveWholeFile(path, bytes);
    if (!failure) return true;
    Log(Text(i18n::proftext::CannotWrite) + path + ": " + *failure);
    return false;
}

bool ProfileControl::CreateProfile(const QString& path) {
    // The new profile holds the editor's contents as its only entry.
    const profiles::Bytes bytes = profiles::NewProfile(profiles::EntryFromEditor(EditorState()));
    return SaveWhole(path, ToQByteArray(bytes));
}

void ProfileControl::CountChanged(std::int32_t count) {
    state_.ProfileCount = count;
    // setMaximum may leave the value unchanged and then emit no valueChanged, so SE2Change is
    // called directly to update BB2.
    SE2->setMaximum(settings::EntrySpinnerMaximum(count));
    SE2Change();
}

bool ProfileControl::OpenProfile(const QString& path) {
    // A missing path or a directory gives false without any log line.
    if (!QFileInfo(path).isFile()) return false;
    const std::optional<QByteArray> bytes = ReadProfileFile(path);
    if (!bytes) return false;
    // A damaged profile is not opened, unless it was only cut short: then its
    // whole entries are shown, and the file is never written.
    const profiles::TCount count = profiles::ReadCount(Bytes(*bytes));
    const std::optional<profiles::TSalvage> salvage = profiles::Salvage(Bytes(*bytes));
    // The file is opened only if its count is sound or it can be salvaged.
    if (!count.Ok() && !salvage) {
        Log(Text(i18n::proftext::Damaged) + path + ": " + DamageText(count.damage));
        return false;
    }
    const bool another = path != state_.ProfilePath;
    // The salvage notice, "read-only: whole of counted", is logged only when switching to another
    // path. Reopening the same profile stays quiet.
    if (salvage && another) {
        const i18n::TDesignedLexicon& t = lexicons_.Dprof_names;
        Log(Text(i18n::proftext::Damaged) + path + ": " + DamageText(count.damage));
        Log(Q(t.GetItem(i18n::profnames::ReadOnly)) + QString::number(salvage->whole) +
            Q(t.GetItem(i18n::profnames::Of)) + QString::number(salvage->counted) +
            Q(t.GetItem(i18n::profnames::SaveToEdit)));
    }
    state_.ProfilePath = path;
    const QString name = Q(settings::ProfileNameFromPath(path.toStdString()));
    state_.ProfileName = " " + name;
    ShowCaption();
    // A salvaged profile counts only its whole entries.
    CountChanged(salvage ? salvage->whole : count.count);
    // Whatever shows the entries follows the profile in either mode; the
    // multi mode reopens the same profile before every run, and only another
    // profile loads its first entry there.
    if (!Multi() || another)
        FillEntryNames();
    else
        RefreshEntryNames();
    return true;
}

std::optional<int> ProfileControl::RefreshEntryNames() {
    const std::optional<QByteArray> bytes = ReadOpenProfile();
    if (!bytes) return std::nullopt;
    const profiles::TProfile profile = profiles::ReadProfile(Bytes(*bytes));
    // The file may have changed since it was opened: its own count wins.
    if (profile.Count() != state_.ProfileCount) CountChanged(profile.Count());
    // The blocker keeps clear, addItem and setCurrentIndex from emitting CBox6's signals while the
    // list is refilled.
    const QSignalBlocker block(CBox6);
    const QString shown = CBox6->currentText();
    const int index = CBox6->currentIndex();
    CBox6->clear();
    for (const profiles::TProfileEntry& e : profile.entries) CBox6->addItem(Q(e.name));
    // The previous index is kept if it still exists. The edit text is then restored, so a name
    // being typed survives the reread.
    if (index >= 0 && index < profile.Count()) CBox6->setCurrentIndex(index);
    CBox6->setEditText(shown);
    // Returns the file's count, or nullopt when it could not be read.
    return profile.Count();
}

void ProfileControl::ReloadShownEntry() {
    const int n = SE2->value();
    // Reloads only outside multi mode, and only an entry within 1..count.
    if (!Multi() && n >= 1 && n <= state_.ProfileCount) LoadProfileEntry(n);
}

void ProfileControl::FillEntryNames() {
    const std::optional<int> count = RefreshEntryNames();
    // An unreadable or empty profile selects and loads nothing.
    if (!count || *count == 0) return;
    {
        const QSignalBlocker block(CBox6);
        CBox6->setCurrentIndex(0);
    }
    SE2->setValue(1);
    LoadProfileEntry(1);
}

void ProfileControl::LoadProfileEntry(int n) {
    const std::optional<QByteArray> bytes = ReadOpenProfile();
    if (!bytes) return;
    const std::optional<profiles::TProfileEntry> entry = profiles::ReadEntry(Bytes(*bytes), n);
    if (!entry) {
        Log(Text(i18n::proftext::NoSuchEntry) + QString::number(n) +
            Text(i18n::proftext::CountLabel) + QString::number(state_.ProfileCount));
        return;
    }
    // The "off" texts let LoadEntry fill the reference fields that the entry leaves unused.
    const profiles::TLoadedEntry l = profiles::LoadEntry(*entry, areas_.reference.PrimaryOffText(),
                                                         areas_.reference.SecondaryOffText());
    CBox6->setEditText(Q(l.entryName));
    areas_.reference.ShowEntry(l);
    areas_.recording.SetStartPosition(l.startPosition);

    screen_.Settings() = l.settings;
    // The settings are replaced first, then the frequency shown on the screen is derived from
    // them.
    protocol::UpdateFrequency(screen_.State(), screen_.Settings());
    window_.showSettings();
    areas_.reference.ShowPrimaryUnitBox();
    // Frames wait until the entry's settings went out; an entry that could not
    // be read sends nothing, so it must not stop the readings either.
    state_.DecodePaused = 1;
    areas_.commands.BuildSettingsCommand();
}

void ProfileControl::ShowEntry(int n) {
    // The combo's index is 0-based and entry numbers are 1-based, so entry n sits at index n − 1.
    CBox6->setCurrentIndex(n - 1);
    SE2->setValue(n);
}

bool ProfileControl::WriteProfileEntry(int n) {
    const std::optional<QByteArray> bytes = ReadOpenProfileToEdit();
    if (!bytes) return false;
    const profiles::TEdit edit =
        profiles::StoreEntry(Bytes(*bytes), n, profiles::EntryFromEditor(EditorState()));
    // An entry past the last is appended. For example, with a count of 3 and SE2 at 4, entry 4 is
    // added, the whole file is saved and the count becomes 4.
    if (edit.Ok() && n > state_.ProfileCount) {
        // A new entry behind the last one changes the count too: whole file.
        if (!SaveWhole(state_.ProfilePath, ToQByteArray(edit.file))) return false;
        CountChanged(edit.count);
        return true;
    }
    // ApplyEdit logs why an edit was refused.
    if (!ApplyEdit(edit, n)) return false;
    // One existing entry: only its 72 bytes change, written where they are.
    QFile file(state_.ProfilePath);
    const auto at = static_cast<qint64>(profiles::EntryOffset(n));
    // Only this entry's bytes are cut from the edited file image.
    const QByteArray entry = ToQByteArray(std::span<const std::uint8_t>(edit.file).subspan(
        profiles::EntryOffset(n), profiles::kEntrySize));
    // Opening, seeking, writing every byte and flushing must all succeed. A short write counts as
    // a failure.
    if (file.open(QIODevice::ReadWrite) && file.seek(at) && file.write(entry) == entry.size() &&
        file.flush())
        return true;
    Log(Text(i18n::proftext::CannotWrite) + state_.ProfilePath + ": " + file.errorString());
    return false;
}

bool ProfileControl::ApplyEdit(const profiles::TEdit& edit, int n) {
    using profiles::TEditError;
    switch (edit.error) {
        case TEditError::None:
            return true;
        case TEditError::EmptyProfile:
            Log(Text(i18n::proftext::EmptyProfile));
            return false;
        case TEditError::Damaged:
            Log(Text(i18n::proftext::Damaged) + state_.ProfilePath + ": " +
                DamageText(edit.damage));
            return false;
        case TEditError::OutOfRange:
            break;
    }
    Log(Text(i18n::proftext::NoSuchEntry) + QString::number(n) + Text(i18n::proftext::CountLabel) +
        QString::number(state_.ProfileCount));
    return false;
}

void ProfileControl::BB1Click() {
    const int n = SE2->value();
    // In multi mode, writing the last entry redraws the whole grid, while any other entry redraws
    // only its own row (first = n − 1 refreshes row n).
    if (WriteProfileEntry(n) && Multi()) ShowProfileInGrid(n == state_.ProfileCount ? 0 : n - 1);
    SE2->setFocus();
}

void ProfileControl::Button_AddClick() {
    const int n = SE2->value();
    const std::optional<QByteArray> bytes = ReadOpenProfileToEdit();
    if (!bytes) return;
    const profiles::TEdit edit =
        profiles::InsertEntry(Bytes(*bytes), n, profiles::EntryFromEditor(EditorState()));
    // An insert shifts the entries from n on, so the whole file is rewritten and the count is
    // updated.
    if (!ApplyEdit(edit, n) || !SaveWhole(state_.ProfilePath, ToQByteArray(edit.file))) return;
    CountChanged(edit.count);
    if (Multi()) ShowProfileInGrid(0);
}

void ProfileControl::Button_DELClick() {
    const int n = SE2->value();
    const std::optional<QByteArray> bytes = ReadOpenProfileToEdit();
    if (!bytes) return;
    // Deleting entry n shifts the later entries down, so the whole file is rewritten.
    const profiles::TEdit edit = profiles::DeleteEntry(Bytes(*bytes), n);
    if (!ApplyEdit(edit, n) || !SaveWhole(state_.ProfilePath, ToQByteArray(edit.file))) return;
    CountChanged(edit.count);
    if (Multi()) ShowProfileInGrid(0);
}

int ProfileControl::Count() const {
    return state_.ProfileCount;
}

int ProfileControl::ShownEntry() const {
    return SE2->value();
}

std::optional<int> ProfileControl::TypedEntry() const {
    bool ok = false;
    // Reads the spinner's typed text. nullopt when it is not a number.
    const int n = SE2->cleanText().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString ProfileControl::EntryName(int n) const {
    // n is 1-based. A number with no item gives an empty name.
    return CBox6->itemText(n - 1);
}

QString ProfileControl::GivenEntryName() const {
    const QString name = CBox6->currentText().trimmed();
    // The untouched starting name counts as no name and gives an empty string. Typing "R1"
    // explicitly marks the field modified and returns "R1".
    return CBox6->lineEdit()->isModified() || name != kStartEntryName ? name : QString();
}

void ProfileControl::BB2Click() {
    LoadProfileEntry(SE2->value());
}

void ProfileControl::CBox6Click(int index) {
    const int n = index + 1;
    if (n < 1) return;
    SE2->setValue(n);
    LoadProfileEntry(n);
    // In multi mode, when no recording is running, grid row n is selected. Row 0 is the header.
    if (Multi() && !areas_.recording.Running()) areas_.log.select(n, 1);
}

// Opening the list only rereads the names: the entry in the editor, and the
// number in SE2 that names it, stay until an entry is chosen.
void ProfileControl::CBox6DropDown() {
    RefreshEntryNames();
}

void ProfileControl::SB1Click() {
    const QString chosen = ChooseFile(true);
    if (chosen.isEmpty()) {
        // A cancelled dialog also reports failure.
        Message(Q(lexicons_.D1.GetItem(kFailed)));
        return;
    }
    const QString path = WithExtension(chosen);
    if (!CreateProfile(path)) {
        Message(Q(lexicons_.D1.GetItem(kFailed)));
        return;
    }
    Message(Q(lexicons_.D1.GetItem(kCreated)));
    UseProfile(path);
}

void ProfileControl::UseProfile(const QString& path) {
    // The path is remembered before loadSettings so that loading the settings opens this profile.
    window_.saveLastProfilePath(path);
    bool open = window_.loadSettings();
    // Settings that could not be stored reopen the profile remembered before:
    // the chosen one is what the window shows and edits all the same.
    if (state_.ProfilePath != path) open = OpenProfile(path);
    if (open) {
        SB3->setEnabled(true);
        SB4->setEnabled(true);
    }
    if (open && Multi()) ShowProfileInGrid(0);
}

void ProfileControl::SB2Click() {
    const QString path = ChooseFile(false);
    if (path.isEmpty()) return;
    if (!QFileInfo::exists(path)) {
        // A new name: the file is made with the editor as entry 1 and used,
        // but not remembered.
        if (!CreateProfile(path)) {
            Message(Q(lexicons_.D1.GetItem(kFailed)));
            return;
        }
        state_.ProfilePath = path;
        // The new file holds exactly one entry, the editor's.
        CountChanged(1);
        return;
    }
    const std::optional<QByteArray> bytes = ReadProfileFile(path);
    // An unreadable file is treated as short, but only a file that was read logs its damage.
    const profiles::TCount count = bytes ? profiles::ReadCount(Bytes(*bytes))
                                         : profiles::TCount{0, profiles::TDamage::ShortFile};
    if (!bytes || (!count.Ok() && !profiles::Salvage(Bytes(*bytes)))) {
        if (bytes) Log(Text(i18n::proftext::Damaged) + path + ": " + DamageText(count.damage));
        Message(Q(lexicons_.D1.GetItem(kFailed)));
        return;
    }
    UseProfile(path);
}

void ProfileControl::SB3Click() {
    const QString chosen = ChooseFile(true);
    // Save-as copies the open profile file, so nothing happens without one.
    if (chosen.isEmpty() || !QFileInfo(state_.ProfilePath).isFile()) return;
    std::optional<QByteArray> bytes = ReadProfileFile(state_.ProfilePath);
    // A profile cut short is saved as a sound one holding its whole entries.
    if (bytes && profiles::Salvage(Bytes(*bytes)))
        bytes = ToQByteArray(profiles::Salvaged(Bytes(*bytes)));
    const QString path = WithExtension(chosen);
    if (!bytes || !SaveWhole(path, *bytes)) {
        Message(Q(lexicons_.D1.GetItem(kFailed)));
        return;
    }
    UseProfile(path);
}

void ProfileControl::SB4Click() {
    window_.resetDisplayColour();
    const bool editing = Editing();
    // While editing, the entry buttons are enabled, hold is refused and recording start is
    // disabled.
    EnableEntryButtons(editing);
    if (editing) {
        areas_.frontPanel.AllowHold(false);
        if (areas_.recording.StartEnabled()) areas_.recording.AllowStart(false);
    } else {
        areas_.frontPanel.AllowHold(true);
        // Leaving editing mode allows hold, allows start unless hold is down, and sends the
        // settings to the meter.
        if (!areas_.frontPanel.HoldDown()) areas_.recording.AllowStart(true);
        areas_.commands.BuildSettingsCommand();
    }
}

void ProfileControl::ShowProfileInGrid(int first) {
    LogTableModel& cells = areas_.log.grid().Cells();
    if (first == 0) {
        // A full redraw resets the grid to count + 1 rows: the header in row 0 and one row per
        // entry.
        areas_.log.reset(state_.ProfileCount + 1);
        const profiles::THeaderCells header = profiles::ProfileHeaderCells(lexicons_);
        for (int c = 0; c < profiles::kViewColumns; ++c)
            if (header[static_cast<std::size_t>(c)])
                cells.SetCell(0, c, Q(*header[static_cast<std::size_t>(c)]));
    } else {
        // A partial redraw clears only row first + 1, which the loop below refills.
        cells.ClearRows(first + 1, first + 1);
    }
    // The result is ignored: ReadOpenProfile decides whether there is anything to show.
    ReopenProfile();
    const std::optional<QByteArray> bytes = ReadOpenProfile();
    if (!bytes) return;
    const profiles::TProfile profile = profiles::ReadProfile(Bytes(*bytes));
    const int from = first == 0 ? 1 : first + 1;
    const int to = first == 0 ? profile.Count() : std::min(first + 1, profile.Count());
    // Rows are bounded by the grid's row count as well as the profile's count.
    for (int i = from; i <= to && i < cells.RowCount(); ++i) {
        const profiles::TRowCells row = profiles::ProfileRowCells(
            profile.entries[static_cast<std::size_t>(i - 1)], i, screen_.State().Model,
            screen_.Settings().FreqIndex(), lexicons_);
        // Entry rows fill every view column but the last.
        for (int c = 0; c < profiles::kViewColumns - 1; ++c)
            cells.SetCell(i, c, Q(row[static_cast<std::size_t>(c)]));
    }
}

void ProfileControl::SE2Change() {
    // Reading is allowed only for an entry that exists, number 1..count.
    BB2->setEnabled(SE2->value() <= state_.ProfileCount);
}

void ProfileControl::LinkChanged(bool connected) {
    // setChecked emits no `clicked`, so SB4Click does not run and the hold and start controls are
    // left as they are.
    SB4->setChecked(!connected);
    EnableEntryButtons(!connected);
}

void ProfileControl::EnableEntryButtons(bool enabled) {
    for (QPushButton* b : {Button_Add, Button_DEL, BB1}) b->setEnabled(enabled);
}
