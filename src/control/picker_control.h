// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <array>
#include <functional>

#include "display/picker_choice.h"
#include "window/built_on_use.h"

class CommandSender;
class QEvent;
class QFrame;
class QLabel;
class QListWidget;
class QWidget;
struct TProgramState;
namespace display {
struct TModelLists;
}
namespace protocol {
struct TMeterSettings;
}

// The six settings pickers over the RLCD screen: clicking an indicator opens
// its list, sized to its items; clicking an item changes the record, the
// indicator, sends the record to the meter and closes the picker. Decoding
// stays paused while a picker is in use so the meter's reports cannot rewrite
// what is under the user's pointer.
class PickerControl : public QObject {
    Q_OBJECT

  public:
    // `choose`: puts item `index` of a picker into the settings record and
    // shows it on the screen.
    PickerControl(TProgramState& state, CommandSender& commands,
                  std::function<void(display::TPicker picker, int index)> choose, QObject* parent);

    // The meter screens and the read-outs on them that open a picker: the
    // screens' area builds them, the pickers listen to their clicks and the
    // pointer, and raise a read-out under the pointer.
    struct Screens {
        QFrame *Panel_RLCD, *Panel_RD, *Panel_U;
        QLabel *L_freq_RLC, *L_Level_RLC, *L_Prim_RLC, *L_RLC_avto, *L_Sec_RLC, *L_SER_PER,
            *L_SER_PER1, *L_Source_RLC, *RD_prim_R, *RD_V;
    };
    void WatchScreens(const Screens& screens);
    // The pickers go on `parent`, under `above`, when first reached for.
    void BuildPickers(QWidget* parent, QWidget* above);
    bool PickersBuilt() const { return pickerParts_.Built(); }
    void BuildNow() { pickerParts_.Build(); }

    // Openers.
    void L_freq_RLCClick();
    void L_Level_RLCClick();
    void L_Prim_nClick();  // L_Prim_RLC and L_RLC_avto
    void L_Sec_RLCClick();
    void L_SER_PERClick();  // L_SER_PER and L_SER_PER1
    void L_Source_RLCClick();

    // Choices: the list's current item.
    void ListBox_freq_RLCClick();
    void ListBox_Level_RLCClick();
    void ListBox_prim_RLCClick();
    void ListBox_sec_RLCClick();
    void ListBox_ser_perClick();
    void ListBox_Source_RLCClick();

    // The model's items of the frequency and level lists. Lists not built
    // yet are left alone: the window gives them the items on ListsBuilt.
    void ShowModelLists(const display::TModelLists& lists);
    // The record's choices selected in the lists.
    void ShowSelection(const protocol::TMeterSettings& settings);

    void ClosePickers();
    // Whether a picker's list is showing (decoding is paused for it).
    bool AnyOpen() const;
    // Pointer onto a display screen: closes the pickers and disarms the RLCD
    // screen's own enter action until the frequency list is entered again.
    void Panel_RLCDMouseEnter();
    void ListBox_freq_RLCMouseEnter() { rlcdEnterArmed_ = true; }
    bool RlcdEnterArmed() const { return rlcdEnterArmed_; }

  private:
    // Before the controls that refer to it.
    HiddenParts pickerParts_;

  public:
    // Hidden until a read-out is clicked, so built only when first reached for.
    BuiltOnUse<QFrame> P_prim_RLC{pickerParts_}, P_sec_RLC{pickerParts_}, P_ser_per{pickerParts_},
        P_level_RLC{pickerParts_}, P_freq_RLC{pickerParts_}, P_Source_RLC{pickerParts_};
    BuiltOnUse<QLabel> SText_prim_RLC{pickerParts_}, SText_sec_RLC{pickerParts_},
        SText_ser_per{pickerParts_}, SText_level_RLC{pickerParts_}, SText_freq_RLC{pickerParts_},
        SText_Source{pickerParts_};
    BuiltOnUse<QListWidget> ListBox_prim_RLC{pickerParts_}, ListBox_sec_RLC{pickerParts_},
        ListBox_ser_per{pickerParts_}, ListBox_Level_RLC{pickerParts_},
        ListBox_freq_RLC{pickerParts_}, ListBox_Source_RLC{pickerParts_};

  signals:
    // The lists were just built: their texts and items are still the design's.
    void ListsBuilt();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Build(QWidget* parent, QWidget* above);
    void WatchLists();
    std::array<QListWidget*, 6> Lists() const;
    void Open(QFrame* panel, QListWidget* list);
    void Choose(display::TPicker picker, const QListWidget* list);
    void HideLists();
    bool OpenerClicked(QObject* watched);
    bool ListLeft(QObject* watched);
    void Hover(QObject* watched, bool raised);

    TProgramState& state_;
    CommandSender& commands_;
    std::function<void(display::TPicker, int)> choose_;
    Screens screens_{};
    bool rlcdEnterArmed_ = true;
};
