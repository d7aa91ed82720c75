// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small image fixtures and marked rectangles for the tests.

#include "engine/DIBImageUnit.h"
#include "engine/Lists.h"

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace testimages {

inline BITMAPINFOHEADER Header(int32_t width, int32_t height, uint16_t bitCount = 24,
                               uint32_t colorsUsed = 0) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biClrUsed = colorsUsed;
    h.biXPelsPerMeter = 2835;
    h.biYPelsPerMeter = 3780;
    return h;
}

// A 24-bit image with every pixel (and the row padding) set to zero.
inline std::unique_ptr<TDIBImage> Blank(int32_t width, int32_t height) {
    auto image = std::make_unique<TDIBImage>();
    if (!image->Allocate(Header(width, height)))
        return nullptr;
    std::memset(image->Bits, 0, image->ImageSize());
    return image;
}

inline TColorTriple Pixel(const TDIBImage& image, int32_t x, int32_t y) {
    const uint8_t* p = image.Row(y) + 3 * x;
    return TColorTriple{p[0], p[1], p[2]};
}

inline void SetPixel(TDIBImage& image, int32_t x, int32_t y, TColorTriple c) {
    uint8_t* p = image.Row(y) + 3 * x;
    p[0] = c.B;
    p[1] = c.G;
    p[2] = c.R;
}

// Random pixels; the padding stays zero so that whole blocks can be compared.
inline std::unique_ptr<TDIBImage> Random(int32_t width, int32_t height, unsigned seed) {
    auto image = Blank(width, height);
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            SetPixel(
                *image, x, y,
                TColorTriple{uint8_t(byte(generator)), uint8_t(byte(generator)), uint8_t(byte(generator))});
    return image;
}

// The pixel bytes of a 24-bit image, top row first, without the row padding.
inline std::vector<uint8_t> PixelBytes(const TDIBImage& image) {
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < image.Height(); ++y)
        bytes.insert(bytes.end(), image.Row(y), image.Row(y) + 3 * image.Width());
    return bytes;
}

// A region or area of the kind over the rectangle; color is a layer area's target.
inline std::unique_ptr<TRefRegion> MakeRegion(uint8_t kind, TRect rect, TColorRef color = 0) {
    auto region = std::make_unique<TRefRegion>();
    region->Left = rect.Left;
    region->Top = rect.Top;
    region->Right = rect.Right;
    region->Bottom = rect.Bottom;
    region->Kind = kind;
    region->Color = color;
    return region;
}

inline bool SamePixels(const TDIBImage& a, const TDIBImage& b) {
    return a.ImageSize() == b.ImageSize() && std::memcmp(a.Bits, b.Bits, a.ImageSize()) == 0;
}

} // namespace testimages
