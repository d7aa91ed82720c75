// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A filled image: every byte, the colour table and the row padding included,
// comes from a small generator so that misplaced bytes show.
std::unique_ptr<TDIBImage> MakeImage(int32_t width, int32_t height, uint16_t bitCount, uint32_t clrUsed = 0,
                                     bool storeImageSize = false, uint32_t seed = 1) {
    // The X and Y resolutions differ, so the tests can see whether a turn swapped them.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = platform::BI_RGB;
    header.biXPelsPerMeter = 2835;
    header.biYPelsPerMeter = 1181;
    header.biClrUsed = clrUsed;
    header.biClrImportant = 3;
    // With storeImageSize the header carries a non-zero pixel byte count. TReference expects
    // results to carry the count for their new size in that case, and to keep it zero otherwise.
    if (storeImageSize)
        header.biSizeImage = static_cast<uint32_t>(dib::ImageSize(header));
    auto image = std::make_unique<TDIBImage>();
    EXPECT_TRUE(image->Allocate(header));
    // A 32-bit linear congruential step; each byte is taken from the top of the state. The same
    // seed always gives the same bytes.
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return uint8_t(state >> 24);
    };
    // The bytes between the header and the pixels are the colour table. At 24 bits there are none,
    // and this generate writes nothing.
    uint8_t* table = reinterpret_cast<uint8_t*>(image->Info) + sizeof header;
    std::generate(table, table + (image->HeaderSize() - sizeof header), next);
    std::generate(image->Bits, image->Bits + image->ImageSize(), next);
    return image;
}

// Header bytes include the colour table, and pixel bytes include the row padding.
std::vector<uint8_t> HeaderBytes(const TDIBImage& image) {
    const auto* start = reinterpret_cast<const uint8_t*>(image.Info);
    return {start, start + image.HeaderSize()};
}
std::vector<uint8_t> PixelBytes(const TDIBImage& image) {
    return {image.Bits, image.Bits + image.ImageSize()};
}

// Counts whole bytes only, so it is meaningful from 8 bits up; 1 and 4 bits give 0.
int BytesPerPixel(const TDIBImage& image) {
    return image.BitCount() / 8;
}

// The pixel at (x, y), y = 0 being the top row.
uint32_t PixelAt(const TDIBImage& image, int32_t x, int32_t y) {
    // The value starts at zero, so an 8-bit pixel fills only the low byte and compares by that
    // byte alone.
    uint32_t value = 0;
    std::memcpy(&value, image.Row(y) + std::size_t(x) * BytesPerPixel(image), BytesPerPixel(image));
    return value;
}

// --- Slow, obvious reference ---------------------------------------------------

// Header and colour table as the source's with a new size; pixels and row
// padding zero until written.
struct TReference {
    // Header bytes with the colour table, as taken from the source and then edited.
    std::vector<uint8_t> Header;
    std::vector<uint8_t> Bits;
    std::size_t Stride = 0;
    int Bpp = 0;

    TReference(const TDIBImage& source, int32_t width, int32_t height, bool swapResolution)
        : Header(HeaderBytes(source)), Bpp(BytesPerPixel(source)) {
        BITMAPINFOHEADER header;
        std::memcpy(&header, Header.data(), sizeof header);
        header.biWidth = width;
        header.biHeight = height;
        // Quarter turns swap width and height, and the resolutions swap with them.
        if (swapResolution)
            std::swap(header.biXPelsPerMeter, header.biYPelsPerMeter);
        Stride = dib::Stride(header);
        // A stored pixel byte count is recomputed for the new size; a zero count stays zero.
        if (header.biSizeImage != 0)
            header.biSizeImage = static_cast<uint32_t>(Stride * height);
        std::memcpy(Header.data(), &header, sizeof header);
        // Zero fill gives the padding its expected value, and for depths the reference never
        // writes, every pixel as well.
        Bits.assign(Stride * height, 0);
    }

