// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The stored recent-file list: values "File1" to "File7" of the sub-key
// "Recent File List", most recent first.

#include <QStringList>

inline constexpr int MaxRecentFiles = 7;

// Reads "File1", "File2", ... up to the first empty or missing value, at most
// seven names; a missing sub-key gives an empty list.
QStringList LoadRecentFiles();

// Writes the first seven names as "File1" onwards. Values numbered above the
// list's length are left as they are; the list only grows during a run, so
// every value that was loaded at start is overwritten.
[[nodiscard]] bool SaveRecentFiles(const QStringList& files);
