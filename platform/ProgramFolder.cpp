// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

#ifndef HUEBROOK_DATA_FROM_BINARY
#define HUEBROOK_DATA_FROM_BINARY "../share/huebrook"
#endif

namespace platform {

namespace {

// Every program folder has its language files; their folder marks it.
bool HoldsProgramFiles(const QString& folder) {
    return QFileInfo(QDir(folder).filePath(QStringLiteral("Language"))).isDir();
}

} // namespace

QString InstalledDataPath() {
    return QStringLiteral(HUEBROOK_DATA_FROM_BINARY);
}

QString ProgramFolder(const QString& executableFolder) {
    // Checked first, so a build tree with its own Language folder is used even when an installed
    // copy also exists.
    if (HoldsProgramFiles(executableFolder))
        return executableFolder;
    // cleanPath folds the relative step away: for an executable in /opt/hb/bin and the default
    // path, the candidate becomes /opt/hb/share/huebrook rather than
    // /opt/hb/bin/../share/huebrook.
    const QString installed = QDir::cleanPath(QDir(executableFolder).filePath(InstalledDataPath()));
    if (HoldsProgramFiles(installed))
        return installed;
    return executableFolder;
}

} // namespace platform
