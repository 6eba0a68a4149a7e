// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/main.h"
#include "app/settings_controller.h"
#include "app/window_template.h"
#include "cli/window_catalogue.h"
#include "connection/connection_manager.h"
#include "control/language_control.h"
#include "control/log_table.h"
#include "control/picker_control.h"
#include "control/profile_control.h"
#include "control/qt_translations.h"
#include "control/recording_control.h"
#include "control/reference_editor.h"
#include "i18n/lang_engine.h"
#include "profiles/profile_file.h"
#include "support/form_fixture.h"
#include "window/log_grid.h"
#include "window/log_table_model.h"

namespace {

// The shipped language files are found through the RLC_SOURCE_DIR environment variable, so these
// tests need it set to the source tree.
QString ShippedLangFolder() {
    return qEnvironmentVariable("RLC_SOURCE_DIR") + "/lang";
}

// The shipped English texts, read apart from the window.
i18n::TTranslationTables ShippedEnglish() {
    // This engine is separate from the window's, so the expected English comes from the file
    // itself and not from what the window chose to apply.
    i18n::TLangManEngine engine;
    engine.ListLanguages(ShippedLangFolder().toStdString());
    i18n::TTranslationTables tables;
    // If no listed file carries the code en, the tables come back empty and every lookup made on
    // them finds nothing.
    if (const auto index = engine.FindCode("en")) engine.Load(*index, tables);
    return tables;
}

void Pick(TForm1& f, int index) {
    // Setting the index alone does not emit activated, which Qt sends only for a user's choice, so
    // the test emits it by hand to drive the same switch a click would.
    f.language->LangCombo1->setCurrentIndex(index);
    emit f.language->LangCombo1->activated(index);
}

// What a property shows now.
QString Shown(TForm1& f, const i18n::TPropertyKey& key) {
    // Form1 names the window itself, which findChild cannot return because it searches only the
    // window's children.
    QObject* o = key.component == "Form1"
                     ? static_cast<QObject*>(&f)
                     : f.findChild<QObject*>(QString::fromStdString(key.component));
    if (!o) return "<no control>";
    // Captions carry no item index, so 0 is used only by the kinds that hold items.
    const int item = key.item.value_or(0);
    // The title is checked before the object's kind, so the window's own key returns its title
    // whatever class the object is.
    if (key.property == i18n::kWindowTitle) return f.windowTitle();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->itemText(item);
    // The list must already hold the requested item, because the item's text is read directly.
    if (auto* list = qobject_cast<QListWidget*>(o)) return list->item(item)->text();
    return "<unknown kind>";
}

bool Visible(TForm1& f, const i18n::TPropertyKey& key) {
    auto* w = f.findChild<QWidget*>(QString::fromStdString(key.component));
    // The window itself always counts as visible; any other component must be found by name and
    // shown now, so hidden or unbuilt controls are skipped by the callers.
    return key.component == "Form1" || (w && w->isVisible());
}

// Matches any character of the Cyrillic block, so a match means Russian text is still on screen.
const QRegularExpression kCyrillic("[\\x{0400}-\\x{04FF}]");

void WriteBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    // If the file cannot be opened, nothing is written and no error is reported; the later checks
    // are what notice.
    if (file.open(QIODevice::WriteOnly)) file.write(bytes.data(), qint64(bytes.size()));
}

// A language file naming itself `name`, translating D1 item 6 (JvP1's caption).
void WriteLanguage(const QString& path, const std::string& name, const std::string& jvp1) {
    // Only the name and one lexicon entry are set, so everything else in the window keeps its
    // design text under this language.
    i18n::TLanguageFile f;
    f.name = name;
    f.lexicons = {{"Form1.D1", false, {{6, jvp1}}}};
    WriteBytes(path, i18n::WriteLanguageFile(f));
}

// A window on its own settings and language folders.
std::unique_ptr<TForm1> Start(const QString& settings, const QString& languages) {
    // Each window gets its own folders, so a test can start a new window on the same settings and
    // see what the previous one stored.
    TForm1Ports ports;
    ports.settingsFolder = settings;
    ports.languageFolder = languages;
    return std::make_unique<TForm1>(std::move(ports));
}

}  // namespace

