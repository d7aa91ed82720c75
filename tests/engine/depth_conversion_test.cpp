// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of every depth the image files give, made 24-bit. The expected
// pixels come from the rounding formulas worked in floating point, not from
// the integer arithmetic of the conversion.

#include "engine/DepthConversion.h"

#include "ReferencePixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

void PrintTo(const TColorTriple& c, std::ostream* out) {
    *out << "(B " << int(c.B) << ", G " << int(c.G) << ", R " << int(c.R) << ")";
}

namespace {

using platform::RGBQUAD;

// A picture in the layout the conversion reads: rows given top first,
// stored bottom-up, and the padding filled with bytes that must not show.
struct TSourceImage {
    BITMAPINFOHEADER Header{};
    std::vector<RGBQUAD> Table;
    std::vector<uint8_t> Bits;
    bool Alpha = false;

    TSourceImage(int32_t width, uint16_t bitCount, const std::vector<std::vector<uint8_t>>& rows) {
        Header.biSize = sizeof Header;
        Header.biWidth = width;
        Header.biHeight = int32_t(rows.size());
        Header.biPlanes = 1;
        Header.biBitCount = bitCount;
        Header.biXPelsPerMeter = 2835;
        Header.biYPelsPerMeter = 1417;
        const std::size_t stride = (std::size_t(width) * bitCount + 31) / 32 * 4;
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            std::vector<uint8_t> stored(stride, 0xCD);
            std::memcpy(stored.data(), row->data(), std::min(row->size(), stride));
            Bits.insert(Bits.end(), stored.begin(), stored.end());
        }
    }

    TPixelSource View() const {
        TPixelSource source;
        source.Info = &Header;
        source.Colours = Table.data();
        source.ColourCount = uint32_t(Table.size());
        source.Bits = Bits.data();
        source.BitsSize = Bits.size();
        source.HasAlpha = Alpha;
        return source;
    }
};

std::vector<TColorTriple> Converted(const TSourceImage& source) {
    TDIBImage image;
    EXPECT_EQ(ConvertTo24Bit(source.View(), image), TDepthConversionResult::Ok);
    if (image.IsEmpty())
        return {};
    EXPECT_EQ(image.BitCount(), 24);
    EXPECT_EQ(image.Width(), source.Header.biWidth);
    EXPECT_EQ(image.Height(), source.Header.biHeight);
    return PixelsOf(image);
}

// Indices packed by the test, most significant bits first, so that the
// expected colours are plain table look-ups.
struct TIndexedCase {
    const char* Name;
    uint16_t BitCount;
    int32_t Width;
    std::vector<std::vector<int>> Indices; // top row first
    std::vector<RGBQUAD> Table;
};

TEST(DepthConversion, IndicesGoThroughTheirTable) {
    const std::vector<RGBQUAD> two = {{10, 20, 30, 0}, {250, 240, 230, 0}};
    std::vector<RGBQUAD> sixteen;
    for (uint8_t i = 0; i < 16; ++i)
        sixteen.push_back(RGBQUAD{uint8_t(i * 16), uint8_t(255 - i), uint8_t(i * 3), 0});
    const std::vector<RGBQUAD> four = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {200, 100, 50, 0}};
    const TIndexedCase cases[] = {
        // 11 pixels cross a byte boundary and leave padding in the word.
        {"1 bit", 1, 11, {{0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}}, two},
        {"4 bits, odd width", 4, 5, {{0, 15, 7, 8, 3}, {1, 2, 3, 4, 5}}, sixteen},
        // Index 200 lies past the 4-entry table: black, as a reader shows it.
        {"8 bits", 8, 3, {{3, 0, 200}, {2, 1, 3}}, four},
    };
    for (const TIndexedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::vector<uint8_t>> rows;
        std::vector<TColorTriple> expected;
        const int perByte = 8 / c.BitCount;
        for (const auto& indices : c.Indices) {
            std::vector<uint8_t> row((indices.size() + perByte - 1) / perByte, 0);
            for (std::size_t x = 0; x < indices.size(); ++x) {
                const int shift = 8 - c.BitCount * int(x % perByte + 1);
                row[x / perByte] |= uint8_t(indices[x] << shift);
                const RGBQUAD entry =
                    std::size_t(indices[x]) < c.Table.size() ? c.Table[indices[x]] : RGBQUAD{0, 0, 0, 0};
                expected.push_back(TColorTriple{entry.rgbBlue, entry.rgbGreen, entry.rgbRed});
            }
            rows.push_back(row);
        }
        TSourceImage source(c.Width, c.BitCount, rows);
        source.Table = c.Table;
        EXPECT_EQ(Converted(source), expected);
    }
}

