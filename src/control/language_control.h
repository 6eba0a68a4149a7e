// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/lang_client.h"
#include "control/qt_translations.h"
#include "i18n/lang_engine.h"
#include "i18n/lexicon.h"

class ActionNotes;
class QComboBox;
class QWidget;

// Language switching for the window: the engine with the languages of the
// language folder, the client that puts their texts on the controls, and the
// chooser LangCombo1.
class LanguageControl : public QObject {
    Q_OBJECT

  public:
    // The combos whose selections a change of language keeps, in the order
    // they are stored.
    using TStoredCombos = std::function<std::array<QComboBox*, 12>()>;

    // `window`'s controls take the language's texts. `languageFolder` may be
    // empty or missing: only the design language is offered then.
    LanguageControl(i18n::TLexicons& lexicons, ActionNotes& notes, QWidget& window,
                    TStoredCombos storedCombos, const QString& languageFolder, QObject* parent);
    // The chooser, listing the languages found.
    QComboBox* BuildChooser(QWidget* parent);
    // Takes the design texts of every control built so far; `hiddenParts`
    // builds the parts not built until first shown, so they are taken too.
    void TakeDesignTexts(std::function<void()> hiddenParts);

    // Start-up choice (and every settings reload): changes the language when
    // `name` is listed and not current.
    void SetDefaultLanguage(const QString& name);

    // The languages the chooser lists, in its order, and the one it shows.
    std::vector<std::string> ListedLanguages() const;
    int ChosenIndex() const;
    std::string ChosenLanguage() const;
    // Shows `name` in the chooser when listed; no texts change.
    void ShowChosen(const QString& name);

    // The user picked entry `index` of LangCombo1.
    void LangCombo1Change(int index);

    // Puts the current language on controls built since the last change (a
    // tool window opened later); controls already done are left as they are.
    void TranslateNewControls();

    // The selections that a translation of the item lists must not lose.
    void StoreComboSelections();
    // While the meter is awake its function buttons take the chooser's place.
    void ShowChooser(bool shown);
    void RestoreComboSelections();

    i18n::TLangManEngine& Engine() { return engine_; }
    TLangManClient& Client() { return client_; }

  signals:
    // Before another language's texts go on: what they would lose is kept.
    void Changing();
    // The texts are on: what is not a control's text follows.
    void Changed();

  private:
    i18n::TLexicons& lexicons_;
    ActionNotes& notes_;
    TStoredCombos storedCombos_;
    i18n::TLangManEngine engine_;
    TLangManClient client_;
    QtTranslations qt_;
    std::array<int, 12> savedIndex_{};
    // Texts typed into editable boxes (not one of their items), by slot.
    std::array<std::optional<QString>, 12> savedText_{};

  public:
    QComboBox* LangCombo1 = nullptr;
};
