// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings_controller.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <span>

#include "connection/connection_manager.h"
#include "control/action_notes.h"
#include "control/language_control.h"
#include "control/model_chooser.h"
#include "display/screen_state.h"
#include "i18n/lexicon.h"
#include "settings/codepage.h"
#include "settings/load_settings.h"
#include "settings/names_file.h"
#include "window/program_state.h"

SettingsController::SettingsController(const i18n::TLexicons& lexicons,
                                       display::TScreenState& screen, TProgramState& state,
                                       Areas areas, SettingsStore store, Hooks hooks,
                                       QObject* parent)
    : QObject(parent),
      lexicons_(lexicons),
      screen_(screen),
      areas_(areas),
      state_(state),
      store_(std::move(store)),
      hooks_(std::move(hooks)) {
    connect(&areas_.modelChooser, &ModelChooser::Clicked, this, &SettingsController::RBClick);
}

void SettingsController::Store(const settings::TFieldPatch& patch) {
    if (const std::optional<QString> why = store_.Write(patch)) ReportNotSaved(*why);
}

// Every later choice fails the same way; one line in the log is enough.
void SettingsController::ReportNotSaved(const QString& why) {
    qWarning("Cannot write %s: %s", qPrintable(store_.FilePath()), qPrintable(why));
    if (notSavedReported_) return;
    notSavedReported_ = true;
    QString line = QString::fromStdString(lexicons_.Dlink.GetItem(i18n::link::SettingsNotSaved)) +
                   " " + QDir::toNativeSeparators(store_.FilePath());
    if (!why.isEmpty()) line += ": " + why;
    areas_.notes.Say(line);
}

void SettingsController::SaveModel() {
    Store(settings::ModelPatch(static_cast<std::uint8_t>(screen_.State().Model)));
}

void SettingsController::SaveAutoConnect() {
    Store(settings::AutoConnectPatch(areas_.connection.AutoConnect()));
}

// 1.dat keeps 0 for Russian and 1 for English; another language is named
// beside it, so files added to the language folder later cannot move it.
void SettingsController::SaveLanguageIndex() {
    const int chosen = areas_.language.ChosenIndex();
    const std::string name = areas_.language.ChosenLanguage();
    const std::int32_t stored = settings::StoredLanguageIndex(name, chosen);
    Store(settings::LanguageIndexPatch(stored));
    settings::TNamesFile names = store_.ReadNames();
    const settings::TNamesFile before = names;
    names.languageIndex = stored > 1 ? std::optional<std::int32_t>(stored) : std::nullopt;
    names.language = stored > 1 ? name : std::string();
    if (names == before) return;
    if (const std::optional<QString> why = store_.WriteNames(names)) ReportNotSaved(*why);
}

// A path 1.dat cannot hold as it is (outside its code page, or too long) is
// stored there as none and kept whole beside it, so it is never read back as
// another path and the profile still opens at the next start.
void SettingsController::SaveLastProfilePath(const QString& path) {
    const std::string utf8 = path.toStdString();
    const bool fits = settings::PathFitsSettingsFile(utf8);
    Store(settings::LastProfilePathPatch(fits ? utf8 : std::string()));
    settings::TNamesFile names = store_.ReadNames();
    if (names.profilePath != (fits ? std::string() : utf8)) {
        names.profilePath = fits ? std::string() : utf8;
        if (const std::optional<QString> why = store_.WriteNames(names)) ReportNotSaved(*why);
    }
    if (!fits)
        areas_.notes.Say(
            QString::fromStdString(lexicons_.Dprof_names.GetItem(i18n::profnames::PathKeptBeside)) +
            QDir::toNativeSeparators(store_.NamesPath()));
    SaveModel();
}

void SettingsController::RBClick(int model) {
    screen_.State().Model = static_cast<protocol::TMeterModel>(model);
    if (hooks_.RefreshModelLists) hooks_.RefreshModelLists();
    SaveModel();
}

bool SettingsController::LoadSettings() {
    if (!store_.EnsureFolder()) {
        ReportNotSaved();
        return false;
    }
    const bool exists = store_.Exists();
    const std::optional<QByteArray> file = exists ? store_.Read() : std::nullopt;
    // A file that is there but cannot be read restores nothing: reading it as
    // empty would reset the model and auto-connect the window already shows.
    if (exists && !file) return false;
    std::optional<std::span<const std::uint8_t>> bytes;
    if (file)
        bytes =
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(file->constData()),
                                          static_cast<std::size_t>(file->size()));
    const settings::TLoadSettingsPlan plan =
        settings::PlanLoadSettings(bytes, static_cast<std::uint8_t>(screen_.State().Model));
    if (plan.createEmptyFile) {
        if (!store_.CreateEmpty()) ReportNotSaved();
        return false;
    }

    areas_.connection.SetAutoConnect(plan.autoConnectChecked);
    if (plan.model) screen_.State().Model = static_cast<protocol::TMeterModel>(*plan.model);
    if (plan.modelButton) {
        if (areas_.modelChooser.Check(*plan.modelButton)) RBClick(*plan.modelButton);
    }
    const settings::TNamesFile names = store_.ReadNames();
    const QString language = QString::fromStdString(
        settings::RestoredLanguage(plan.languageIndex, names, areas_.language.ListedLanguages()));
    areas_.language.ShowChosen(language);
    if (hooks_.SetDefaultLanguage) hooks_.SetDefaultLanguage(language);

    std::optional<std::string> path = plan.profilePath;
    if (!path && !names.profilePath.empty()) path = names.profilePath;
    if (!path) return false;
    return hooks_.OpenProfile && hooks_.OpenProfile(QString::fromStdString(*path));
}
