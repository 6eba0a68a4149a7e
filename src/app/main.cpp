// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main.h"
#include "window/enable_timer.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdio>

#include "app/settings_controller.h"
#include "app/window_placement.h"
#include "connection/connection_manager.h"
#include "control/action_notes.h"
#include "control/export_control.h"
#include "control/front_panel.h"
#include "control/help_control.h"
#include "control/journal_view.h"
#include "control/keyboard_control.h"
#include "control/lang_client.h"
#include "control/language_control.h"
#include "control/log_table.h"
#include "control/meter_screens.h"
#include "control/model_chooser.h"
#include "control/picker_control.h"
#include "control/profile_control.h"
#include "control/publish_control.h"
#include "control/recording_control.h"
#include "control/reference_editor.h"
#include "control/sorting_control.h"
#include "control/statistics_control.h"
#include "control/sweep_control.h"
#include "control/tool_places.h"
#include "link/adapter_locator.h"
#include "link/ble_central.h"
#include "settings/publish_settings.h"
#include "settings/sorting_choices.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"
#include "window/text_fit.h"
#include "window/widget_factory.h"

namespace {
// The initial width, and the width FormResize never lets the window go below.
constexpr int kWindowWidth = 1024;
// The height FormResize never lets the window go below.
constexpr int kMinimumHeight = 600;
constexpr int kDesignClientHeight = 665;

// An empty settingsFolder falls back to SettingsStore::DefaultFolder(). The exports, journal,
// publishing and sorting paths all build on the folder this returns.
QString SettingsFolderOf(const TForm1Ports& ports) {
    return ports.settingsFolder.isEmpty() ? SettingsStore::DefaultFolder() : ports.settingsFolder;
}

// The locale's decimal point and group separator, which screen takes at construction.
display::TSeparators LocaleSeparators() {
    const QLocale locale;
    return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}
}  // namespace

