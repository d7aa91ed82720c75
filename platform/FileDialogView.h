// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QFileDialog;

namespace platform {

// Lays out the detail list of a non-native file dialog so that the size,
// type and date columns always show their whole texts and the name column
// takes the room that is left.
void FitFileDialogColumns(QFileDialog& dialog);

} // namespace platform