    // Memory row i counted from the bottom, column j.
    void Put(int32_t i, int32_t j, const TDIBImage& source, int32_t sourceRow, int32_t sourceColumn) {
        // Both row indices count from the bottom, as rows lie in memory.
        const uint8_t* from =
            source.Bits + std::size_t(sourceRow) * source.Stride() + std::size_t(sourceColumn) * Bpp;
        std::memcpy(Bits.data() + std::size_t(i) * Stride + std::size_t(j) * Bpp, from, Bpp);
    }
};

// Mode 1 keeps the size; modes 0 and 2 swap it. For a 3 x 2 source, the top-left pixel is memory
// row 1, column 0. Mode 0 puts it in target row 2 of 3, the top, at column 1. Mode 1 puts it in
// row 0, the bottom of 2, at column 2. Mode 2 puts it in row 0, the bottom of 3, at column 0.
TReference ReferenceRotate(const TDIBImage& source, uint8_t mode) {
    const int32_t w = source.Width();
    const int32_t h = source.Height();
    TReference target = mode == 1 ? TReference(source, w, h, false) : TReference(source, h, w, true);
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            if (mode == 0)
                target.Put(w - 1 - j, i, source, i, j);
            else if (mode == 1)
                target.Put(h - 1 - i, w - 1 - j, source, i, j);
            else
                target.Put(j, h - 1 - i, source, i, j);
        }
    return target;
}

// Each target index maps back by dividing by the scale, rounding, and clamping to the last source
// index. Rows use memory order, so the two images are matched from the bottom.
TReference ReferenceResize(const TDIBImage& source, int32_t nw, int32_t nh) {
    const int32_t w = source.Width();
    const int32_t h = source.Height();
    TReference target(source, nw, nh, false);
    const float sx = static_cast<long double>(nw) / w;
    const float sy = static_cast<long double>(nh) / h;
    for (int32_t i = 0; i < nh; ++i)
        for (int32_t j = 0; j < nw; ++j) {
            const int64_t column = std::min<int64_t>(Round(static_cast<long double>(j) / sx), w - 1);
            const int64_t row = std::min<int64_t>(Round(static_cast<long double>(i) / sy), h - 1);
            target.Put(i, j, source, int32_t(row), int32_t(column));
        }
    return target;
}

// The rectangle counts rows from the top. Source row y becomes memory row h - 1 - y, and its
// target row is nh - 1 - (y - Top).
TReference ReferenceCrop(const TDIBImage& source, TRect r) {
    const int32_t nw = r.Right - r.Left;
    const int32_t nh = r.Bottom - r.Top;
    TReference target(source, nw, nh, false);
    const int32_t h = source.Height();
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            target.Put(nh - 1 - (y - r.Top), x - r.Left, source, h - 1 - y, x);
    return target;
}

// The assertion ends only this helper, and only when there is no result at all.
void ExpectSame(const std::unique_ptr<TDIBImage>& actual, const TReference& expected) {
    ASSERT_TRUE(actual);
    EXPECT_EQ(HeaderBytes(*actual), expected.Header);
    EXPECT_EQ(PixelBytes(*actual), expected.Bits);
}

// One source image: its size, its depth, a colour count for 8 bits (0 meaning a full table), and
// whether the header stores its pixel byte count.
struct TSourceCase {
    int32_t Width;
    int32_t Height;
    uint16_t BitCount;
    uint32_t ClrUsed;
    bool StoreImageSize;
};

// Odd sizes with row padding; 70 x 300 spans more than one band of rows and
// several tiles of columns in the quarter turns.
const TSourceCase SourceCases[] = {
    {1, 1, 24, 0, false},    {3, 2, 24, 0, true},     {37, 23, 24, 0, false}, {129, 67, 24, 0, true},
    {70, 300, 24, 0, false}, {1, 1, 8, 0, false},     {3, 2, 8, 16, true},    {37, 23, 8, 0, false},
    {129, 67, 8, 0, true},   {70, 300, 8, 16, false},
};

std::string Describe(const TSourceCase& c) {
    return std::to_string(c.Width) + "x" + std::to_string(c.Height) + " at " + std::to_string(c.BitCount) +
           " bits";
}