// The order matters here. The owning controls are created before the top and bottom areas place
// their widgets. Signals are wired before the language takes the design texts, and FormCreate runs
// before the saved placement is restored.
TForm1::TForm1(TForm1Ports ports, QWidget* parent)
    : QMainWindow(parent), screen(lexicons, LocaleSeparators()) {
    setObjectName("Form1");
    setWindowTitle("Регистратор данных для RLC метров КС версия 1.8");
    // The family is chosen by widgets::WindowFontFamily from the installed families, with the
    // system general font's family also passed.
    QFont f(widgets::WindowFontFamily(
        QFontDatabase::families(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()));
    f.setBold(true);
    // Another font than the design's is drawn as much smaller as it runs
    // wider, so every area keeps its layout; what still does not fit shrinks
    // on its own once shown.
    setProperty(widgets::kFontScale, widgets::DesignScale(f));
    // The size is set in pixels, from a design value of 15 run through widgets::ScaledPixels for
    // this window.
    f.setPixelSize(widgets::ScaledPixels(this, 15));
    setFont(f);
    // Wider than its design if the user likes: the log grid and the
    // connection log take the room.
    setMinimumWidth(kWindowWidth);
    // The window opens at its design size of 1024x665.
    resize(kWindowWidth, kDesignClientHeight);
    setWindowIcon(ProgramIcon());

    auto* central = new QWidget(this);
    central->setObjectName("ClientArea");
    setCentralWidget(central);
    auto* column = widgets::Column(central);

    // Created before the owning areas, because statistics, sweep and sorting take it by reference.
    toolPlaces_ = std::make_unique<ToolPlaces>(*this);
    // Built first: their controls take their places in the areas laid out below.
    CreateOwningAreas(ports);
    Panel_top = widgets::Frame(central, "Panel_top");
    // The top area is fixed at 192 pixels high. Panel9 below has stretch 1 and takes the rest of
    // the height.
    Panel_top->setFixedHeight(192);
    column->addWidget(Panel_top);
    BuildTopArea(Panel_top);

    Panel9 = widgets::Frame(central, "Panel9");
    column->addWidget(Panel9, 1);
    BuildBottomArea(Panel9);

    // This runs after both areas are built, when the meter screens' picker openers exist.
    pickers->WatchScreens(meterScreens->PickerOpeners());
    const QString settingsFolder = SettingsFolderOf(ports);
    // Qt calls slots in the order they were connected. On LogEmptied, sorting therefore clears its
    // state before it applies its texts.
    connect(log, &LogTable::RowAppended, statistics, &StatisticsControl::RowAppended);
    connect(log, &LogTable::LogEmptied, statistics, &StatisticsControl::LogEmptied);
    connect(log, &LogTable::LogEmptied, sweep, &SweepControl::ApplyTexts);
    connect(log, &LogTable::RowAppended, sorting, &SortingControl::RowAppended);
    connect(log, &LogTable::LogEmptied, sorting, &SortingControl::LogEmptied);
    connect(log, &LogTable::LogEmptied, sorting, &SortingControl::ApplyTexts);
    connect(log, &LogTable::RowAppended, publishing, &PublishControl::RowAppended);
    connect(log, &LogTable::LogEmptied, publishing, &PublishControl::ApplyTexts);
    help = new HelpControl(*this, lexicons, this);
    // The screen's tolerance verdict is computed by the reference editor from the meter state and
    // settings.
    screen.SetToleranceCheck(
        [this](const protocol::TMeterState& st, const protocol::TMeterSettings& set) {
            return reference->CheckTolerance(st, set);
        });
    SettingsController::Hooks settingsHooks;
    settingsHooks.RefreshModelLists = [this] { view->RefreshModelLists(); };
    settingsHooks.SetDefaultLanguage = [this](const QString& name) {
        language->SetDefaultLanguage(name);
    };
    settingsHooks.OpenProfile = [this](const QString& path) {
        return profileControl->OpenProfile(path);
    };
    // The hooks capture this and reach view, language and profileControl only when the controller
    // calls them.
    settingsController = new SettingsController(
        lexicons, screen, state, {*connection, *modelChooser, *language, *notes},
        SettingsStore(settingsFolder), std::move(settingsHooks), this);
    // The journal view refreshes after every appended row and after each emptying of the log.
    connect(log, &LogTable::RowAppended, journalView, [this] { journalView->ShowLog(); });
    connect(log, &LogTable::LogEmptied, journalView, &JournalView::ShowLog);
    ConnectProfileSeam();
    // These show lexicon items or the user's data, not design texts.
    for (QObject* o : std::initializer_list<QObject*>{profileControl->JvP8, JvP1, JvP11,
                                                      profileControl->CBox6, connection->Memo1})
        TLangManClient::MarkNotTranslatable(o);
    // Takes the design texts of every control built above.
    language->TakeDesignTexts([this] { BuildHiddenParts(); });
    // Changing runs LangManChangeLangQuery before the switch; Changed runs LangManChangeLanguage
    // after it.
    connect(language, &LanguageControl::Changing, this, &TForm1::LangManChangeLangQuery);
    connect(language, &LanguageControl::Changed, this, &TForm1::LangManChangeLanguage);
    // Its tooltips come from a lexicon, after the design texts were taken.
    keyboard = new KeyboardControl(
        lexicons, *this, {recording->SP1, connection->B2, exportControl->Button4, recording->B5},
        {recording->CBox10, language->LangCombo1}, this);
    connect(keyboard, &KeyboardControl::SpaceRecords, recording,
            [this] { recording->FormKeyDown(Qt::Key_Space); });
    WireConnectionArea();
    WireFrontPanel();
    WireRecordingArea();
    // The box is not modal and deletes itself once closed.
    connect(&connection->Serial(), &SerialAdapterLink::ProbeUnanswered, this,
            [this](const QString& port) {
                auto* box =
                    new QMessageBox(QMessageBox::NoIcon, "Test", "No modem responding on " + port,
                                    QMessageBox::Ok, this);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            });
    // FormCreate runs before the placement is restored.
    FormCreate();
    placement_ = std::make_unique<WindowPlacement>(*this, settingsFolder, *toolPlaces_);
    // When no placement is restored, the window is centred now and again on its first show.
    placed_ = placement_->Restore();
    if (!placed_) CentreOnScreen();
}

// Centred on the screen it opens on; a screen smaller than the window gets
// the window's top left corner, so its title bar stays within reach.
void TForm1::CentreOnScreen() {
    // Without a screen the window stays where it is.
    const QScreen* s = QWidget::screen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    const QSize size = frameGeometry().size();
    // For example, an area of 1920x1080 at 0,0 and a frame of 1030x700 give (445, 190). An 800x600
    // area makes both offsets negative, so max keeps the window at the area's top left.
    move(std::max(area.left(), area.left() + (area.width() - size.width()) / 2),
         std::max(area.top(), area.top() + (area.height() - size.height()) / 2));
}

// The reference watch and the links are stopped here, in the body, before the QObject children are
// deleted.
TForm1::~TForm1() {
    reference->StopWatching();
    connection->CloseLinks();
}

// First state after construction. The connection log is cleared, direct BLE is chosen with the
// link down, BLE is enabled and the OS name and kernel are logged.
void TForm1::FormCreate() {
    connection->ClearLog();
    state.UseDirectBle = true;
    state.BleLinkUp = false;
    connection->Ble().SetEnabled(true);
    connection->Log(QSysInfo::prettyProductName() + " " + QSysInfo::kernelVersion());
    // Ks15 is the model shown until one is chosen; it is set before view->Start.
    screen.State().Model = protocol::TMeterModel::Ks15;
    const bool reopened = profileControl->ReopenProfile();
    view->Start();  // defaults, indicators and pickers
    // The defaults replaced the meter settings of the entry the editor shows;
    // "Запись" must not store them as that entry's.
    if (reopened) profileControl->ReloadShownEntry();
    // JvP1 shows lexicon D1 item 6, and JvP11 shows item 1.
    JvP1->setText(QString::fromStdString(lexicons.D1.GetItem(6)));
    JvP11->setText(QString::fromStdString(lexicons.D1.GetItem(1)));
    recording->CBox10->setCurrentIndex(0);
    // Writing the headers also resets the grid to 16 rows and starts a new journal file.
    log->SetLogHeaders();
    recording->SP1->setEnabled(false);
    view->RefreshModelLists();
}

void TForm1::DecodeMeasurementFrame(std::span<const std::uint8_t> frame) {
    view->DecodeMeasurementFrame(frame);
}

// shown_ makes the rest run only on the first show. Texts are fitted, the window is re-centred if
// no placement was restored, and the adapter is probed.
void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // Laid out now: texts too wide for their place with this font shrink.
    widgets::FitTexts(this);
    if (!placed_) CentreOnScreen();  // again, now that the frame around the window is known
    FormShow();
}

