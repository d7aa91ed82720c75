// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A bitmap object whose pixel rows the program may address directly, made from
// a DIB header and colour table. It owns its pixel memory; the caller keeps
// ownership of the header it passed.

#include "platform/BitmapHeader.h"

namespace platform {

struct DibSection;
using HDibSection = DibSection*;

// Returns null when the header does not describe a bitmap that can be made or
// the memory cannot be had; on success *bits receives the first pixel byte.
[[nodiscard]] HDibSection CreateDibSection(const BITMAPINFO* info, void** bits);
void DeleteDibSection(HDibSection section);

} // namespace platform
