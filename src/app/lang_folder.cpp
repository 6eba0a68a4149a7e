// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/lang_folder.h"

#include <QDir>
#include <QFileInfo>

#include "build_info.h"
#include "i18n/lang_folders.h"
#include "platform/utf8_path.h"

// Each candidate path from i18n::LanguageFolderCandidates, which takes both directories and
// RLC_DATA_FROM_BIN, is turned into a cleaned QString through platform::PathUtf8. The candidates
// keep their order.
QStringList LanguageFolderCandidates(const QString& programDir, const QString& currentDir) {
    QStringList out;
    for (const auto& dir : i18n::LanguageFolderCandidates(
             programDir.toStdString(), currentDir.toStdString(), RLC_DATA_FROM_BIN))
        out << QDir::cleanPath(QString::fromStdString(platform::PathUtf8(dir)));
    return out;
}

// The first candidate that holds a regular file eng.lng wins. An empty QString means no candidate
// has one.
QString FindLanguageFolder(const QString& programDir, const QString& currentDir) {
    for (const QString& dir : LanguageFolderCandidates(programDir, currentDir))
        if (QFileInfo(dir + "/eng.lng").isFile()) return dir;
    return {};
}