void TForm1::FormShow() {
    connection->Serial().ProbeAdapter();
}

// Runs the close query and then the close. If the placement cannot be saved, a line goes to stderr
// and the close goes on.
void TForm1::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    FormClose();
    if (const auto failure = placement_->Save())
        std::fprintf(stderr, "rlc-logger: the window's place is not kept: %s\n",
                     qPrintable(*failure));
    QMainWindow::closeEvent(event);
}

// Runs before the switch. It saves the language index, drops the connection, and stores the combo
// selections so they survive the combos' new items.
void TForm1::LangManChangeLangQuery() {
    settingsController->SaveLanguageIndex();
    connection->DropForLanguageChange();
    language->StoreComboSelections();
}

void TForm1::LangManChangeLanguage() {
    // The tolerance lists are refilled first, so RestoreComboSelections then sets selections in
    // the new items.
    reference->FillToleranceLists();  // the locale's separator in the new items
    language->RestoreComboSelections();
    profileControl->ShowCaption();
    JvP1->setText(QString::fromStdString(lexicons.D1.GetItem(6)));
    JvP11->setText(QString::fromStdString(lexicons.D1.GetItem(1)));
    // The keyboard control is created after these slots are connected, so it is checked before
    // use.
    if (keyboard) keyboard->ApplyTexts();
    // This also empties the log and starts a new journal file.
    log->SetLogHeaders();
    help->ApplyTexts();
    journalView->ApplyTexts();
    // Texts of another length: each takes the size that fits again.
    if (shown_) widgets::FitTexts(this);
}

// The sweep stops first, then the sorting capture, then the connection's close query. The meter
// controls in P5 are disabled last.
void TForm1::FormCloseQuery() {
    sweep->Stop();  // the settings kept and the meter's are those from before it
    sorting->StopCapture();
    connection->FormCloseQuery();
    P5->setEnabled(false);
}

