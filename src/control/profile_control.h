// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "profiles/profile_editor.h"
#include "profiles/profile_file.h"

class ActionNotes;
class CommandSender;
class DropDownCombo;
class FrontPanel;
class QLabel;
class QPushButton;
class QWidget;
class RecordingControl;
class ReferenceEditor;
class StepSpinBox;
struct TLogSeam;
struct TProgramState;
namespace display {
class TScreenState;
}
namespace i18n {
struct TLexicons;
}

// The open profile (.hex1): opening, creating, copying, the entry buttons,
// loading an entry into the editor and the meter, and the profile view of the
// log grid. Every operation reads the file again; nothing but the count, the
// path, the name and the chooser's names is kept between them.
//
// Changes that move entries or the count are written whole through QSaveFile,
// so a crash leaves the old or the new profile, never a half-shifted one. Only
// a rewrite of one existing entry is written in place.
class ProfileControl : public QObject {
    Q_OBJECT

  public:
    // Asks the user for a file; an empty text when cancelled. `save` chooses
    // the save dialog over the open dialog.
    using TFileChooser = std::function<QString(bool save)>;

    // What it asks of the window: the settings file and the screens.
    struct Window {
        // Reopens the profile the settings file remembers; true when it is open.
        std::function<bool()> loadSettings;
        std::function<void(const QString& path)> saveLastProfilePath;
        // The settings record is shown on the screens again.
        std::function<void()> showSettings;
        // The RLCD screen takes back its own colour.
        std::function<void()> resetDisplayColour;
    };
    // The areas it reads and sets a profile entry through: the reference
    // editor, the recording area (start position, mode, start button) and the
    // front panel (hold), and the log grid that shows the profile in multi
    // mode. `parent` parents its dialogs.
    struct Areas {
        ReferenceEditor& reference;
        RecordingControl& recording;
        FrontPanel& frontPanel;
        ActionNotes& notes;
        CommandSender& commands;
        const TLogSeam& log;
    };

    ProfileControl(const i18n::TLexicons& lexicons, TProgramState& state,
                   display::TScreenState& screen, Areas areas, Window window, QWidget* parent);

    // JvP8, SB1..SB4 and the entry row (BB1, Button_DEL, Button_Add, BB2, SE2,
    // CBox6), for the window to lay out.
    QLabel* BuildCaption(QWidget* parent);
    void BuildFileButtons(QWidget* parent);
    void BuildEntryRow(QWidget* parent);

    QLabel* JvP8 = nullptr;
    QPushButton *SB1 = nullptr, *SB2 = nullptr, *SB3 = nullptr, *SB4 = nullptr;
    QPushButton *BB1 = nullptr, *Button_DEL = nullptr, *Button_Add = nullptr, *BB2 = nullptr;
    StepSpinBox* SE2 = nullptr;
    DropDownCombo* CBox6 = nullptr;

    // Reopens the remembered profile; once open, it can be saved and edited.
    bool ReopenProfile();
    bool Editing() const;
    // The profile's caption in the language shown.
    void ShowCaption();

    bool OpenProfile(const QString& path);
    // False (with the reason in the connection log) when nothing was written.
    bool WriteProfileEntry(int n);
    void LoadProfileEntry(int n);
    // SE2 and CBox6 show entry n.
    void ShowEntry(int n);
    // Entries of the open profile.
    int Count() const;
    // The entry SE2 shows, and the number typed into it if it is one (typing
    // is taken only when SE2 loses the focus).
    int ShownEntry() const;
    std::optional<int> TypedEntry() const;
    // Name of entry n (from 1) as CBox6 lists it.
    QString EntryName(int n) const;
    // CBox6's name when the user gave one (typed it, or it came from a
    // profile); empty while the box holds the name it starts with.
    QString GivenEntryName() const;
    // CBox6's list: the names of the open profile, with entry 1 chosen and
    // loaded; RefreshEntryNames only rereads the names (its entry count, or
    // none when the profile cannot be read).
    void FillEntryNames();
    std::optional<int> RefreshEntryNames();
    // Loads the entry SE2 names again, in the single-part mode.
    void ReloadShownEntry();
    void ShowProfileInGrid(int first);
    // Connected, the profile is no longer edited and its entries are locked.
    void LinkChanged(bool connected);

    void BB1Click();
    void Button_AddClick();
    void Button_DELClick();
    void BB2Click();
    // `index`: the list item picked.
    void CBox6Click(int index);
    void CBox6DropDown();
    void SB1Click();
    void SB2Click();
    void SB3Click();
    void SB4Click();
    // SE2 changed: an entry can be loaded only where there is one.
    void SE2Change();
    // Storing, deleting and adding entries: only while the profile is edited.
    void EnableEntryButtons(bool enabled);

    // The dialogs the buttons show; the window's own by default.
    void SetFileChooser(TFileChooser chooser) { chooser_ = std::move(chooser); }
    QString ChooseFile(bool save);

  private:
    profiles::TEditorState EditorState() const;
    std::optional<QByteArray> ReadProfileFile(const QString& path);
    // The open profile's bytes to read; none (and a line in the connection
    // log) when there is no open profile or it cannot be read or is damaged.
    // A profile cut short reads as its whole entries.
    std::optional<QByteArray> ReadOpenProfile();
    // The open profile's bytes to change: none for a profile cut short too.
    std::optional<QByteArray> ReadOpenProfileToEdit();
    // Remembers `path` and makes it the open profile, whatever the settings
    // file could store.
    void UseProfile(const QString& path);
    bool SaveWhole(const QString& path, const QByteArray& bytes);
    // The result of an entry operation: written and applied, or why not.
    bool ApplyEdit(const profiles::TEdit& edit, int n);
    void CountChanged(std::int32_t count);
    bool Multi() const;
    void Log(const QString& line);
    void Message(const QString& text);
    QString Text(int item) const;
    QString DamageText(profiles::TDamage damage) const;
    // `name` with ".hex1" added unless it ends in it already.
    static QString WithExtension(const QString& name);
    // Creates `path` holding the editor's state as its only entry.
    bool CreateProfile(const QString& path);

    const i18n::TLexicons& lexicons_;
    TProgramState& state_;
    display::TScreenState& screen_;
    Areas areas_;
    Window window_;
    QWidget* dialogParent_;
    TFileChooser chooser_;
};