TEST(Geometry, KernelsMatchTheSlowReferenceAndLeaveTheSourceAlone) {
    for (const TSourceCase& c : SourceCases) {
        SCOPED_TRACE(Describe(c));
        const auto source = MakeImage(c.Width, c.Height, c.BitCount, c.ClrUsed, c.StoreImageSize);
        const std::vector<uint8_t> header = HeaderBytes(*source);
        const std::vector<uint8_t> pixels = PixelBytes(*source);
        const int32_t w = c.Width;
        const int32_t h = c.Height;
        // The same result pointer is reused for every call, so each kernel must replace whatever
        // the previous call left there.
        std::unique_ptr<TDIBImage> result;

        for (uint8_t mode = 0; mode <= 2; ++mode) {
            SCOPED_TRACE("rotate mode " + std::to_string(mode));
            ASSERT_EQ(RotateImage(*source, result, mode, nullptr), GeometryDone);
            ExpectSame(result, ReferenceRotate(*source, mode));
        }

        // The sizes cover a single pixel, halves, an enlargement that repeats source pixels, a
        // wider but shorter image, and a pure widening. max(1, ...) keeps the sizes positive for
        // the 1 x 1 source.
        const std::pair<int32_t, int32_t> sizes[] = {{1, 1},
                                                     {std::max(1, w / 2), std::max(1, h / 2)},
                                                     {2 * w + 1, 2 * h},
                                                     {w + 5, std::max(1, h - 1)},
                                                     {3 * w, h}};
        for (const auto& [nw, nh] : sizes) {
            SCOPED_TRACE("resize to " + std::to_string(nw) + "x" + std::to_string(nh));
            ASSERT_EQ(ResizeImage(*source, nw, nh, nullptr, result), GeometryDone);
            ExpectSame(result, ReferenceResize(*source, nw, nh));
        }

        // The whole image, a block from the middle, and the last column alone.
        const TRect rects[] = {{0, 0, w, h},
                               {w / 3, h / 3, w / 3 + std::max(1, w / 2), h / 3 + std::max(1, h / 2)},
                               {w - 1, 0, w, h}};
        for (const TRect& r : rects) {
            SCOPED_TRACE("crop " + std::to_string(r.Left) + "," + std::to_string(r.Top));
            ASSERT_EQ(CropImage(*source, r, result, nullptr), GeometryDone);
            ExpectSame(result, ReferenceCrop(*source, r));
        }

        // However many results were made, the source's header and pixels must be as they were.
        EXPECT_EQ(HeaderBytes(*source), header);
        EXPECT_EQ(PixelBytes(*source), pixels);
    }
}

TEST(Geometry, QuarterTurnsMoveTheTopLeftPixelAndSwapSizeAndResolution) {
    struct {
        uint8_t Mode;
        int32_t X, Y; // where the source's top-left pixel lands
        int32_t Width, Height;
    } const cases[] = {
        {RotateClockwise, 1, 0, 2, 3},
        {RotateHalfTurn, 2, 1, 3, 2},
        {RotateCounterClockwise, 0, 2, 2, 3},
    };
    const auto source = MakeImage(3, 2, 24);
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.Mode));
        std::unique_ptr<TDIBImage> result;
        ASSERT_EQ(RotateImage(*source, result, c.Mode, nullptr), GeometryDone);
        EXPECT_EQ(result->Width(), c.Width);
        EXPECT_EQ(result->Height(), c.Height);
        // Every pixel of a 3 x 2 source has its own generated bytes, so finding the top-left one
        // at the listed place shows the direction of the turn.
        EXPECT_EQ(PixelAt(*result, c.X, c.Y), PixelAt(*source, 0, 0));
        const bool swapped = c.Mode != RotateHalfTurn;
        // MakeImage stores 2835 across and 1181 down, so a quarter turn must exchange them and a
        // half turn must keep them.
        EXPECT_EQ(result->Info->biXPelsPerMeter, swapped ? 1181 : 2835);
        EXPECT_EQ(result->Info->biYPelsPerMeter, swapped ? 2835 : 1181);
    }
}