void TForm1::FormClose() {
    recording->FormClose();
    P5->setEnabled(false);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

// A window below 1024 pixels wide or 600 high is resized back to that minimum. When it is
// maximized and narrower than the screen, it is moved by half the difference. For example, a 1920
// screen and a 1024 window give x 448.
void TForm1::FormResize() {
    if (width() < kWindowWidth) resize(kWindowWidth, height());
    if (height() < kMinimumHeight) resize(width(), kMinimumHeight);
    const QScreen* s = QWidget::screen();
    if (!s) return;
    const int left = (s->geometry().width() - width()) / 2;  // rounds toward zero
    if (left > 0 && isMaximized()) move(left, y());
}

// Only a resize of JvPanel3 triggers LayoutDisplay. Every event is still passed on to the base
// filter.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == JvPanel3 && event->type() == QEvent::Resize) {
        LayoutDisplay();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Creates the controls in dependency order: connection comes first because most of the others take
// its Commands(). Lambdas that name controls created later, such as profileControl,
// settingsController, log and view, only dereference them when called.
void TForm1::CreateOwningAreas(TForm1Ports& ports) {
    CommandSender::Inputs commandInputs;
    // The commands get the screen's settings by reference on every call.
    commandInputs.settings = [this]() -> protocol::TMeterSettings& { return screen.Settings(); };
    commandInputs.brightnessDown = [this] { return frontPanel->BrightnessDown(); };
    commandInputs.profileEditing = [this] { return profileControl->Editing(); };
    connection = new ConnectionManager(lexicons, state, std::move(ports.locator),
                                       std::move(ports.ble), std::move(commandInputs), this);
    frontPanel = new FrontPanel(
        state, screen, connection->Commands(), [this] { return profileControl->Editing(); }, this);
    notes = new ActionNotes(*connection, this);
    modelChooser = new ModelChooser(this);
    meterScreens = new MeterScreens(screen, this);
    pickers = new PickerControl(
        state, connection->Commands(),
        [this](display::TPicker picker, int index) {
            meterScreens->ApplyTexts(screen.ChoosePickerItem(picker, index));
        },
        this);
    reference = new ReferenceEditor(this);
    // Fills logSeam before RecordingControl and ProfileControl take it. Its lambdas reach log,
    // which is created near the end of this method.
    ConnectLogSeam();
    recording = new RecordingControl(
        lexicons, state, screen, connection->Commands(), profiles, logSeam,
        [this] { return pickers->AnyOpen(); }, this);
    ProfileControl::Window profileWindow;
    profileWindow.loadSettings = [this] { return settingsController->LoadSettings(); };
    profileWindow.saveLastProfilePath = [this](const QString& path) {
        settingsController->SaveLastProfilePath(path);
    };
    profileWindow.showSettings = [this] { view->ShowSettings(); };
    profileWindow.resetDisplayColour = [this] { meterScreens->ResetColour(); };
    profileControl = new ProfileControl(
        lexicons, state, screen,
        {*reference, *recording, *frontPanel, *notes, connection->Commands(), logSeam},
        std::move(profileWindow), this);
    // The selections of these a change of language keeps (CBox31 twice, as
    // the settings file stores them).
    auto storedCombos = [this]() -> std::array<QComboBox*, 12> {
        const ReferenceEditor& r = *reference;
        const RecordingControl& rec = *recording;
        return {rec.CB1,    r.CBox51, r.CBox5, r.CBox31, r.CBox11, r.CBox2, profileControl->CBox6,
                rec.CBox10, r.CBox31, r.CBox1, r.CBox3,  r.CBox4};
    };
    language = new LanguageControl(lexicons, *notes, *this, std::move(storedCombos),
                                   ports.languageFolder, this);
    // What the pickers would have had, built with the window.
    connect(pickers, &PickerControl::ListsBuilt, language, &LanguageControl::TranslateNewControls);
    connect(pickers, &PickerControl::ListsBuilt, this, [this] { view->PickersBuilt(); });
    statistics = new StatisticsControl(*this, lexicons, screen, *reference, *toolPlaces_, this);
    // The caller's openDocument is used when one is given; otherwise the file is opened as a local
    // URL through QDesktopServices.
    auto opener = ports.openDocument ? std::move(ports.openDocument) : [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    // The export reads the grid and the log position each time it runs, not now.
    ExportControl::Log exported{[this]() -> const LogGrid& { return *log->SG; },
                                [this] { return log->LogPosition(); }};
    exportControl =
        new ExportControl(lexicons, *notes, std::move(exported),
                          SettingsFolderOf(ports) + "/exports", std::move(opener), this);
    // The journal view shows its data in the same grid, bounded by SE1's maximum.
    JournalView::Grid shownIn{[this]() -> LogGrid& { return *log->SG; },
                              [this] { return recording->SE1->maximum(); }};
    journalView = new JournalView(lexicons, *notes, std::move(shownIn),
                                  SettingsFolderOf(ports) + "/journal", this);
    PublishControl::Inputs published{[this] { return log->ShownReading(); },
                                     [this](const QString& line) { connection->Log(line); }};
    publishing = new PublishControl(
        lexicons, *notes, screen, *reference, std::move(published),
        SettingsFolderOf(ports) + "/" + settings::kPublishSettingsFileName, this);
    // The sweep's lambda asks sorting->Capturing(), although sorting is created only after the
    // sweep; the lambda runs later.
    SweepControl::Inputs swept{[this] { return recording->Running(); },
                               [this] { return sorting->Capturing(); },
                               [this] { return profileControl->GivenEntryName(); },
                               [this] {
                                   const logcore::TShownReadings r = meterScreens->ShownReadings();
                                   // The primary reading and its n text, joined by a space.
                                   return QString::fromStdString(r.L_Prim_RLC + " " + r.L_prim_n);
                               },
                               [this] { return exportControl->Folder(); }};
    sweep = new SweepControl(lexicons, state, screen, connection->Commands(), *notes, *toolPlaces_,
                             std::move(swept), this);
    SortingControl::Inputs sorted{
        [this] { return recording->Running(); },
        [this] { return recording->Mode() == RecordingControl::SinglePart; },
        [this] { return sweep->Running(); }, [this] { log->AppendLogRow(); }};
    sorting =
        new SortingControl(lexicons, state, screen, *reference, *toolPlaces_, std::move(sorted),
                           SettingsFolderOf(ports) + "/" + settings::kSortingChoicesFileName,
                           std::move(ports.demoParts), this);
    auto shownReadings = [this] { return meterScreens->ShownReadings(); };
    // The log journals into the same journal folder the journal view reads from.
    log = new LogTable(lexicons, screen, {*recording, profiles, *reference, *sorting, *notes},
                       std::move(shownReadings), SettingsFolderOf(ports) + "/journal", this);
    // Created last, because it takes references to ten areas made above. Its hook saves the model
    // through the settings controller.
    view = std::make_unique<DisplayView>(
        screen,
        DisplayView::Areas{*meterScreens, *pickers, *modelChooser, *frontPanel, *recording,
                           *profileControl, *connection, *publishing, *sweep, *sorting},
        [this] { settingsController->SaveModel(); });
}

void TForm1::BuildHiddenParts() {
    pickers->BuildNow();
}

void TForm1::WireRecordingArea() {
    connect(exportControl, &ExportControl::Exporting, recording, &RecordingControl::StopForExport);
    connect(sweep, &SweepControl::RunningChanged, recording, &RecordingControl::SetSweepRunning);
    connect(sorting, &SortingControl::CaptureRunningChanged, recording,
            &RecordingControl::SetCaptureRunning);
    connect(recording->SP1, &QPushButton::toggled, sweep, &SweepControl::UpdateStartAllowed);
    connect(recording->SP1, &QPushButton::toggled, sorting, &SortingControl::UpdateCaptureAllowed);
    connect(recording, &RecordingControl::HoldAllowed, frontPanel, &FrontPanel::AllowHold);
    // A positive step count clicks SE2's top; zero or a negative count clicks its bottom.
    connect(profileControl->SE2, &StepSpinBox::Stepped, recording, [this](int steps) {
        steps > 0 ? recording->SE2TopClick() : recording->SE2BottomClick();
    });
}

void TForm1::WireFrontPanel() {
    connect(frontPanel, &FrontPanel::SettingsChanged, this, [this] { view->ShowSettings(); });
    connect(frontPanel, &FrontPanel::RecordingAllowed, recording, &RecordingControl::AllowStart);
}

void TForm1::WireConnectionArea() {
    ConnectionManager* c = connection;
    // Each frame from the connection goes to DecodeMeasurementFrame, which hands it to view.
    connect(c, &ConnectionManager::FrameArrived, this,
            [this](std::span<const std::uint8_t> frame) { DecodeMeasurementFrame(frame); });
    connect(c, &ConnectionManager::AutoConnectClicked, settingsController,
            &SettingsController::SaveAutoConnect);
    connect(c, &ConnectionManager::LogClicked, modelChooser, &ModelChooser::Memo1Click);
    connect(c, &ConnectionManager::ConnectClicked, meterScreens, &MeterScreens::ResetColour);
    connect(c, &ConnectionManager::AdapterReady, this, [this] { P5->setEnabled(true); });
    // Once connected, recording may start, the profile area learns the link is up and the model
    // chooser's click is disabled.
    connect(c, &ConnectionManager::Connected, this, [this] {
        recording->AllowStart(true);
        profileControl->LinkChanged(true);
        modelChooser->DisableModelChooserClick();
    });
    // Runs that need the link hear first.
    connect(c, &ConnectionManager::Disconnected, sweep, &SweepControl::LinkLost);
    connect(c, &ConnectionManager::Disconnected, sorting, &SortingControl::LinkLost);
    connect(c, &ConnectionManager::Disconnected, this, [this] {
        meterScreens->LinkLost();
        language->ShowChooser(true);
        frontPanel->ShowPowerButton(false);
        profileControl->LinkChanged(false);
        recording->AllowStart(false);
    });
    // While the meter wakes, the language chooser is hidden and the power button is shown. A
    // disconnect reverses both.
    connect(c, &ConnectionManager::MeterWaking, this, [this] {
        language->ShowChooser(false);
        frontPanel->ShowPowerButton(true);
    });
    connect(c, &ConnectionManager::LogGaveWay, meterScreens, &MeterScreens::ShowSideReadouts);
    // A barred start only disables recording's start; it re-enables nothing.
    connect(c, &ConnectionManager::StartBarred, recording,
            [this] { recording->AllowStart(false); });
    connect(c, &ConnectionManager::AdapterPortClosed, meterScreens, &MeterScreens::PortClosed);
    connect(c, &ConnectionManager::AdapterPortFailed, meterScreens, &MeterScreens::PortFailed);
}

// Each seam callback forwards to log. None of them may be called before CreateOwningAreas has
// created log.
void TForm1::ConnectLogSeam() {
    logSeam.grid = [this]() -> LogGrid& { return *log->SG; };
    logSeam.reset = [this](int rows) { log->ResetLogTable(rows); };
    logSeam.writeHeaders = [this] { log->SetLogHeaders(); };
    logSeam.select = [this](int row, int column) { log->SelectGridCell(row, column); };
    logSeam.append = [this] { log->AppendLogRow(); };
    logSeam.setPosition = [this](int position) { log->SetLogPosition(position); };
}

// Fills the profiles callbacks that LogTable::SGMouseUp and RecordingControl use. It runs after
// CreateOwningAreas, since every callback forwards to profileControl.
void TForm1::ConnectProfileSeam() {
    profiles.ProfileCount = [this] { return profileControl->Count(); };
    profiles.ShowProfileInGrid = [this](int first) { profileControl->ShowProfileInGrid(first); };
    profiles.LoadProfileEntry = [this](int n) { profileControl->LoadProfileEntry(n); };
    profiles.ReopenProfile = [this] { return profileControl->ReopenProfile(); };
    profiles.ShownEntry = [this] { return profileControl->ShownEntry(); };
    profiles.TypedEntry = [this] { return profileControl->TypedEntry(); };
    profiles.ShowEntry = [this](int n) { profileControl->ShowEntry(n); };
    profiles.EntryName = [this](int entry) { return profileControl->EntryName(entry); };
    profiles.Editing = [this] { return profileControl->Editing(); };
    // Locking the entries disables the profile entry buttons.
    profiles.LockEntries = [this] { profileControl->EnableEntryButtons(false); };
}
