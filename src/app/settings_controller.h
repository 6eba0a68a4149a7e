// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "app/settings_store.h"

class ActionNotes;
class ConnectionManager;
class LanguageControl;
class ModelChooser;
struct TProgramState;
namespace display {
class TScreenState;
}
namespace i18n {
struct TLexicons;
}

// Restores and stores the window's remembered choices: auto-connect, model,
// language and the last profile.
class SettingsController : public QObject {
    Q_OBJECT

  public:
    struct Hooks {
        std::function<void()> RefreshModelLists;
        // Makes the remembered profile the open one; true when it is.
        std::function<bool(const QString& path)> OpenProfile;
        std::function<void(const QString& language)> SetDefaultLanguage;
    };

    // The areas whose choices are remembered, and where a failure to store
    // them is told.
    struct Areas {
        ConnectionManager& connection;
        ModelChooser& modelChooser;
        LanguageControl& language;
        ActionNotes& notes;
    };

    SettingsController(const i18n::TLexicons& lexicons, display::TScreenState& screen,
                       TProgramState& state, Areas areas, SettingsStore store, Hooks hooks,
                       QObject* parent);

    bool LoadSettings();
    void SaveLastProfilePath(const QString& path);
    void SaveModel();
    void SaveAutoConnect();
    void SaveLanguageIndex();
    // Click handling of the model buttons RB1..RB4.
    void RBClick(int model);

    const SettingsStore& Store() const { return store_; }

  private:
    void Store(const settings::TFieldPatch& patch);
    void ReportNotSaved(const QString& why = {});

    const i18n::TLexicons& lexicons_;
    display::TScreenState& screen_;
    Areas areas_;
    TProgramState& state_;
    SettingsStore store_;
    Hooks hooks_;
    bool notSavedReported_ = false;
};