TEST(DepthConversion, FiveBitSamplesWidenToTheNearestLevel) {
    std::vector<uint8_t> row;
    std::vector<TColorTriple> expected;
    for (uint32_t v = 0; v < 32; ++v) {
        // Blue v, green 31 - v, red v, and the unused top bit set.
        const uint32_t pixel = 0x8000 | v << 10 | (31 - v) << 5 | v;
        row.push_back(uint8_t(pixel));
        row.push_back(uint8_t(pixel >> 8));
        expected.push_back(TColorTriple{NearestLevel(v * 255.0 / 31), NearestLevel((31 - v) * 255.0 / 31),
                                        NearestLevel(v * 255.0 / 31)});
    }
    EXPECT_EQ(Converted(TSourceImage(32, 16, {row})), expected);
}

TEST(DepthConversion, ColourOfEightBitsIsKeptAndAnUnusedFourthByteDropped) {
    const std::vector<uint8_t> bgr = {1, 2, 3, 40, 50, 60, 255, 0, 128};
    const std::vector<TColorTriple> expected = {{1, 2, 3}, {40, 50, 60}, {255, 0, 128}};
    EXPECT_EQ(Converted(TSourceImage(3, 24, {bgr})), expected);
    // Opacity 0 in a byte that means nothing must not turn the pixels white.
    const std::vector<uint8_t> bgrx = {1, 2, 3, 0, 40, 50, 60, 0, 255, 0, 128, 77};
    EXPECT_EQ(Converted(TSourceImage(3, 32, {bgrx})), expected);
}

TEST(DepthConversion, EightBitOpacityIsLaidOverWhite) {
    // Every colour value under every opacity: x is the colour, y the opacity.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<TColorTriple> expected;
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        std::vector<uint8_t> row;
        for (uint32_t c = 0; c < 256; ++c) {
            row.insert(row.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c / 3), uint8_t(alpha)});
            expected.push_back(
                TColorTriple{OverWhite8(c, alpha), OverWhite8(255 - c, alpha), OverWhite8(c / 3, alpha)});
        }
        rows.push_back(row);
    }
    TSourceImage source(256, 32, rows);
    source.Alpha = true;
    EXPECT_EQ(Converted(source), expected);
}

TEST(DepthConversion, SixteenBitSamplesRoundToTheNearestValue) {
    // All 65536 values in blue, mirrored in green. The high byte alone is
    // off both ways: 0x00FF is nearest to 1, 0xFF00 to 254.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<TColorTriple> expected;
    for (uint32_t high = 0; high < 256; ++high) {
        std::vector<uint8_t> row;
        for (uint32_t low = 0; low < 256; ++low) {
            const uint32_t v = high << 8 | low;
            AppendSample16(row, v);
            AppendSample16(row, 65535 - v);
            AppendSample16(row, v ^ 0x5A5A);
            expected.push_back(TColorTriple{From16Bits(v), From16Bits(65535 - v), From16Bits(v ^ 0x5A5A)});
        }
        rows.push_back(row);
    }
    EXPECT_EQ(From16Bits(0x00FF), 1);
    EXPECT_EQ(From16Bits(0xFF00), 254);
    EXPECT_EQ(Converted(TSourceImage(256, 48, rows)), expected);
}

