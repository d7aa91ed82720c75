// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File dialog filters as the language files write them: description and
// pattern pairs separated by "|" ("Collection (*.col)|*.col"), turned into the
// entries Qt's file dialogs take ("Collection (*.col)").

#include <QStringList>

namespace platform {

// One entry per pair: the description followed by the pair's patterns in
// parentheses, where Qt looks for them.
QStringList FileDialogFilters(const QString& pipeSeparated);

} // namespace platform
