// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DepthConversion.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using TRowConverter = void (*)(const uint8_t* in, uint8_t* out, int32_t width, const TColorTriple* table);

// Rounding half down is rounding to nearest here: with odd divisors (255,
// 65535, 65535 * 65535) no quotient of whole numbers ends in one half.
constexpr uint8_t Round16To8(uint32_t value) {
    // 32767 is half the divisor, so the result is the nearest 8-bit value. For example, 128 gives
    // 65407 / 65535 = 0, 129 gives 1, and 65535 gives 255.
    return uint8_t((value * 255 + 32767) / 65535);
}

constexpr uint8_t OverWhite8(uint32_t colour, uint32_t alpha) {
    // This is colour composited over white, rounded. Alpha 255 keeps the colour: 100 gives (25500
    // + 127) / 255 = 100. Alpha 0 gives (65025 + 127) / 255 = 255.
    return uint8_t((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

constexpr uint8_t OverWhite16(uint32_t colour, uint32_t alpha) {
    constexpr uint64_t full = uint64_t(65535) * 65535;
    // Colour and weights are at most 65535 each, so the composite stays below 65535², and times
    // 255 it still fits in 64 bits.
    const uint64_t composite = uint64_t(colour) * alpha + uint64_t(65535) * (65535 - alpha);
    return uint8_t((composite * 255 + full / 2) / full);
}

uint32_t Wide(const uint8_t* sample) {
    // Samples are read low byte first.
    return uint32_t(sample[0]) | uint32_t(sample[1]) << 8;
}

void Put(uint8_t* out, TColorTriple colour) {
    out[0] = colour.B;
    out[1] = colour.G;
    out[2] = colour.R;
}

void Indexed1(const uint8_t* in, uint8_t* out, int32_t width, const TColorTriple* table) {
    for (int32_t x = 0; x < width; ++x, out += 3)
        Put(out, table[(in[x >> 3] >> (7 - (x & 7))) & 1]);
}

void Indexed4(const uint8_t* in, uint8_t* out, int32_t width, const TColorTriple* table) {
    // The high nibble comes first: x = 3 reads the low nibble of byte 1.
    for (int32_t x = 0; x < width; ++x, out += 3)
        Put(out, table[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]);
}

void Indexed8(const uint8_t* in, uint8_t* out, int32_t width, const TColorTriple* table) {
    for (int32_t x = 0; x < width; ++x, out += 3)
        Put(out, table[in[x]]);
}

void Rgb555(const uint8_t* in, uint8_t* out, int32_t width, const TColorTriple*) {
    // The 32 levels of five bits, each the nearest 8-bit value: 31 is 255.
    static constexpr std::array<uint8_t, 32> widened = [] {
        std::array<uint8_t, 32> levels{};
        for (uint32_t v = 0; v < 32; ++v)
            levels[v] = uint8_t((v * 255 + 15) / 31);
        return levels;
    }();
    for (int32_t x = 0; x < width; ++x, in += 2, out += 3) {
        const uint32_t pixel = Wide(in);
        // The low five bits are Blue, then Green, then Red; the top bit is not read.
        out[0] = widened[pixel & 31];
        out[1] = widened[(pixel >> 5) & 31];
        out[2] = widened[(pixel >> 10) & 31];
    }
}

void Rgb24(const uint8_t* in, uint8_t* out, int32_t width, const TColorTriple*) {
    std::memcpy(out, in, std::size_t(width) * 3);
}

void Rgb32(const uint8_t* in, uint8_t* out, int32_t width, const TColorTriple*) {
    // The fourth byte is dropped unread.
    for (int32_t x = 0; x < width; ++x, in += 4, out += 3)
        std::memcpy(out, in, 3);
}

void Rgba32(const uint8_t* in, uint8_t* out, int32_t width, const TColorTriple*) {
    for (int32_t x = 0; x < width; ++x, in += 4, out += 3)
        for (int c = 0; c < 3; ++c)
            out[c] = OverWhite8(in[c], in[3]);
}

void Rgb48(const uint8_t* in, uint8_t* out, int32_t width, const TColorTriple*) {
    for (int32_t x = 0; x < width; ++x, in += 6, out += 3)
        for (int c = 0; c < 3; ++c)
            out[c] = Round16To8(Wide(in + 2 * c));
}

void Rgb64(const uint8_t* in, uint8_t* out, int32_t width, const TColorTriple*) {
    // The fourth sample is skipped, as in Rgb32.
    for (int32_t x = 0; x < width; ++x, in += 8, out += 3)
        for (int c = 0; c < 3; ++c)
            out[c] = Round16To8(Wide(in + 2 * c));
}

void Rgba64(const uint8_t* in, uint8_t* out, int32_t width, const TColorTriple*) {
    for (int32_t x = 0; x < width; ++x, in += 8, out += 3) {
        const uint32_t alpha = Wide(in + 6);
        for (int c = 0; c < 3; ++c)
            out[c] = OverWhite16(Wide(in + 2 * c), alpha);
    }
}

// The converter of a depth, by whether the fourth sample is opacity; null
// for depths the source cannot have.
TRowConverter ConverterOf(uint16_t bitCount, bool hasAlpha) {
    switch (bitCount) {
    case 1:
        return Indexed1;
    case 4:
        return Indexed4;
    case 8:
        return Indexed8;
    case 16:
        // Every 16-bit source is read as 5-5-5.
        return Rgb555;
    case 24:
        return Rgb24;
    case 32:
        return hasAlpha ? Rgba32 : Rgb32;
    case 48:
        return Rgb48;
    case 64:
        return hasAlpha ? Rgba64 : Rgb64;
    default:
        return nullptr;
    }
}

} // namespace

TDepthConversionResult ConvertTo24Bit(const TPixelSource& source, TDIBImage& target) {
    // The target is emptied first, so every failure returns it empty.
    target.Release(true);
    const BITMAPINFOHEADER* info = source.Info;
    // A non-positive height, which would mean a top-down source, is refused here.
    if (!info || !source.Bits || info->biWidth <= 0 || info->biHeight <= 0)
        return TDepthConversionResult::InvalidSource;
    const TRowConverter convert = ConverterOf(info->biBitCount, source.HasAlpha);
    if (!convert || info->biCompression != platform::BI_RGB)
        return TDepthConversionResult::UnsupportedDepth;
    if (source.ColourCount > 256 || (source.ColourCount > 0 && !source.Colours))
        return TDepthConversionResult::InvalidSource;
    // Divided rather than multiplied: a lying header must not wrap around.
    const uint64_t sourceStride = platform::DibStride(uint64_t(info->biWidth), info->biBitCount);
    // The pixel data must hold every row the header announces.
    if (uint64_t(info->biHeight) > source.BitsSize / sourceStride)
        return TDepthConversionResult::InvalidSource;

    // Every index a row can hold has an entry, so that no pixel reads past
    // the table.
    std::array<TColorTriple, 256> table{};
    // Entries past ColourCount stay zero, so indexes beyond the stated table read black.
    for (uint32_t i = 0; i < source.ColourCount; ++i)
        table[i] =
            TColorTriple{source.Colours[i].rgbBlue, source.Colours[i].rgbGreen, source.Colours[i].rgbRed};

    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = info->biWidth;
    header.biHeight = info->biHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = platform::BI_RGB;
    // The clamp keeps the cast in range; Allocate still refuses a header whose pixels do not fit
    // 32 bits.
    header.biSizeImage = uint32_t(std::min<uint64_t>(dib::ImageSize(header), UINT32_MAX));
    header.biXPelsPerMeter = info->biXPelsPerMeter;
    header.biYPelsPerMeter = info->biYPelsPerMeter;
    if (!target.Allocate(header))
        return TDepthConversionResult::NoMemory;
    // Both pictures keep their rows bottom-up, so row i of the one is row i
    // of the other.
    for (int32_t y = 0; y < target.Height(); ++y)
        convert(source.Bits + std::size_t(y) * sourceStride, target.Bits + std::size_t(y) * target.Stride(),
                target.Width(), table.data());
    // The converters write pixels only, even Rgb24 copies just width * 3 bytes, so the padding is
    // zeroed here.
    target.ClearRowPadding();
    return TDepthConversionResult::Ok;
}
