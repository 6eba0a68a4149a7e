// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_template.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "app/main.h"
#include "control/language_control.h"
#include "i18n/lang_catalog.h"

// The offscreen platform is set before any application exists, so no display is needed. argc and
// argv are static because QApplication keeps references to them. An application is made here only
// when none exists. Declaration order makes the form go first, then the temporary folder, then the
// application.
i18n::TLanguageFile LiveWindowTemplate() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "rlc-window-catalogue";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> ownApp;
    if (!QCoreApplication::instance()) ownApp = std::make_unique<QApplication>(argc, argv);
    QTemporaryDir settings;  // the window must not touch the user's settings
    TForm1Ports ports;
    ports.settingsFolder = settings.path();
    TForm1 form(std::move(ports));
    return i18n::MakeTemplate(form.language->Client().DesignProperties(), form.lexicons);
}
