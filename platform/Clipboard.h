// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Images on the desktop clipboard as packed DIBs: header, colour table and
// pixel rows in one memory block. The program's own images go there as a
// ".bmp" file (the packed DIB behind a 14-byte file header) and as PNG, so
// that other programs can paste them; images other programs put there are
// read back as packed 24-bit DIBs.

#include "platform/GlobalMemory.h"

namespace platform {

// The clipboard takes the block whatever the outcome: on success its content
// is what the clipboard offers, on failure it is freed. False when there is no
// clipboard to put it on or the block does not hold an uncompressed packed DIB
// with a 40-byte header.
[[nodiscard]] bool SetClipboardDib(HMemoryBlock block);

// True when the clipboard offers an image that GetClipboardDib can read.
bool ClipboardHasDib();

// A copy of the clipboard's image as a packed DIB in a new block that the
// caller owns; null when the clipboard holds no readable image or memory is
// short.
[[nodiscard]] HMemoryBlock GetClipboardDib();

} // namespace platform