TEST(Geometry, OpposedTurnsRestoreTheImage) {
    const uint8_t pairs[][2] = {{RotateHalfTurn, RotateHalfTurn},
                                {RotateClockwise, RotateCounterClockwise},
                                {RotateCounterClockwise, RotateClockwise}};
    // The headers store their pixel byte count, so a byte-for-byte match also shows that the count
    // and the resolutions return to their first values.
    for (uint16_t bitCount : {8, 24}) {
        const auto source = MakeImage(37, 23, bitCount, 0, true);
        for (const auto& pair : pairs) {
            SCOPED_TRACE(std::to_string(bitCount) + " bits, modes " + std::to_string(pair[0]) + " then " +
                         std::to_string(pair[1]));
            std::unique_ptr<TDIBImage> once, twice;
            ASSERT_EQ(RotateImage(*source, once, pair[0], nullptr), GeometryDone);
            ASSERT_EQ(RotateImage(*once, twice, pair[1], nullptr), GeometryDone);
            EXPECT_EQ(HeaderBytes(*twice), HeaderBytes(*source));
            // The source's padding bytes are noise; the turned image's are zero.
            for (int32_t y = 0; y < 23; ++y)
                ASSERT_EQ(0, std::memcmp(twice->Row(y), source->Row(y), 37 * bitCount / 8)) << "row " << y;
        }
    }
}

TEST(Geometry, ResizePicksTheNearestPixelCountingRowsFromTheBottom) {
    struct {
        int32_t W, H, NewW, NewH;
        std::vector<int32_t> Columns; // source x read by each target x
        std::vector<int32_t> Rows;    // source y read by each target y, from the top
    } const cases[] = {
        // Ties go to the even neighbour: 0.5 -> 0, 1.5 -> 2, limited to 1.
        {2, 2, 4, 4, {0, 0, 1, 1}, {0, 0, 1, 1}},
        // The scale 2/3 is stored as a float just above 2/3, so 1 / scale lies
        // just below the tie 1.5 and gives 1. The bottom rows correspond, so
        // the top target row reads the middle source row.
        {3, 3, 2, 2, {0, 1}, {1, 2}},
        {6, 1, 4, 1, {0, 1, 3, 4}, {0}},
    };
    // The third case follows the same float effect: 1 / (4/6) and 3 / (4/6) land just below 1.5
    // and 4.5 and give 1 and 4, while 2 / (4/6) lands just below 3 and gives 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " to " + std::to_string(c.NewW) + "x" +
                     std::to_string(c.NewH));
        const auto source = MakeImage(c.W, c.H, 24);
        std::unique_ptr<TDIBImage> result;
        ASSERT_EQ(ResizeImage(*source, c.NewW, c.NewH, nullptr, result), GeometryDone);
        for (int32_t y = 0; y < c.NewH; ++y)
            for (int32_t x = 0; x < c.NewW; ++x)
                EXPECT_EQ(PixelAt(*result, x, y), PixelAt(*source, c.Columns[x], c.Rows[y])) << x << "," << y;
    }
}

TEST(Geometry, SameSizeResizeAndFullCropCopyThePixels) {
    for (uint16_t bitCount : {8, 24}) {
        SCOPED_TRACE(std::to_string(bitCount) + " bits");
        const auto source = MakeImage(129, 67, bitCount, 0, true);
        std::unique_ptr<TDIBImage> resized, cropped;
        // A same-size resize and a full crop take every pixel to its own place, so the header,
        // stored byte count included, and the pixel bytes of each row must equal the source's.
        ASSERT_EQ(ResizeImage(*source, 129, 67, nullptr, resized), GeometryDone);
        ASSERT_EQ(CropImage(*source, TRect{0, 0, 129, 67}, cropped, nullptr), GeometryDone);
        for (const auto* result : {resized.get(), cropped.get()}) {
            EXPECT_EQ(HeaderBytes(*result), HeaderBytes(*source));
            for (int32_t y = 0; y < 67; ++y)
                ASSERT_EQ(0, std::memcmp(result->Row(y), source->Row(y), 129 * bitCount / 8)) << "row " << y;
        }
    }
}