TEST(DepthConversion, SixteenBitOpacityIsLaidOverWhiteAtFullPrecision) {
    // A grid of colours and opacities, and one pair that comes out 58 only
    // at full precision: cutting both to 8 bits first gives 59 when rounded
    // and 57 when the low bytes are dropped.
    std::vector<std::pair<uint32_t, uint32_t>> pairs = {{4525, 54321}};
    for (uint32_t c = 0; c <= 65535; c += 4369)
        for (uint32_t a = 0; a <= 65535; a += 1285)
            pairs.emplace_back(c, a);
    std::vector<uint8_t> row;
    std::vector<TColorTriple> expected;
    for (const auto& [c, a] : pairs) {
        AppendSample16(row, c);
        AppendSample16(row, 65535 - c);
        AppendSample16(row, c / 2);
        AppendSample16(row, a);
        expected.push_back(TColorTriple{OverWhite16(c, a), OverWhite16(65535 - c, a), OverWhite16(c / 2, a)});
    }
    EXPECT_EQ(OverWhite16(4525, 54321), 58);
    TSourceImage source(int32_t(pairs.size()), 64, {row});
    source.Alpha = true;
    EXPECT_EQ(Converted(source), expected);
}

TEST(DepthConversion, KeepsTheResolutionAndZeroesThePadding) {
    TSourceImage source(5, 8, {{0, 1, 0, 1, 0}, {1, 1, 1, 1, 1}});
    source.Table = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    TDIBImage image;
    ASSERT_EQ(ConvertTo24Bit(source.View(), image), TDepthConversionResult::Ok);
    EXPECT_EQ(image.Info->biXPelsPerMeter, 2835);
    EXPECT_EQ(image.Info->biYPelsPerMeter, 1417);
    EXPECT_EQ(image.Info->biClrUsed, 0u);
    ASSERT_EQ(image.Stride(), 16u);
    for (int32_t y = 0; y < image.Height(); ++y)
        EXPECT_EQ(image.Row(y)[15], 0) << "row " << y;
}

TEST(DepthConversion, RefusesWhatItCannotRead) {
    struct TCase {
        const char* Name;
        void (*Spoil)(TSourceImage&, TPixelSource&);
        TDepthConversionResult Result;
    };
    const TCase cases[] = {
        {"no header", [](TSourceImage&, TPixelSource& s) { s.Info = nullptr; },
         TDepthConversionResult::InvalidSource},
        {"no pixels", [](TSourceImage&, TPixelSource& s) { s.Bits = nullptr; },
         TDepthConversionResult::InvalidSource},
        {"width 0", [](TSourceImage& i, TPixelSource&) { i.Header.biWidth = 0; },
         TDepthConversionResult::InvalidSource},
        {"rows top-down", [](TSourceImage& i, TPixelSource&) { i.Header.biHeight = -2; },
         TDepthConversionResult::InvalidSource},
        {"one byte short", [](TSourceImage&, TPixelSource& s) { --s.BitsSize; },
         TDepthConversionResult::InvalidSource},
        {"rows a lying header cannot have",
         [](TSourceImage& i, TPixelSource&) { i.Header.biHeight = INT32_MAX; },
         TDepthConversionResult::InvalidSource},
        {"table too long", [](TSourceImage&, TPixelSource& s) { s.ColourCount = 257; },
         TDepthConversionResult::InvalidSource},
        {"entries without a table", [](TSourceImage&, TPixelSource& s) { s.Colours = nullptr; },
         TDepthConversionResult::InvalidSource},
        {"2 bits", [](TSourceImage& i, TPixelSource&) { i.Header.biBitCount = 2; },
         TDepthConversionResult::UnsupportedDepth},
        {"run-length coded", [](TSourceImage& i, TPixelSource&) { i.Header.biCompression = 1; },
         TDepthConversionResult::UnsupportedDepth},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSourceImage image(4, 8, {{0, 1, 2, 3}, {3, 2, 1, 0}});
        image.Table = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}};
        TPixelSource source = image.View();
        c.Spoil(image, source);
        // Whatever the target held before is gone, success or not.
        TDIBImage target;
        BITMAPINFOHEADER old = image.Header;
        old.biHeight = 1;
        old.biBitCount = 24;
        old.biCompression = 0;
        old.biWidth = 1;
        ASSERT_TRUE(target.Allocate(old));
        EXPECT_EQ(ConvertTo24Bit(source, target), c.Result);
        EXPECT_TRUE(target.IsEmpty());
    }
}

} // namespace
