// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "control/picker_control.h"
#include "display/screen_state.h"
#include "log/log_row.h"

class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QRect;
class QTimer;
class QWidget;

// The meter's three screens (RLCD, RD and U), their read-outs, the sleeping
// meter's notice and the watchdog that empties stale readings. It puts the
// toolkit-free screen state onto these widgets; nothing else changes them.
class MeterScreens : public QObject {
    Q_OBJECT

  public:
    // The meter's screen colour; a reject paints the RLCD screen red.
    static const QColor kDisplayColour;

    MeterScreens(display::TScreenState& screen, QObject* parent);

    // The three screens on `parent`, the RLCD one shown.
    void BuildScreens(QWidget* parent);
    // Over all three screens: a sleeping meter is shown on every one. Built
    // after the connection log so it lies above it.
    void BuildSleepNotice(QWidget* parent);
    void SetGeometry(const QRect& display);
    // The screens and the read-outs that open a settings picker.
    PickerControl::Screens PickerOpeners() const;

    // Puts the screen state's texts of these controls onto their widgets.
    void ApplyTexts(const std::vector<std::string>& controls);
    void ApplyTexts(const std::vector<display::TControl>& controls);
    void ApplyText(display::TControl control);
    void ApplyAllTexts();
    // Empties these read-outs on the window and in the screen state alike, so
    // nothing re-shows them later.
    void ClearReadings(std::initializer_list<const char*> controls);

    void ShowPanel(display::TPanel panel);
    void ShowSource(bool shown);
    // A reject paints the RLCD screen red, a pass gives it its colour back.
    void ShowVerdict(bool reject);
    // A connect or disconnect request: a reject's red goes.
    void ResetColour() { ShowVerdict(false); }
    void ShowSleepNotice(bool shown, const std::string& text);
    // The part on the RD screen: 0 and 1 a diode either way, 2 a resistor.
    void ShowPart(int image);
    // A frame refreshed the screens: the watchdog starts over.
    void RestartWatchdog();
    // Three seconds without a frame: the readings go.
    void T33Timer();

    // The link went down: the meter's read-outs go, the side read-outs give
    // the connection log its place back.
    void LinkLost();
    // The adapter's port closed: every read-out of the meter goes.
    void PortClosed();
    // The port reported an error: the link indicator goes.
    void PortFailed();
    // The side read-outs take the connection log's place.
    void ShowSideReadouts();

    // The reading as the log records it.
    logcore::TShownReadings ShownReadings() const;

    void L_righ5MouseMove();

    QFrame *Panel_RLCD = nullptr, *Panel_RD = nullptr, *Panel_U = nullptr;
    QLabel *L_Prim_RLC = nullptr, *L_prim_n = nullptr, *L_Sec_RLC = nullptr, *L_sec_n = nullptr,
           *L_SER_PER = nullptr, *L_SER_PER1 = nullptr, *L_RQD_avto = nullptr,
           *L_RLC_avto = nullptr, *L_Level_RLC = nullptr, *L_Source_RLC = nullptr,
           *L_freq_RLC = nullptr, *L_righ1 = nullptr, *L_righ2 = nullptr, *L_righ3 = nullptr,
           *L_righ4 = nullptr;
    QLineEdit *L_righ5 = nullptr, *L_righ6 = nullptr;
    QLabel *Im_Diod = nullptr, *RD_prim_R = nullptr, *J_prim = nullptr, *Joo = nullptr,
           *RD_V = nullptr, *RD_J = nullptr, *RD_J1 = nullptr, *RD_Auto = nullptr,
           *RD_Prim = nullptr;
    QLabel *U_Prim = nullptr, *U_vrm = nullptr, *U_pp = nullptr;
    QLabel* JP5 = nullptr;
    QTimer* T33;

    // Pictures for Im_Diod: two diode orientations and a resistor.
    std::array<QPixmap, 3> ImList1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct ReadoutSpec;
    void BuildReadouts(QFrame* panel, std::initializer_list<ReadoutSpec> specs);
    void BuildRlcdPanel(QFrame* panel);
    void BuildRdPanel(QFrame* panel);
    void BuildUPanel(QFrame* panel);
    QWidget* Control(display::TControl control);

    display::TScreenState& screen_;
    std::array<QWidget*, display::kControlCount> controls_{};  // looked up once
    bool controlsFound_ = false;
};