// Switching the window between Russian and the shipped English.
class LanguageTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // Runs before each test function, so every test starts from a fresh window in the design
        // language; f_ borrows the fixture's form and does not own it.
        fixture_ = std::make_unique<FormFixture>();
        f_ = fixture_->form.get();
    }
    // Destroying the fixture destroys the window, so f_ dangles until the next init sets it again.
    void cleanup() { fixture_.reset(); }

    void chooserListsRussianThenTheShippedFile() {
        // Two entries means the fixture's folder adds exactly one language to the built-in
        // Russian, which stays selected at start.
        QCOMPARE(f_->language->LangCombo1->count(), 2);
        QCOMPARE(f_->language->LangCombo1->itemText(0), QString("Русский"));
        QCOMPARE(f_->language->LangCombo1->itemText(1), QString("English"));
        QCOMPARE(f_->language->LangCombo1->currentIndex(), 0);
    }

    void roundTripKeepsEveryStoredComboSelection() {
        TForm1& f = *f_;
        struct Choice {
            QComboBox* combo;
            int index;
        };
        // Every combo gets an index other than its first, so a switch that rebuilt the items and
        // fell back to entry 0 would be caught.
        const Choice choices[] = {{f.recording->CB1, 2},    {f.reference->CBox51, 3},
                                  {f.reference->CBox5, 4},  {f.reference->CBox31, 2},
                                  {f.reference->CBox11, 1}, {f.reference->CBox2, 1},
                                  {f.recording->CBox10, 1}, {f.reference->CBox1, 1},
                                  {f.reference->CBox3, 2},  {f.reference->CBox4, 1}};
        for (const Choice& c : choices) c.combo->setCurrentIndex(c.index);
        // CBox1 and CBox4 are hidden, so the round trip must keep the selections of controls that
        // are not shown as well.
        QVERIFY(!f.reference->CBox1->isVisibleTo(&f) && !f.reference->CBox4->isVisibleTo(&f));
        const i18n::TTranslationTables en = ShippedEnglish();

        Pick(f, 1);
        QCOMPARE(f.language->Engine().Current().name, std::string("English"));
        // The item texts change but the indices must not, for example CBox3 stays on 2 while its
        // text becomes the English item 2.
        for (const Choice& c : choices) QCOMPARE(c.combo->currentIndex(), c.index);
        QCOMPARE(f.reference->CBox3->itemText(2).toStdString(),
                 *en.Property({i18n::kItems, "CBox3", "Form1", 2}));
        QCOMPARE(f.recording->CBox10->currentText().toStdString(),
                 *en.Property({i18n::kItems, "CBox10", "Form1", 1}));

        // Returning to entry 0 must bring back the design texts, not a second copy of the English
        // ones.
        Pick(f, 0);
        QCOMPARE(f.language->Engine().CurrentIndex(), 0);
        for (const Choice& c : choices) QCOMPARE(c.combo->currentIndex(), c.index);
        QCOMPARE(f.reference->CBox3->itemText(2), QString("Гн"));
        QCOMPARE(f.recording->CBox10->currentText(), QString("Мульти"));
    }

    void typedToleranceSurvivesAndTheOffEntryFollows() {
        TForm1& f = *f_;
        // The typed text is not one of CBox5's items, while CBox51 still shows its first item, the
        // off entry.
        f.reference->CBox5->setEditText("1,5%");
        QCOMPARE(f.reference->CBox51->currentText(), QString("выкл."));
        Pick(f, 1);
        // The typed value survives verbatim, while CBox51's off entry follows the language because
        // it is an item and not typed text.
        QCOMPARE(f.reference->CBox5->currentText(), QString("1,5%"));
        QCOMPARE(f.reference->CBox51->currentText().toStdString(),
                 *ShippedEnglish().Property({i18n::kItems, "CBox51", "Form1", 0}));
    }

    // The pickers are built the first time they are needed, which may be
    // before or after a language switch: their texts follow either way.
    void pickerTextsFollowTheLanguage_data() {
        // Each row runs the test once: true builds the pickers before switching, false leaves them
        // unbuilt at the moment of the switch.
        QTest::addColumn<bool>("builtBeforeTheSwitch");
        QTest::newRow("built before") << true;
        QTest::newRow("built after") << false;
    }
    void pickerTextsFollowTheLanguage() {
        QFETCH(bool, builtBeforeTheSwitch);
        TForm1& f = *f_;
        if (builtBeforeTheSwitch) f.BuildHiddenParts();
        // In the false row this confirms nothing has built the pickers yet, so the texts read
        // below prove that pickers built after a switch use the current language.
        QCOMPARE(f.pickers->PickersBuilt(), builtBeforeTheSwitch);
        Pick(f, 1);
        const i18n::TTranslationTables en = ShippedEnglish();
        QCOMPARE(f.pickers->SText_freq_RLC->text().toStdString(),
                 *en.Property({i18n::kCaption, "SText_freq_RLC", "Form1", std::nullopt}));
        QCOMPARE(f.pickers->ListBox_prim_RLC->item(1)->text().toStdString(),
                 *en.Property({i18n::kItems, "ListBox_prim_RLC", "Form1", 1}));
        Pick(f, 0);
        // The design caption starts with a space, and the comparison is exact, so the space must
        // survive both switches.
        QCOMPARE(f.pickers->SText_freq_RLC->text(), QString(" Частота тестового сигнала"));
        QCOMPARE(f.pickers->ListBox_prim_RLC->item(1)->text(), QString("R сопротивление"));
    }

    void pickingTheCurrentEntryDoesNothing() {
        TForm1& f = *f_;
        // T3 is stopped first so that any query or reconnect started by the switch would show up
        // as an active timer.
        f.connection->T3->stop();
        // A marked log cell would be cleared by a reload, so keeping it proves no reload happened.
        f.log->SG->Cells().SetCell(0, 0, QString("kept"));
        Pick(f, 0);
        QVERIFY(!f.connection->T3->isActive());  // no query: the link was not dropped
        QCOMPARE(QFile(fixture_->settingsDir.path() + "/1.dat").size(), 0);  // nothing stored
        QCOMPARE(f.log->SG->Cells().Cell(0, 0),
                 QString("kept"));  // no reload: the log is untouched

        // The first pick here is a real switch; the markers are set again only after it, so the
        // second pick of the same entry is the one under test.
        Pick(f, 1);
        f.connection->T3->stop();
        f.log->SG->Cells().SetCell(0, 0, QString("kept"));
        Pick(f, 1);
        QVERIFY(!f.connection->T3->isActive());
        QCOMPARE(f.log->SG->Cells().Cell(0, 0),
                 QString("kept"));  // no reload: the log is untouched
    }

    void everyVisibleTextIsTheShippedEnglishAfterTheSwitch() {
        TForm1& f = *f_;
        // Showing the window makes isVisible reflect real visibility, which Visible relies on to
        // choose what to check.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        Pick(f, 1);
        const i18n::TTranslationTables en = ShippedEnglish();
        int checked = 0;
        for (const i18n::TDesignProperty& p : f.language->Client().DesignProperties()) {
            if (!Visible(f, p.key)) continue;
            const auto english = en.Property(p.key);
            // Every visible design property must have an English entry, so a control added without
            // one fails here and not silently.
            QVERIFY2(english,
                     qPrintable("no English for " + QString::fromStdString(i18n::Describe(p.key))));
            QVERIFY2(
                Shown(f, p.key).toStdString() == *english,
                qPrintable(QString::fromStdString(i18n::Describe(p.key)) + ": " + Shown(f, p.key)));
            ++checked;
        }
        // Guards against an empty property list or nothing visible, which would let the loop pass
        // without checking anything.
        QVERIFY(checked > 0);
        // Read-outs composed at run time follow at their next update.
        QVERIFY(!f.windowTitle().contains(kCyrillic));
    }

    void englishTextsFitTheirControls() {
        TForm1& f = *f_;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        Pick(f, 1);
        for (const i18n::TDesignProperty& p : f.language->Client().DesignProperties()) {
            auto* w = f.findChild<QWidget*>(QString::fromStdString(p.key.component));
            // Only captions of visible widgets are measured, since item texts and hidden controls
            // have no width to check against.
            if (!w || !w->isVisible() || p.key.property != i18n::kCaption) continue;
            const QString text = Shown(f, p.key);
            int room = w->contentsRect().width();
            if (qobject_cast<QPushButton*>(w)) room -= 8;  // the button's frame and padding
            if (qobject_cast<QCheckBox*>(w)) room -= 20;   // the check mark
            const int needed = w->fontMetrics().horizontalAdvance(text);
            // For example, a check box with a 120 px content width has 100 px of room, so a
            // caption needing 105 px fails.
            QVERIFY2(needed <= room, qPrintable(QString("%1 \"%2\" needs %3 px, has %4")
                                                    .arg(w->objectName(), text)
                                                    .arg(needed)
                                                    .arg(room)));
        }
    }

    void switchEmptiesTheLogAndRetitles() {
        TForm1& f = *f_;
        // The name's leading space separates it from the word in the expected "Profile a" and
        // "Профиль a".
        f.state.ProfileName = " a";
        f.log->SG->Cells().SetCell(3, 2, QString("12,5 кОм"));
        f.recording->SE1->setValue(40);
        Pick(f, 1);
        QVERIFY(f.log->SG->Cells().Cell(3, 2).isEmpty());
        // The switch also resets SE1 from 40 to 1 along with emptying the log cells.
        QCOMPARE(f.recording->SE1->value(), 1);
        // Row 0 holds the column headers, which are written again in the new language while the
        // data cells stay empty.
        QCOMPARE(f.log->SG->Cells().Cell(0, 0), QString("Position"));
        QCOMPARE(f.log->SG->Cells().Cell(0, 9), QString("Sec.% dev."));
        QCOMPARE(f.profileControl->JvP8->text(), QString("Profile a"));
        QCOMPARE(f.JvP1->text(), QString("Reference data"));
        QCOMPARE(f.JvP11->text(), QString("Data recording"));
        Pick(f, 0);
        QCOMPARE(f.log->SG->Cells().Cell(0, 0), QString("Позиция"));
        QCOMPARE(f.profileControl->JvP8->text(), QString("Профиль a"));
    }

    // Qt's own dialogs and buttons speak the window's language.
    void qtsOwnTextsFollowTheChooser() {
        TForm1& f = *f_;
        // Qt's button texts come through its installed translators, so the Cancel button of a
        // freshly built box shows which catalogue is loaded now.
        const auto cancel = [&f] {
            QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Cancel, &f);
            return box.button(QMessageBox::Cancel)->text();
        };
        const auto replace = [] {
            return QCoreApplication::translate("QFileDialog",
                                               "%1 already exists.\nDo you want to replace it?");
        };
        // At start the Russian Qt catalogues must already be installed, before any switch has
        // happened.
        QCOMPARE(cancel(), QString("Отмена"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QString("Открыть"));
        QVERIFY(replace().contains("уже существует"));
        Pick(f, 1);
        QCOMPARE(cancel(), QString("Cancel"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QString("Open"));
        QVERIFY(replace().contains("already exists"));
        Pick(f, 0);
        QCOMPARE(cancel(), QString("Отмена"));
    }

    void qtCatalogueOfALanguageCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language");
        // The rows show the mapping: a lower-case language, an optional two-letter region in
        // capitals with a hyphen turned to an underscore (pt-br becomes pt_BR), and three letters
        // kept; a longer tail such as ATX is dropped, and digits, one letter or empty give no
        // catalogue.
        QTest::newRow("design language") << "ru - Russian"
                                         << "ru";
        QTest::newRow("two letters") << "en"
                                     << "en";
        QTest::newRow("upper case") << "DE"
                                    << "de";
        QTest::newRow("region") << "de_AT"
                                << "de_AT";
        QTest::newRow("region with hyphen") << "pt-br"
                                            << "pt_BR";
        QTest::newRow("three letters") << "ukr"
                                       << "ukr";
        QTest::newRow("no region in a longer word") << "de_ATX"
                                                    << "de";
        QTest::newRow("digits") << "12"
                                << "";
        QTest::newRow("one letter") << "x"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void qtCatalogueOfALanguageCode() {
        QFETCH(QString, code);
        QFETCH(QString, language);
        QCOMPARE(QtTranslations::LanguageOfCode(code.toStdString()), language);
    }

    void captionChangedByItsOwnCodeIsLeftToIt() {
        TForm1& f = *f_;
        // The text is set as the window's own code would set it on connecting, taken from the
        // connection lexicon.
        f.connection->B2->setText(
            QString::fromStdString(f.lexicons.Dlang_connect.GetItem(1)));  // "Отключить"
        Pick(f, 1);
        QCOMPARE(f.connection->B2->text(), QString("Отключить"));  // until its next update
        // SB1 was never changed by code, so it takes the shipped English caption as usual.
        QCOMPARE(f.profileControl->SB1->text().toStdString(),
                 *ShippedEnglish().Property({i18n::kCaption, "SB1", "Form1", {}}));
    }

    void extraFilesInTheFolderAddOnlyTheValidLanguage() {
        QTemporaryDir dir;
        // The folder holds the shipped English, a valid Deutsch file with an upper-case extension,
        // and a file lacking the signature line.
        QVERIFY(QFile::copy(ShippedLangFolder() + "/eng.lng", dir.filePath("eng.lng")));
        i18n::TLanguageFile de;
        de.name = "Deutsch";
        de.code = "de";
        de.lexicons = {{"Form1.D1", false, {{0, "Profil"}}}};
        de.properties = {{{i18n::kCaption, "LateLabel", "Form1", {}}, "Spät", false, false}};
        const std::string bytes = i18n::WriteLanguageFile(de);
        QFile good(dir.filePath("z_deutsch.LNG"));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write(bytes.data(), qint64(bytes.size()));
        good.close();
        QFile bad(dir.filePath("no_signature.lng"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("0\t%LANGUAGE_NAME=\"Broken\"\r\n");
        bad.close();

        QTemporaryDir settings;
        TForm1Ports ports;
        ports.settingsFolder = settings.path();
        ports.languageFolder = dir.path();
        TForm1 f(std::move(ports));
        // Three entries are Russian, English and Deutsch: the upper-case .LNG file is listed and
        // the file without the signature is not.
        QCOMPARE(f.language->LangCombo1->count(), 3);
        QCOMPARE(f.language->LangCombo1->itemText(2), QString("Deutsch"));
        Pick(f, 2);
        QCOMPARE(f.profileControl->JvP8->text(), QString("Profil"));
        // What Deutsch does not translate keeps the design text.
        QCOMPARE(f.profileControl->SB1->text(), QString("Создать"));

        // A control built later, by its name alone.
        auto* late = new QLabel("Поздно", f.Panel2);
        late->setObjectName("LateLabel");
        // LateLabel did not exist at the switch, so its translation is applied only when new
        // controls are translated by name.
        f.language->TranslateNewControls();
        QCOMPARE(late->text(), QString("Spät"));
        // Going back to Russian restores the text the label was built with, so its design text
        // must have been kept.
        Pick(f, 0);
        QCOMPARE(late->text(), QString("Поздно"));
    }

    void aThirdLanguageStaysChosenWhenTheSettingsAreReadAgain() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(ShippedLangFolder() + "/eng.lng", dir.filePath("eng.lng")));
        i18n::TLanguageFile pl;
        pl.name = "Polski";
        pl.code = "pl";
        pl.lexicons = {{"Form1.D1", false, {{6, "Dane wzorca"}}}};
        const std::string bytes = i18n::WriteLanguageFile(pl);
        QFile file(dir.filePath("polski.lng"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        file.close();
        QTemporaryDir settings;
        // Each call starts a window on the same folders, so the second window reads what the first
        // one stored.
        auto start = [&] {
            TForm1Ports ports;
            ports.settingsFolder = settings.path();
            ports.languageFolder = dir.path();
            return std::make_unique<TForm1>(std::move(ports));
        };
        auto f = start();
        QCOMPARE(f->language->LangCombo1->itemText(2), QString("Polski"));
        Pick(*f, 2);
        QCOMPARE(f->JvP1->text(), QString("Dane wzorca"));
        // Reloading the settings must not fall back to English or Russian for a language beyond
        // the first two entries.
        f->settingsController->LoadSettings();  // as after a profile change
        QCOMPARE(f->language->Engine().Current().name, std::string("Polski"));
        f = start();
        QCOMPARE(f->language->LangCombo1->currentIndex(), 2);
        QCOMPARE(f->JvP1->text(), QString("Dane wzorca"));
    }

    void unreadableLanguageLeavesTheCurrentOneAndSaysSo() {
        QTemporaryDir dir;
        i18n::TLanguageFile cut;
        cut.name = "Cut";
        cut.lexicons = {{"Form1.D1", false, {{0, "first"}}}};
        std::string bytes = i18n::WriteLanguageFile(cut);
        // Cutting the written bytes in half leaves a file that is still listed but cannot be
        // loaded.
        bytes.resize(bytes.size() / 2);
        QFile file(dir.filePath("cut.lng"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        file.close();
        QTemporaryDir settings;
        TForm1Ports ports;
        ports.settingsFolder = settings.path();
        ports.languageFolder = dir.path();
        TForm1 f(std::move(ports));
        QCOMPARE(f.language->LangCombo1->count(), 2);
        Pick(f, 1);
        // The failed pick leaves both the engine and the chooser on Russian, with the file's name
        // reported in Memo1.
        QCOMPARE(f.language->Engine().CurrentIndex(), 0);
        QCOMPARE(f.language->LangCombo1->currentIndex(), 0);
        QVERIFY(f.connection->Memo1->toPlainText().contains("cut.lng"));
        // The lexicon must be untouched: a partial load would have replaced item 0 with "first".
        QCOMPARE(QString::fromStdString(f.lexicons.D1.GetItem(0)), QString("Профиль"));
    }

    // A listed language whose file fails is not remembered and does not drop
    // the link; the settings reload of every profile change does not retry it.
    void languageThatFailsIsNotRemembered() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(ShippedLangFolder() + "/eng.lng", dir.filePath("eng.lng")));
        i18n::TLanguageFile cut;
        cut.name = "Cut";
        cut.lexicons = {{"Form1.D1", false, {{0, "first"}}}};
        const std::string whole = i18n::WriteLanguageFile(cut, true);
        // The file ends a few characters into the first entry's text, so its header still names it
        // Cut but loading it fails.
        WriteBytes(dir.filePath("z_cut.lng"), whole.substr(0, whole.find("0\t\"first") + 4));
        QTemporaryDir settings;
        auto f = Start(settings.path(), dir.path());
        QCOMPARE(f->language->LangCombo1->itemText(2), QString("Cut"));
        f->connection->T3->stop();
        Pick(*f, 2);
        QCOMPARE(f->language->Engine().CurrentIndex(), 0);
        QVERIFY(!f->connection->T3->isActive());                // no "AT": the link stays
        QCOMPARE(QFile(settings.filePath("1.dat")).size(), 0);  // nothing stored
        // A failed pick must not create the names file either, so nothing of the failed choice
        // survives a restart.
        QVERIFY(!QFile::exists(settings.filePath("names.txt")));
        f->settingsController->LoadSettings();
        // The name appears once, from the pick itself; the reload did not try the file again and
        // report it a second time.
        QCOMPARE(f->connection->Memo1->toPlainText().count("z_cut.lng"), 1);
        QVERIFY(!f->connection->T3->isActive());

        // A good choice after it is stored as usual.
        Pick(*f, 1);
        QCOMPARE(f->language->Engine().Current().name, std::string("English"));
        // A successful choice writes the settings file that the failed one left empty.
        QCOMPARE(QFile(settings.filePath("1.dat")).size(), 206);
        f = Start(settings.path(), dir.path());
        QCOMPARE(f->language->Engine().Current().name, std::string("English"));
    }

    // 1 in the settings file is English whatever other files are added; any
    // other language is remembered by its name.
    void startsInEnglishWithDeutschBesideEngAndKeepsOtherChoicesByName() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(ShippedLangFolder() + "/eng.lng", dir.filePath("eng.lng")));
        QTemporaryDir settings;
        auto f = Start(settings.path(), dir.path());
        // Picking English stores it, so every later start should open in English.
        Pick(*f, 1);
        QCOMPARE(f->JvP1->text(), QString("Reference data"));

        // A file named before eng.lng: the start is still in English.
        WriteLanguage(dir.filePath("deutsch.lng"), "Deutsch", "Referenzdaten");
        f = Start(settings.path(), dir.path());
        QCOMPARE(f->language->Engine().Current().name, std::string("English"));
        QCOMPARE(f->language->LangCombo1->currentText(), QString("English"));
        QCOMPARE(f->JvP1->text(), QString("Reference data"));

        // Another file calling itself English does not hide the shipped one.
        WriteLanguage(dir.filePath("a_english.lng"), "English", "Other English");
        f = Start(settings.path(), dir.path());
        // Russian plus three files could make four entries; three means only one English entry is
        // listed, and JvP1 shows that it is the shipped one.
        QCOMPARE(f->language->LangCombo1->count(), 3);
        QCOMPARE(f->JvP1->text(), QString("Reference data"));

        Pick(*f, f->language->LangCombo1->findText("Deutsch"));
        QCOMPARE(f->JvP1->text(), QString("Referenzdaten"));
        // Afrikaans sorts before Deutsch and moves its position, so only a choice stored by name
        // brings Deutsch back.
        WriteLanguage(dir.filePath("afrikaans.lng"), "Afrikaans", "Verwysingsdata");
        f = Start(settings.path(), dir.path());
        QCOMPARE(f->language->LangCombo1->currentText(), QString("Deutsch"));
        QCOMPARE(f->JvP1->text(), QString("Referenzdaten"));
        f->settingsController->LoadSettings();  // as after a profile change
        QCOMPARE(f->language->Engine().Current().name, std::string("Deutsch"));

        QVERIFY(QFile::remove(dir.filePath("deutsch.lng")));
        f = Start(settings.path(), dir.path());
        // With the remembered file gone, the start falls back to entry 0, the design language.
        QCOMPARE(f->language->Engine().CurrentIndex(), 0);
    }

    // A tolerance box set by loading a profile entry keeps its meaning, not
    // its text, across a switch: off stays off, a typed value stays typed.
    void toleranceFromAnEntryKeepsItsMeaning_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("off");
        // OFF is the stored form of the off setting, while a typed value must come back as the
        // same text.
        QTest::newRow("off") << "OFF" << true;
        QTest::newRow("typed value") << "1,5%" << false;
    }
    void toleranceFromAnEntryKeepsItsMeaning() {
        QFETCH(QString, stored);
        QFETCH(bool, off);
        TForm1& f = *f_;
        profiles::TProfileEntry e;
        e.name = "R1";
        e.primaryTolerance = stored.toStdString();
        e.secondaryTolerance = stored.toStdString();
        e.primaryReference = "100";
        e.secondaryReference = "10";
        const profiles::Bytes bytes = profiles::NewProfile(e);
        const QString path = fixture_->settingsDir.filePath("a.hex1");
        WriteBytes(path, std::string(bytes.begin(), bytes.end()));
        // The boxes are first set to other entries, so opening the profile has to overwrite both.
        f.reference->CBox5->setCurrentIndex(3);
        f.reference->CBox51->setCurrentIndex(2);
        QVERIFY(f.profileControl->OpenProfile(path));
        QCOMPARE(f.reference->PrimaryOn(), !off);

        // English first and then back to Russian, so the meaning must survive a switch in each
        // direction.
        for (int language : {1, 0}) {
            Pick(f, language);
            for (QComboBox* box : {f.reference->CBox5, f.reference->CBox51}) {
                // An off box shows its first item, which is itself translated; a typed value shows
                // the stored text exactly.
                QCOMPARE(box->currentText(), off ? box->itemText(0) : stored);
                // A typed value must never equal the off entry's text in either language.
                QVERIFY(box->currentText() != box->itemText(0) || off);
            }
            QCOMPARE(f.reference->PrimaryOn(), !off);
            QCOMPARE(f.reference->SecondaryOn(), !off);
        }
    }

  private:
    // Owns the window for one test; init and cleanup create and destroy it.
    std::unique_ptr<FormFixture> fixture_;
    TForm1* f_ = nullptr;

    // The command-line tool knows the window's texts from the build, not from
    // the window: what it writes must be what the live window gives.
    void toolsCatalogueIsTheLiveWindowsTexts() {
        const i18n::TLanguageFile live = LiveWindowTemplate();
        // Both parts must be non-empty, or the comparisons below would pass on two empty
        // templates.
        QVERIFY(!live.properties.empty() && !live.lexicons.empty());
        QVERIFY(cli::WindowTemplate() == live);
        // The templates are compared as written bytes as well, once with each value of the second
        // argument.
        for (const bool utf8 : {false, true})
            QVERIFY(i18n::WriteLanguageFile(cli::WindowTemplate(), utf8) ==
                    i18n::WriteLanguageFile(live, utf8));
    }
};

// QTEST_MAIN creates the application and runs the private slots as tests; the moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(LanguageTest)
#include "test_language.moc"
