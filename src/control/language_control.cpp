// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/language_control.h"

#include <QComboBox>
#include <filesystem>

#include "control/action_notes.h"
#include "window/widget_factory.h"

// Installs the engine's hooks, so Apply, Changing, Changed and load failures all run through this
// object. Apply writes to LangCombo1, so BuildChooser must run before any language change reaches
// the engine.
LanguageControl::LanguageControl(i18n::TLexicons& lexicons, ActionNotes& notes, QWidget& window,
                                 TStoredCombos storedCombos, const QString& languageFolder,
                                 QObject* parent)
    : QObject(parent),
      lexicons_(lexicons),
      notes_(notes),
      storedCombos_(std::move(storedCombos)),
      client_(&window),
      qt_(this) {
    // With an empty folder name no folder is listed, and the engine keeps only what it has without
    // one.
    if (!languageFolder.isEmpty())
        engine_.ListLanguages(std::filesystem::path(languageFolder.toStdU16String()));
    i18n::TLangManEngine::Hooks hooks;
    // The query's bool is never set, so this object never refuses a change. Changing only gives
    // listeners the chance to keep what the new texts would overwrite, such as the combo
    // selections that StoreComboSelections saves.
    hooks.ChangeLangQuery = [this](bool&) { emit Changing(); };
    // The order is lexicons, then Qt's own translations, then the controls' texts, then the
    // chooser. Lexicon-based texts are therefore ready before the controls take theirs.
    hooks.Apply = [this] {
        lexicons_.SetLanguage(engine_.Tables().lexicons);
        qt_.SetLanguage(engine_.Current().code);
        client_.Apply(engine_.Tables());
        // A change made by SetDefaultLanguage does not go through the chooser, so the chooser is
        // set here to show the engine's current entry.
        LangCombo1->setCurrentIndex(engine_.CurrentIndex());
    };
    hooks.ChangeLanguage = [this] { emit Changed(); };
    // After a failed load the chooser goes back to the language that is still current. The note
    // gives only the file's name, without its folder.
    hooks.LoadFailed = [this](const i18n::TLanguageEntry& entry) {
        LangCombo1->setCurrentIndex(engine_.CurrentIndex());
        notes_.Say(QString::fromStdString(lexicons_.Dlng.GetItem(i18n::lngtext::LoadFailed)) +
                   QString::fromStdU16String(entry.file.filename().u16string()));
    };
    engine_.SetHooks(std::move(hooks));
    // Qt's own texts follow the start language even when no language change ever happens.
    qt_.SetLanguage(engine_.Current().code);
}

QComboBox* LanguageControl::BuildChooser(QWidget* parent) {
    // Filled with the languages found.
    LangCombo1 = widgets::Combo(parent, "LangCombo1", {}, false);
    LangCombo1->setFixedWidth(114);
    // Language names keep their own spelling under every language.
    TLangManClient::MarkNotTranslatable(LangCombo1);  // language names
    for (const i18n::TLanguageEntry& e : engine_.Languages())
        LangCombo1->addItem(QString::fromStdString(e.name));
    LangCombo1->setCurrentIndex(engine_.CurrentIndex());
    // activated fires only on the user's picks, not on setCurrentIndex, so the index set in Apply
    // does not re-enter LangCombo1Change.
    connect(LangCombo1, &QComboBox::activated, this, &LanguageControl::LangCombo1Change);
    return LangCombo1;
}

void LanguageControl::TakeDesignTexts(std::function<void()> hiddenParts) {
    client_.Capture();
    client_.SetHiddenPartsBuilder(std::move(hiddenParts));
}

void LanguageControl::SetDefaultLanguage(const QString& name) {
    engine_.SetLanguage(name.toStdString());
}

void LanguageControl::LangCombo1Change(int index) {
    const auto& languages = engine_.Languages();
    if (index < 0 || index >= static_cast<int>(languages.size())) return;
    // Picking the language already current does nothing: no Changing, no Changed, no new texts.
    if (languages[static_cast<std::size_t>(index)].name == engine_.Current().name) return;
    engine_.SetLanguage(languages[static_cast<std::size_t>(index)].name);
}

void LanguageControl::TranslateNewControls() {
    client_.Apply(engine_.Tables());
}

void LanguageControl::StoreComboSelections() {
    const auto combos = storedCombos_();
    for (std::size_t i = 0; i < combos.size(); ++i) {
        QComboBox* c = combos[i];
        // An editable box keeps its meaning, not its text: a text that is one
        // of its items (a tolerance box's off item, say, put there by loading
        // a profile entry) is that item, whose text the new language changes;
        // any other text was typed and stays as typed.
        int index = c->currentIndex();
        std::optional<QString> typed;
        // Example: the items are "Off" and "1%", currentIndex is 0, and the text is "1%". The
        // index becomes 1. If the text were "0.5", the index would stay 0 and "0.5" would be kept
        // as typed.
        if (c->isEditable() && c->currentText() != c->itemText(index)) {
            const int item = c->findText(c->currentText(), Qt::MatchExactly);
            if (item >= 0)
                index = item;
            else
                typed = c->currentText();
        }
        // Slot i is the position of the combo in the array that storedCombos_ returns, so the same
        // order must hold when restoring.
        savedIndex_[i] = index;
        savedText_[i] = typed;
    }
}

void LanguageControl::RestoreComboSelections() {
    const auto combos = storedCombos_();
    // Slots are restored in a fixed order: 8 to 11 first, then 7 down to 0.
    for (std::size_t slot : {8, 9, 10, 11, 7, 6, 5, 4, 3, 2, 1, 0}) {
        QComboBox* c = combos[slot];
        c->setCurrentIndex(savedIndex_[slot]);
        // A typed text is put back over the item that setCurrentIndex chose. With no typed text,
        // an editable box shows its item's text in the new language.
        if (savedText_[slot])
            c->setEditText(*savedText_[slot]);
        else if (c->isEditable())
            c->setEditText(c->itemText(savedIndex_[slot]));
    }
}

void LanguageControl::ShowChooser(bool shown) {
    LangCombo1->setVisible(shown);
}

std::vector<std::string> LanguageControl::ListedLanguages() const {
    std::vector<std::string> listed;
    for (int i = 0; i < LangCombo1->count(); ++i)
        listed.push_back(LangCombo1->itemText(i).toStdString());
    return listed;
}

int LanguageControl::ChosenIndex() const {
    return LangCombo1->currentIndex();
}

std::string LanguageControl::ChosenLanguage() const {
    // When nothing is chosen the index is -1, and itemText gives an empty string.
    return LangCombo1->itemText(LangCombo1->currentIndex()).toStdString();
}

void LanguageControl::ShowChosen(const QString& name) {
    // A name that is not listed leaves the chooser as it is. Setting the index does not emit
    // activated, so the language does not change.
    if (const int entry = LangCombo1->findText(name, Qt::MatchExactly); entry >= 0)
        LangCombo1->setCurrentIndex(entry);
}
