// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What "huebrook --batch" is asked to do: the options after --batch, read
// before anything else starts, so that a mistake is reported at once and no
// file is touched.

#include "mainwin/BackgroundForm.h"

#include <QString>
#include <QStringList>

#include <optional>

struct TBatchOptions {
    // Pictures and folders as absolute paths, in the order given; a folder
    // stands for the pictures directly in it.
    QStringList Inputs;
    // Empty: the working parameters the program stored last.
    QString PresetFile;
    // Apply the correction the preset remembers instead of measuring each picture.
    bool Repeat = false;
    // Empty: each result goes beside its original.
    QString OutputFolder;
    // Added to each result's name before its extension; unset means
    // "-corrected" beside the original and nothing in an output folder.
    std::optional<QString> Suffix;
    // The result's format as an extension ("jpg", "png", "tif", "bmp",
    // "pcx"); empty keeps each original's format.
    QString Format;
    // JPEG quality in per cent, 1 to 100; 0 keeps the original's.
    int JPEGQuality = 0;
    // Existing files, the originals among them, may be replaced.
    bool Overwrite = false;
    // The answer to a strong coloured background: the special correction
    // that the program recommends, or the usual one.
    TBackgroundAnswer Background = TBackgroundAnswer::Special;
    // Pictures corrected at a time; 0 means one more than the processors.
    int Jobs = 0;
    // No progress line and no summary; errors are still reported.
    bool Quiet = false;
};

struct TBatchArguments {
    enum class TAction { Run, ShowHelp, Fail };
    TAction Action = TAction::Run;
    TBatchOptions Options;
    QString Error; // for Fail, one line
};

// arguments: what follows --batch on the command line. Relative paths are
// taken from workingFolder.
TBatchArguments ParseBatchArguments(const QStringList& arguments, const QString& workingFolder);

// The batch part of --help.
QString BatchHelp(const QString& program);
