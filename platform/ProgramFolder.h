// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the program's own files are: language files, help pages, examples
// and their pictures. In the build tree they lie beside the executable; an
// installed program keeps them in the shared data folder, found from the
// executable by the relative path the build was configured with, so that a
// tree installed under any prefix works without an absolute path compiled in.

#include <QString>

namespace platform {

// The folder that holds the program's files for an executable in
// executableFolder: that folder itself when it has them, else the installed
// data folder when that has them, else the executable's folder (the caller
// then reports what is missing).
QString ProgramFolder(const QString& executableFolder);

// The data folder relative to the executable's folder in an installed tree,
// as configured ("../share/huebrook" in the usual layout).
QString InstalledDataPath();

} // namespace platform
