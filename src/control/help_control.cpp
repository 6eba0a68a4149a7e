// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/help_control.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include "build_info.h"
#include "control/lang_client.h"

namespace {

// Looks up `item` in the help lexicon only.
QString Text(const i18n::TLexicons& lex, int item) {
    return QString::fromStdString(lex.Dhelp.GetItem(item));
}

}  // namespace

QString AboutText(const i18n::TLexicons& lexicons) {
    // QString::arg fills the template's three lowest-numbered markers with the version, licence
    // and homepage, in that order.
    return Text(lexicons, i18n::help::About)
        .arg(QStringLiteral(RLC_VERSION), QStringLiteral(RLC_LICENSE),
             QStringLiteral(RLC_HOMEPAGE));
}

HelpControl::HelpControl(QWidget& window, const i18n::TLexicons& lexicons, QObject* parent)
    : QObject(parent), window_(window), lexicons_(lexicons), shortcut_(new QAction(&window)) {
    shortcut_->setObjectName("ActionHelp");
    shortcut_->setShortcut(QKeySequence(Qt::Key_F1));
    shortcut_->setShortcutContext(Qt::WindowShortcut);
    window_.addAction(shortcut_);
    connect(shortcut_, &QAction::triggered, this, [this] { ShowHelp(); });
}

// Built on first use and kept afterwards. The buttons start without text, because ApplyTexts fills
// it.
void HelpControl::BuildHelp() {
    help_ = new QDialog(&window_);
    help_->setObjectName("HelpWindow");
    help_->resize(560, 480);
    auto* layout = new QVBoxLayout(help_);
    text_ = new QTextBrowser(help_);
    text_->setObjectName("HelpText");
    text_->setOpenExternalLinks(true);
    layout->addWidget(text_);
    auto* buttons = new QDialogButtonBox(help_);
    auto* about = buttons->addButton(QString(), QDialogButtonBox::HelpRole);
    // ApplyTexts finds the two buttons by these object names, so the names must stay as they are.
    about->setObjectName("HelpAbout");
    auto* close = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    close->setObjectName("HelpClose");
    layout->addWidget(buttons);
    // Their texts come from the help lexicon, not from the language's control texts.
    for (QObject* o : std::initializer_list<QObject*>{help_, text_, about, close})
        TLangManClient::MarkNotTranslatable(o);
    connect(about, &QPushButton::clicked, this, [this] { ShowAbout(); });
    // Close only hides the dialog; the same dialog shows again on the next F1.
    connect(buttons, &QDialogButtonBox::rejected, help_, &QDialog::reject);
}

void HelpControl::ShowHelp() {
    // Texts are applied on every opening, so a language change between openings shows. show, raise
    // and activateWindow bring an already open dialog to the front.
    if (!help_) BuildHelp();
    ApplyTexts();
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void HelpControl::ShowAbout() {
    if (!about_) {
        // Created once. It sits over the help dialog when that exists, and over the window
        // otherwise.
        about_ = new QMessageBox(help_ ? static_cast<QWidget*>(help_) : &window_);
        about_->setObjectName("AboutBox");
        TLangManClient::MarkNotTranslatable(about_);
        // Rich text with browser interaction makes the links in the About text clickable.
        about_->setTextFormat(Qt::RichText);
        about_->setIconPixmap(window_.windowIcon().pixmap(64, 64));
        about_->setStandardButtons(QMessageBox::Close);
        about_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    }
    ApplyTexts();
    about_->show();
    about_->raise();
    about_->activateWindow();
}

void HelpControl::ApplyTexts() {
    const i18n::TLexicons& lex = lexicons_;
    // Only the windows built so far are touched, so this can run on a language change before
    // either has opened.
    if (help_) {
        help_->setWindowTitle(Text(lex, i18n::help::Title));
        text_->setHtml(Text(lex, i18n::help::Text));
        help_->findChild<QPushButton*>("HelpAbout")->setText(Text(lex, i18n::help::AboutTitle));
        help_->findChild<QPushButton*>("HelpClose")->setText(Text(lex, i18n::help::Close));
    }
    if (about_) {
        about_->setWindowTitle(Text(lex, i18n::help::AboutTitle));
        about_->setText(AboutText(lex));
        // The text is set only when the box has its Close button.
        if (QAbstractButton* close = about_->button(QMessageBox::Close))
            close->setText(Text(lex, i18n::help::Close));
    }
}
