// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Measurements.h"
#include "engine/TestImages.h"

#include <gtest/gtest.h>

#include <vector>

using testimages::SetPixel;

namespace {

std::unique_ptr<TDIBImage> FromRows(const std::vector<std::vector<TColorTriple>>& rows) {
    // The first row sets the width, so every row must have at least that many pixels.
    auto image = testimages::Blank(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            SetPixel(*image, int32_t(x), int32_t(y), rows[y][x]);
    return image;
}

} // namespace

TEST(ChannelOrderClass, FirstFittingOrderWins) {
    struct {
        uint8_t r, g, b, expected;
    } cases[] = {{10, 10, 10, 1}, {5, 10, 10, 4}, {10, 5, 10, 2}, {9, 5, 1, 1}, {9, 1, 5, 2},
                 {5, 9, 1, 3}, {1, 9, 5, 4}, {5, 1, 9, 5}, {1, 5, 9, 6}, {10, 10, 5, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ChannelOrderClass(c.r, c.g, c.b), c.expected) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST(Histograms, DominantClassAndClearing) {
    // Two pixels of class 2 (R >= B >= G), two of class 5 (B >= R >= G): the
    // tie goes to the lower class number.
    auto image = FromRows({{ColorTriple(200, 10, 100), ColorTriple(100, 20, 200)},
                           {ColorTriple(180, 30, 60), ColorTriple(50, 0, 90)}});
    TColorTriple average;
    AverageAreaColor(*image, nullptr, average);
    // Only the two class-2 pixels are averaged: (200 + 180) / 2 = 190, (10 + 30) / 2 = 20 and (100
    // + 60) / 2 = 80.
    EXPECT_EQ(average, ColorTriple(190, 20, 80));

    THistogram r{}, g{}, b{};
    r[0] = 5;
    ComputeHistograms(*image, nullptr, false, false, r, g, b);
    EXPECT_EQ(r[0], 5u) << "without Clear the counts add up";
    EXPECT_EQ(r[200] + r[100] + r[180] + r[50], 4u);
    const TRect rightColumn{1, 0, 2, 2};
    // The right column holds (100, 20, 200) and (50, 0, 90). With Clear set, the old count in r[0]
    // is dropped.
    ComputeHistograms(*image, &rightColumn, false, true, r, g, b);
    EXPECT_EQ(r[0], 0u);
    EXPECT_EQ(b[200] + b[90], 2u);

    TDIBImage paletted;
    ASSERT_TRUE(paletted.Allocate(testimages::Header(4, 4, 8)));
    r[7] = 3;
    ComputeHistograms(paletted, nullptr, false, true, r, g, b);
    EXPECT_EQ(r[7], 3u) << "other depths leave the histograms untouched";
}

TEST(FindExtremePixel, SumsDecideAndTheFirstMetWins) {
    auto image = FromRows({{ColorTriple(90, 90, 90), ColorTriple(255, 10, 10), ColorTriple(100, 100, 75)},
                           {ColorTriple(0, 5, 5), ColorTriple(3, 3, 4), ColorTriple(100, 70, 100)}});
    struct {
        uint8_t kind;
        bool exclude;
        TColorTriple expected;
    } cases[] = {
        {1, false, ColorTriple(0, 5, 5)}, // sum 10 ties with (3,3,4), met first
        {1, true, ColorTriple(3, 3, 4)},
        {2, false, ColorTriple(255, 10, 10)}, // sum 275 ties with (100,100,75), met first
        {2, true, ColorTriple(100, 100, 75)},
    };
    for (const auto& c : cases) {
        TColorTriple color;
        FindExtremePixel(*image, nullptr, c.kind, c.exclude, color);
        EXPECT_EQ(color, c.expected) << int(c.kind) << " " << c.exclude;
    }
    auto saturated = FromRows({{ColorTriple(255, 1, 1), ColorTriple(2, 255, 2)}});
    TColorTriple color;
    FindExtremePixel(*saturated, nullptr, 2, true, color);
    // Every pixel has a 255 channel, so none is left, and the result is black.
    EXPECT_EQ(color, ColorTriple(0, 0, 0));
}

TEST(FindExtremeColors, RanksPixelsAndSkipsTheMasked) {
    auto image = FromRows({{ColorTriple(250, 250, 250), ColorTriple(255, 255, 255), ColorTriple(10, 10, 10)},
                           {ColorTriple(200, 200, 200), ColorTriple(0, 0, 0), ColorTriple(20, 20, 20)},
                           {ColorTriple(100, 100, 101), ColorTriple(101, 100, 100), ColorTriple(5, 5, 0)}});
    TMatrix noMask;
    struct {
        uint16_t bright, dark;
        bool skipSaturated, skipZero;
        TColorTriple white, black;
    } cases[] = {
        {1, 1, false, false, ColorTriple(255, 255, 255), ColorTriple(0, 0, 0)},
        {1, 1, true, true, ColorTriple(250, 250, 250), ColorTriple(10, 10, 10)},
        {3, 2, false, false, ColorTriple(200, 200, 200), ColorTriple(5, 5, 0)},
        // Fourth brightest: the two pixels of sum 301 tie, the one met first ranks higher.
        {4, 1, false, false, ColorTriple(100, 100, 101), ColorTriple(0, 0, 0)},
        {5, 1, false, false, ColorTriple(101, 100, 100), ColorTriple(0, 0, 0)},
        {100, 100, false, false, ColorTriple(0, 0, 0), ColorTriple(255, 255, 255)},
    };
    for (const auto& c : cases) {
        TColorTriple white = ColorTriple(1, 2, 3), black = ColorTriple(4, 5, 6);
        FindExtremeColors(*image, nullptr, noMask, c.bright, c.dark, c.skipSaturated, c.skipZero, white, black);
        EXPECT_EQ(white, c.white) << c.bright << "/" << c.dark;
        EXPECT_EQ(black, c.black) << c.bright << "/" << c.dark;
    }

    TMatrix mask;
    ASSERT_TRUE(mask.SetSize(3, 3));
    const TRect bottomRow{0, 2, 3, 3};
    mask.SetRect(&bottomRow, true);
    TColorTriple white, black;
    // Only pixels whose mask bit is set take part, here the bottom row; noMask has no rows and
    // lets every pixel in.
    FindExtremeColors(*image, nullptr, mask, 5, 1, false, false, white, black);
    EXPECT_EQ(white, ColorTriple(5, 5, 0)) << "fewer pixels than the count: the dimmest found";
    EXPECT_EQ(black, ColorTriple(5, 5, 0));

    const TRect nothing{1, 1, 1, 1};
    white = ColorTriple(1, 2, 3);
    FindExtremeColors(*image, &nothing, noMask, 1, 1, false, false, white, black);
    // The empty rectangle visits no pixel, so white keeps its previous value.
    EXPECT_EQ(white, ColorTriple(1, 2, 3)) << "no pixel reached the list: output unchanged";
}