using TKernelCall =
    std::function<int32_t(const TDIBImage&, std::unique_ptr<TDIBImage>&, const TProgressCallback&)>;

// One kernel call and how often a full run reports progress. Each turn reports 300 times, the
// source's row count, while the resize reports once per target row (40) and the crop once per
// rectangle row (30 - 10 = 20).
struct TProgressCase {
    const char* Name;
    TKernelCall Call;
    int32_t Rows; // progress calls of a full run
};

// 70 x 300 source: the quarter turns work in bands, yet must report and stop
// row by row.
const TProgressCase ProgressCases[] = {
    {"rotate 0", [](auto& s, auto& n, auto& p) { return RotateImage(s, n, 0, p); }, 300},
    {"rotate 1", [](auto& s, auto& n, auto& p) { return RotateImage(s, n, 1, p); }, 300},
    {"rotate 2", [](auto& s, auto& n, auto& p) { return RotateImage(s, n, 2, p); }, 300},
    {"resize", [](auto& s, auto& n, auto& p) { return ResizeImage(s, 35, 40, p, n); }, 40},
    {"crop",
     [](auto& s, auto& n, auto& p) {
         return CropImage(s, TRect{5, 10, 60, 30}, n, p);
     },
     20},
};

// Call k must report exactly k / Rows as a float, so none is skipped or repeated and the last
// reports 1.
TEST(Geometry, ProgressReportsEveryRowInOrder) {
    const auto source = MakeImage(70, 300, 24);
    for (const TProgressCase& c : ProgressCases) {
        SCOPED_TRACE(c.Name);
        std::vector<float> fractions;
        std::unique_ptr<TDIBImage> result;
        ASSERT_EQ(c.Call(*source, result,
                         [&](float f) {
                             fractions.push_back(f);
                             return true;
                         }),
                  GeometryDone);
        ASSERT_EQ(fractions.size(), std::size_t(c.Rows));
        // Both sides are computed as float(k) / float(Rows), so exact equality is expected.
        for (int32_t k = 1; k <= c.Rows; ++k)
            ASSERT_EQ(fractions[k - 1], float(k) / float(c.Rows)) << "call " << k;
    }
}

// The callback answers false on call stopAt, already on the first call when stopAt is 1. The
// kernel must make no further call and must leave no result.
TEST(Geometry, StopRequestReturnsStoppedAndNoImage) {
    const auto source = MakeImage(70, 300, 24);
    const std::vector<uint8_t> pixels = PixelBytes(*source);
    for (const TProgressCase& c : ProgressCases)
        for (int stopAt : {1, 5}) {
            SCOPED_TRACE(std::string(c.Name) + ", stop at call " + std::to_string(stopAt));
            int calls = 0;
            // A previous result must not survive a stopped run.
            auto result = MakeImage(2, 2, 24);
            EXPECT_EQ(c.Call(*source, result, [&](float) { return ++calls < stopAt; }), GeometryStopped);
            EXPECT_EQ(calls, stopAt);
            EXPECT_FALSE(result);
        }
    EXPECT_EQ(PixelBytes(*source), pixels);
}

