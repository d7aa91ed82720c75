// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Gray and line-art pages as 24-bit colour bitmaps, for receivers that hold
// colour pictures only.

#include "platform/GlobalMemory.h"

namespace platform {

// Replaces a packed DIB of 1 or 8 bits per pixel with a colour table by the
// packed 24-bit DIB of the same picture, resolution kept. A page that is
// already 24-bit stays as it is. False (page unchanged) when the page is not
// such a bitmap or memory runs out.
[[nodiscard]] bool WidenPageTo24Bits(UniqueMemoryBlock& page);

} // namespace platform
