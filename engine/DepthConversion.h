// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pictures of other depths made into the 24-bit colour the program edits:
// indices go through their colour table, 5-bit samples widen to the nearest
// 8-bit value, 16-bit samples round to the nearest one, round(v * 255 /
// 65535) (the high byte alone is one off for a quarter of all values), and
// opacity is laid over white,
//     out = round(c * a / max + 255 * (max - a) / max)
// with max 255 or 65535, in one step from the samples as stored: 16-bit
// opacity is not rounded to 8 bits before it is used.

#include "engine/DIBImageUnit.h"

#include <cstddef>
#include <cstdint>

enum class TDepthConversionResult {
    Ok,
    UnsupportedDepth, // a depth the table below does not name, or compressed rows
    InvalidSource,    // no header, no pixels, a side of 0, or fewer bytes than the rows need
    NoMemory,         // also: the 24-bit picture would be too large to hold
};

// A picture laid out like a DIB: rows bottom-up, each padded to a multiple of
// 4 bytes, samples in the order blue, green, red. By depth:
//   1, 4, 8   indices into Colours; one past the table gives black
//   16        5-5-5, the top bit unused
//   24        taken as they are
//   32        blue, green, red and a fourth byte: opacity when HasAlpha,
//             else nothing
//   48, 64    the same with 16-bit samples, little-endian
struct TPixelSource {
    const BITMAPINFOHEADER* Info = nullptr; // size, depth and resolution
    const platform::RGBQUAD* Colours = nullptr;
    uint32_t ColourCount = 0; // at most 256
    const uint8_t* Bits = nullptr;
    std::size_t BitsSize = 0; // the bytes Bits may be read from
    bool HasAlpha = false;    // straight, not premultiplied
};

// Gives target a new 24-bit picture of the source's size and resolution; its
// row padding is zero. On failure target is left empty.
[[nodiscard]] TDepthConversionResult ConvertTo24Bit(const TPixelSource& source, TDIBImage& target);
