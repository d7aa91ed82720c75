// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Orientation.h"
#include "tests/engine/TestImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using testimages::Pixel;

// A picture as a grid of pixels, turned by the three plain moves that the
// EXIF orientations are made of.
struct TGrid {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<TColorTriple> Pixels;
    // Pixels holds Width * Height entries row after row, so (x, y) sits at y * Width + x; in a
    // 7-wide grid, (2, 1) is entry 9.
    TColorTriple At(int32_t x, int32_t y) const { return Pixels[std::size_t(y * Width + x)]; }
};

// Reads the image in the same row-after-row order that At indexes.
TGrid GridOf(const TDIBImage& image) {
    TGrid grid{image.Width(), image.Height(), {}};
    for (int32_t y = 0; y < grid.Height; ++y)
        for (int32_t x = 0; x < grid.Width; ++x)
            grid.Pixels.push_back(Pixel(image, x, y));
    return grid;
}

TGrid Made(int32_t width, int32_t height, const std::function<TColorTriple(int32_t, int32_t)>& at) {
    TGrid grid{width, height, {}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            grid.Pixels.push_back(at(x, y));
    return grid;
}

TGrid MirrorLeftRight(const TGrid& g) {
    return Made(g.Width, g.Height, [&](int32_t x, int32_t y) { return g.At(g.Width - 1 - x, y); });
}

// A quarter turn clockwise: the left column becomes the top row.
TGrid TurnClockwise(const TGrid& g) {
    // The result is Height wide and Width high; its (x, y) takes the old (y, Height - 1 - x), so
    // in a 7 by 4 grid the new (0, 0) is the old (0, 3), the foot of the left column.
    return Made(g.Height, g.Width, [&](int32_t x, int32_t y) { return g.At(y, g.Height - 1 - x); });
}

// Takes the grid by value, so the caller's grid is left unturned.
TGrid Turns(TGrid g, int quarterTurns) {
    for (int i = 0; i < quarterTurns; ++i)
        g = TurnClockwise(g);
    return g;
}

TEST(Orientation, EveryValueShowsThePictureAsTheExifStandardTurnsIt) {
    // Mirror first where a value mirrors, then the clockwise quarter turns.
    const struct {
        int Orientation;
        bool Mirror;
        int QuarterTurns;
    } cases[] = {{2, true, 0}, {3, false, 2}, {4, true, 2}, {5, true, 3}, {6, false, 1}, {7, true, 1}, {8, false, 3}};
    const auto stored = testimages::Random(7, 4, 21);
    // Unequal resolutions show whether the axes were swapped, and the white point must be carried
    // over unchanged.
    stored->Info->biXPelsPerMeter = 1000;
    stored->Info->biYPelsPerMeter = 2000;
    stored->WhitePoint = ColorTriple(250, 240, 230);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Orientation);
        std::unique_ptr<TDIBImage> upright;
        ASSERT_TRUE(TurnUpright(*stored, c.Orientation, upright));
        const TGrid start = c.Mirror ? MirrorLeftRight(GridOf(*stored)) : GridOf(*stored);
        const TGrid expected = Turns(start, c.QuarterTurns);
        const TGrid got = GridOf(*upright);
        EXPECT_EQ(got.Width, expected.Width);
        EXPECT_EQ(got.Height, expected.Height);
        EXPECT_TRUE(got.Pixels == expected.Pixels);
        // An odd count of quarter turns swaps width and height, so the X resolution must take the
        // stored Y value of 2000.
        const bool swapped = c.QuarterTurns % 2 == 1;
        EXPECT_EQ(upright->Info->biXPelsPerMeter, swapped ? 2000 : 1000);
        EXPECT_EQ(upright->WhitePoint, stored->WhitePoint);
    }
    std::unique_ptr<TDIBImage> none;
    EXPECT_FALSE(TurnUpright(*stored, 1, none));
    EXPECT_FALSE(TurnUpright(*stored, 9, none));
    EXPECT_EQ(none, nullptr);
}

} // namespace