// Every unusable request, whatever the cause, returns GeometryNoMemory and clears the result. 1 <<
// 30 by 1 << 30 pixels is far past what the 32-bit size fields can hold, mode 3 is outside 0..2,
// {20, 0, 30, 8} lies right of a 10-wide image, and {4, 4, 4, 8} has no width.
TEST(Geometry, UnusableRequestsMakeNoImage) {
    const auto source = MakeImage(10, 8, 24);
    const auto empty = MakeImage(0, 5, 24);
    TDIBImage blank;
    struct {
        const char* Name;
        std::function<int32_t(std::unique_ptr<TDIBImage>&)> Call;
    } const cases[] = {
        {"resize to zero width", [&](auto& n) { return ResizeImage(*source, 0, 5, nullptr, n); }},
        {"resize to negative height", [&](auto& n) { return ResizeImage(*source, 5, -1, nullptr, n); }},
        {"resize of an empty image", [&](auto& n) { return ResizeImage(*empty, 5, 5, nullptr, n); }},
        {"resize beyond the size fields",
         [&](auto& n) { return ResizeImage(*source, 1 << 30, 1 << 30, nullptr, n); }},
        {"rotate without pixels", [&](auto& n) { return RotateImage(blank, n, 0, nullptr); }},
        {"unknown rotation mode", [&](auto& n) { return RotateImage(*source, n, 3, nullptr); }},
        {"crop outside the image",
         [&](auto& n) {
             return CropImage(*source, TRect{20, 0, 30, 8}, n, nullptr);
         }},
        {"crop of an empty rectangle",
         [&](auto& n) {
             return CropImage(*source, TRect{4, 4, 4, 8}, n, nullptr);
         }},
    };
    // Each case starts from a non-empty result, so clearing it can be seen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto result = MakeImage(2, 2, 24);
        EXPECT_EQ(c.Call(result), GeometryNoMemory);
        EXPECT_FALSE(result);
    }
}

TEST(Geometry, CropRectangleIsNormalisedAndClippedToTheImage) {
    const auto source = MakeImage(10, 8, 24);
    struct {
        TRect Asked;
        TRect Used;
    } const cases[] = {
        {{-3, -2, 4, 5}, {0, 0, 4, 5}},
        {{6, 5, 14, 20}, {6, 5, 10, 8}},
        {{7, 6, 2, 1}, {2, 1, 7, 6}},
    };
    // Corners given in either order are sorted, then clipped to the 10 x 8 image. {-3, -2, 4, 5}
    // loses its negative part, {6, 5, 14, 20} is cut at 10 and 8, and {7, 6, 2, 1} has its corners
    // exchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Asked.Left) + "," + std::to_string(c.Asked.Top));
        std::unique_ptr<TDIBImage> result;
        ASSERT_EQ(CropImage(*source, c.Asked, result, nullptr), GeometryDone);
        ExpectSame(result, ReferenceCrop(*source, c.Used));
    }
}

// At depths other than 8 and 24, the results get headers for the new sizes, but every pixel byte,
// padding included, is zero. A clockwise turn of 13 x 7 gives 7 x 13 with swapped resolutions, and
// the crop {1, 2, 4, 6} gives 3 x 4.
TEST(Geometry, OtherDepthsGetZeroPixelsOfTheNewSize) {
    for (uint16_t bitCount : {1, 4, 16, 32}) {
        SCOPED_TRACE(std::to_string(bitCount) + " bits");
        const auto source = MakeImage(13, 7, bitCount);
        std::unique_ptr<TDIBImage> turned, resized, cropped;
        ASSERT_EQ(RotateImage(*source, turned, RotateClockwise, nullptr), GeometryDone);
        ASSERT_EQ(ResizeImage(*source, 5, 9, nullptr, resized), GeometryDone);
        ASSERT_EQ(CropImage(*source, TRect{1, 2, 4, 6}, cropped, nullptr), GeometryDone);
        const std::pair<const TDIBImage*, TReference> expected[] = {
            {turned.get(), TReference(*source, 7, 13, true)},
            {resized.get(), TReference(*source, 5, 9, false)},
            {cropped.get(), TReference(*source, 3, 4, false)},
        };
        for (const auto& [result, reference] : expected) {
            EXPECT_EQ(HeaderBytes(*result), reference.Header);
            EXPECT_EQ(PixelBytes(*result), reference.Bits);
        }
    }
}

// The result pointer is the source pointer itself, so the kernel must finish reading the source
// before replacing it. The expected image is made beforehand for that reason.
TEST(Geometry, ResultMayReplaceTheImageItWasMadeFrom) {
    auto image = MakeImage(37, 23, 24);
    const TReference expected = ReferenceRotate(*image, RotateClockwise);
    ASSERT_EQ(RotateImage(*image, image, RotateClockwise, nullptr), GeometryDone);
    ExpectSame(image, expected);
}

} // namespace
