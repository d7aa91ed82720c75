// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A whole batch: the pictures found from what the command line names, where
// each result goes, the recipe from the stored working parameters or a
// preset, the pictures corrected several at a time, a progress line on the
// terminal and one message per picture that failed.

#include "batch/BatchOptions.h"

#include <QString>
#include <QStringList>

#include <cstdio>

// Exit statuses of a batch.
inline constexpr int BatchAllDone = 0;
inline constexpr int BatchSomeFailed = 1;
inline constexpr int BatchUsageError = 2;
inline constexpr int BatchInterrupted = 130;

struct TBatchPlanItem {
    QString Original;
    QString Result;
    // Set when the picture cannot even be started (its result would replace
    // a file, or another picture's result).
    QString Refusal;
};

// The pictures of inputs in order: a file as given, a folder as the files
// directly in it whose extension names a picture format, sorted by name.
// Names that lead nowhere are kept, so that they are reported as failures.
QStringList CollectBatchPictures(const QStringList& inputs);

// Where each picture's result goes, and which cannot be started.
std::vector<TBatchPlanItem> PlanBatch(const QStringList& pictures, const TBatchOptions& options);

// Runs the batch; messages and the progress line go to messages. program
// is the name messages start with. The settings store must be set up (the
// application's names given) when no preset is named.
int RunBatch(const TBatchOptions& options, const QString& program, std::FILE* messages);
