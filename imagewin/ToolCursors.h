// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The mouse pointers of the image window's tools. Each is drawn in black with
// a white outline so that it shows on every picture, 32 by 32 pixels, with its
// hot spot where the tool acts: the centre of a cross or of the lens, the tip
// of the dropper, the crossing of the scissors' blades.

#include <QCursor>

#include <cstdint>
#include <string_view>

inline constexpr int ToolCursorSize = 32;

// "ZOOMIN", "ZOOMOUT", "CROSSW", "CROSSB", "CROSSG", "CROSSRECT", "FROMIMAGE",
// "CROSSA", "CLIPPERS", "EYEDROPPER" by tool mode; null for mode 0 and for
// modes that have no cursor of their own.
const char* ToolCursorName(uint8_t mode);

// The pointer of a tool mode; the arrow for mode 0 and unknown modes.
QCursor ToolCursor(uint8_t mode);
// The pointer of that name (exact spelling), also "HAND", "FRAMEONE" and
// "FRAMEALL" of the panorama's tools; the arrow for an unknown name.
QCursor NamedToolCursor(std::string_view name);
