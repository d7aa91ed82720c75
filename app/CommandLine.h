// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the program is asked on its command line. Read before any window
// system is touched, so that --help and --version answer on a terminal
// without a display.

#include <QString>
#include <QStringList>

struct TCommandLine {
    enum class TAction { Start, ShowHelp, ShowVersion, Fail, Batch };
    TAction Action = TAction::Start;
    // Image files to open after start-up, as absolute paths, in the order given.
    QStringList Files;
    // For Batch: everything after --batch, for the batch's own reader.
    QStringList BatchArguments;
    // For Fail: what was wrong, one line.
    QString Error;
};

// arguments: the whole command line, the program's name first. Relative
// paths are taken from workingFolder; "file:" URLs (as file managers pass
// them) are accepted too.
TCommandLine ParseCommandLine(const QStringList& arguments, const QString& workingFolder);

// The text --help prints; program is the name it was started by.
QString CommandLineHelp(const QString& program);
