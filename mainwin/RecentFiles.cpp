// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/RecentFiles.h"

#include "mainwin/Settings.h"
#include "platform/Registry.h"

#include <algorithm>

namespace {

// Value names are numbered from 1, so number 1 gives "File1", matching the first stored entry.
QString ValueName(int number) {
    return QStringLiteral("File%1").arg(number);
}

} // namespace

// Reading stops at the first empty or missing value. If File1 and File2 are present, File3 is
// missing and File4 is present, the list holds two names.
QStringList LoadRecentFiles() {
    QStringList files;
    for (int number = 1; number <= MaxRecentFiles; ++number) {
        const QString name =
            platform::ReadRegString(SettingsNames::RecentFileList, ValueName(number), QString());
        if (name.isEmpty())
            break;
        files.append(name);
    }
    return files;
}

bool SaveRecentFiles(const QStringList& files) {
    bool allWritten = true;
    const int count = std::min<int>(files.size(), MaxRecentFiles);
    // A failed write does not stop the loop, so the later names are still stored; the result is
    // false if any single write failed.
    for (int i = 0; i < count; ++i)
        if (!platform::WriteRegString(SettingsNames::RecentFileList, ValueName(i + 1), files[i]))
            allWritten = false;
    return allWritten;
}
