// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a picture of another depth must show once made 24-bit, worked in
// floating point from the rounding formulas so that the conversion's integer
// arithmetic is checked against something it does not share; the pixels of a
// 24-bit picture to compare with; and 16-bit samples packed as files and
// wide DIBs hold them.

#include "engine/DIBImageUnit.h"

#include <cmath>
#include <cstdint>
#include <vector>

inline uint8_t NearestLevel(double value) {
    return uint8_t(std::lround(value));
}

// round(v * 255 / 65535)
inline uint8_t From16Bits(uint32_t value) {
    return NearestLevel(value * 255.0 / 65535.0);
}

// round(c * a / 255 + 255 * (255 - a) / 255): colour laid over white.
inline uint8_t OverWhite8(uint32_t colour, uint32_t alpha) {
    return NearestLevel(colour * alpha / 255.0 + 255.0 * (255 - alpha) / 255.0);
}

// The same on 16-bit samples, brought to 8 bits only at the end; cutting
// colour and opacity to 8 bits first is off by a level for some pairs.
inline uint8_t OverWhite16(uint32_t colour, uint32_t alpha) {
    const long double composite = (long double)colour * alpha / 65535 + 65535.0L * (65535 - alpha) / 65535;
    return uint8_t(std::lround(double(composite * 255 / 65535)));
}

// The pixels of a 24-bit picture, top row first.
inline std::vector<TColorTriple> PixelsOf(const TDIBImage& image) {
    std::vector<TColorTriple> pixels;
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            const uint8_t* p = image.Row(y) + 3 * x;
            pixels.push_back(TColorTriple{p[0], p[1], p[2]});
        }
    return pixels;
}

// Appends one 16-bit sample to any container of bytes (std::vector<uint8_t>,
// QByteArray): PNG stores samples big-endian, TIFF files written on Intel
// machines and wide DIBs little-endian.
template <class TBytes> void AppendSample16(TBytes& bytes, uint32_t value, bool bigEndian = false) {
    using TByte = typename TBytes::value_type;
    const auto low = TByte(value & 0xFF);
    const auto high = TByte((value >> 8) & 0xFF);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
}
