// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One picture of a batch: opened as the program opens it (turned upright by
// its EXIF orientation, converted to 24-bit colour), corrected as "Correct
// image" corrects it, and saved to its result with its metadata. Runs on any
// thread, several at once: everything shared is only read.

#include "engine/Types.h"
#include "mainwin/BackgroundForm.h"
#include "mainwin/RepeatSlots.h"
#include "mainwin/Settings.h"

#include <QString>

// What every picture of a batch is corrected and saved with.
struct TBatchRecipe {
    // The correction fields count; they are within their ranges.
    TConfigSettings Settings{};
    // The correction to apply unchanged, or null to find each picture's
    // points; not owned.
    const TRepeatSlot* Repeat = nullptr;
    TBackgroundAnswer Background = TBackgroundAnswer::Special;
    // The program's stored save options, for a result whose format differs
    // from its original's.
    TLocalSettings SaveSettings{};
    // JPEG quality in per cent; 0 keeps the original's.
    int JPEGQuality = 0;
    // Existing results may be replaced.
    bool Overwrite = false;
};

struct TBatchFileResult {
    bool Done = false;
    // Why it failed, or for a picture that was done, what went missing
    // (its metadata); one line without the file's name.
    QString Message;
};

// Corrects original into result. The progress callback gets the fraction of
// this picture done and may stop it; a stopped picture leaves no result. A
// result that replaces a file is on the disk when this returns; a new one
// may still be in the system's write-back, which the batch flushes at its end.
TBatchFileResult CorrectPictureFile(const QString& original, const QString& result, const TBatchRecipe& recipe,
                                    const TProgressCallback& progress);

// The message of an image library result code, for the terminal.
QString BatchIOErrorText(int32_t code);
