// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "app/display_view.h"
#include "control/log_seam.h"
#include "control/profile_seam.h"
#include "display/screen_state.h"
#include "i18n/lexicon.h"
#include "link/adapter_locator.h"
#include "link/ble_central.h"
#include "window/drop_down_combo.h"
#include "window/program_state.h"
#include "window/step_spin_box.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class LogGrid;
class LogTable;
class RecordingControl;
class ProfileControl;
class ExportControl;
class ActionNotes;
class JournalView;
class StatisticsControl;
class SortingControl;
class PublishControl;
class SweepControl;
class HelpControl;
class ReferenceEditor;
class KeyboardControl;

class QTimer;
class ConnectionManager;
class SettingsController;
class ModelChooser;
class PickerControl;
class MeterScreens;
class FrontPanel;
class LanguageControl;
class SettingsStore;
class WindowPlacement;
class ToolPlaces;

// What the window talks to outside itself; tests and the demo meter put their
// own in. A null locator means there is no way to find the adapter.
struct TForm1Ports {
    std::unique_ptr<AdapterLocator> locator;
    std::unique_ptr<BleCentral> ble;
    // Folder of 1.dat; empty for the platform's folder.
    QString settingsFolder;
    // Folder of the language files; empty offers Russian only.
    QString languageFolder;
    // Opens an exported workbook; empty for the desktop's default program.
    std::function<bool(const QString& path)> openDocument;
    // The demo meter's probes: a part put on (true) or taken off; empty
    // without a demo meter.
    std::function<void(bool on)> demoParts;
};

// The one window of the program. It creates the areas, each of which builds
// and owns its controls (keeping their role-prefixed names), lays them out,
// wires their signals, and holds the start-up and shut-down steps.
class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    explicit TForm1(TForm1Ports ports = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up and shut-down steps.
    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    void FormClose();
    // Before another language is switched to: remember it and drop the radio
    // link (the adapter then reports the loss and the window disconnects).
    void LangManChangeLangQuery();
    // After a language change: the selections come back, the panel titles and
    // the log headers follow the new language.
    void LangManChangeLanguage();

    // A received 18-byte frame; rejected frames change nothing.
    void DecodeMeasurementFrame(std::span<const std::uint8_t> frame);

    // Window-level behaviour.
    void CentreOnScreen();
    void FormResize();

    i18n::TLexicons lexicons;
    // The meter state, the settings record and the texts of the display.
    display::TScreenState screen;
    TProgramState state;
    // The open profile as recording and the log grid see it.
    TProfileSeam profiles;
    // The log grid as recording and the profiles see it.
    TLogSeam logSeam;
    // Carries the screen state's changes to the areas that show them.
    std::unique_ptr<DisplayView> view;

    ConnectionManager* connection;
    SettingsController* settingsController;
    // The meter's three screens and their read-outs.
    MeterScreens* meterScreens = nullptr;
    PickerControl* pickers = nullptr;
    ModelChooser* modelChooser = nullptr;
    FrontPanel* frontPanel;
    LanguageControl* language = nullptr;
    ReferenceEditor* reference;
    LogTable* log = nullptr;
    RecordingControl* recording;
    ProfileControl* profileControl = nullptr;
    ExportControl* exportControl;
    // Reports on the user's own actions, in view while connected.
    ActionNotes* notes = nullptr;
    JournalView* journalView = nullptr;
    StatisticsControl* statistics;
    SweepControl* sweep;
    SortingControl* sorting;
    PublishControl* publishing = nullptr;
    HelpControl* help;
    KeyboardControl* keyboard = nullptr;

    // Areas.
    QFrame *Panel_top, *Panel3, *Panel6, *Panel1, *Panel5, *Panel4, *P5, *JvPanel5, *JvPanel1,
        *P_connect, *JvPanel3, *JvPanel6, *JvPanel7, *Panel9, *JvPanel2, *JvPanel4, *Panel7,
        *Panel2, *Panel8, *Panel11, *Panel15, *Panel13, *Panel10;
    QLabel *JvP1, *JvP11;

    // Builds every part still waiting for its first use (for a complete list
    // of the window's texts).
    void BuildHiddenParts();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildTopArea(QWidget* parent);
    void BuildDisplay(QWidget* parent);
    void BuildBottomArea(QWidget* parent);
    void BuildReferenceArea(QFrame* area);
    void BuildRecordingArea(QFrame* area);
    void LayoutDisplay();
    // Recording and the log grid reach the open profile through its control.
    void ConnectProfileSeam();
    // Recording and the profiles reach the log grid through its area.
    void ConnectLogSeam();
    // The areas that build and own their controls; the window then lays
    // them out and wires them to the others.
    void CreateOwningAreas(TForm1Ports& ports);
    // What the link's state means for the other areas.
    void WireConnectionArea();
    void WireFrontPanel();
    // What the areas beside recording ask of it.
    void WireRecordingArea();

    bool shown_ = false;
    std::unique_ptr<ToolPlaces> toolPlaces_;
    std::unique_ptr<WindowPlacement> placement_;
    // Put where it was last time rather than centred.
    bool placed_ = false;
};
