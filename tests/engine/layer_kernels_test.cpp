// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/LayerKernels.h"
#include "engine/TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

using testimages::Pixel;
using testimages::SetPixel;

namespace {

// Every 24-bit colour once: pixel index (R << 16) | (G << 8) | B, 4096 per row.
std::unique_ptr<TDIBImage> AllColours() {
    // The loop walks all 4096 × 4096 = 2^24 pixels, so each 24-bit value appears exactly once; x =
    // 1, y = 2 gives index 8193 = 0x002001, so p[0] = 0x01, p[1] = 0x20 and p[2] = 0x00.
    auto image = testimages::Blank(4096, 4096);
    for (int32_t y = 0; y < 4096; ++y) {
        uint8_t* p = image->Row(y);
        for (int32_t x = 0; x < 4096; ++x, p += 3) {
            const uint32_t index = uint32_t(y) * 4096 + uint32_t(x);
            p[0] = uint8_t(index);
            p[1] = uint8_t(index >> 8);
            p[2] = uint8_t(index >> 16);
        }
    }
    return image;
}

std::unique_ptr<TDIBImage> Copy(const TDIBImage& image) {
    auto copy = std::make_unique<TDIBImage>();
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros can only be used in
    // functions returning void.
    EXPECT_TRUE(copy->CreateLike(image));
    std::memcpy(copy->Bits, image.Bits, image.ImageSize());
    return copy;
}

// Mask bytes are empty, full or mixed in equal shares, so that every path of
// the kernels' byte-wise mask walk is taken.
void FillRandomMask(TMatrix& mask, unsigned seed) {
    // The same seed always gives the same mask, so a failing case can be repeated.
    std::mt19937 generator(seed);
    for (int32_t y = 0; y < mask.Height; ++y)
        for (uint32_t i = 0; i < mask.RowSize(); ++i) {
            // The mixed kind draws a second number and keeps its low byte, so it can still come
            // out as 0x00 or 0xFF now and then.
            const unsigned kind = generator() % 3;
            mask.Rows[y][i] = kind == 0 ? 0x00 : kind == 1 ? 0xFF : uint8_t(generator());
        }
}

void CopyMask(const TMatrix& from, TMatrix& to) {
    // Rows are copied one at a time, so the copy does not depend on how the rows lie in memory.
    ASSERT_TRUE(to.SetSize(from.Width, from.Height));
    for (int32_t y = 0; y < from.Height; ++y)
        std::memcpy(to.Rows[y], from.Rows[y], from.RowSize());
}

// Compares whole row bytes, padding included, so a kernel that touches bits beyond Width fails
// here even when every visible bit matches.
bool SameMask(const TMatrix& a, const TMatrix& b) {
    if (a.Width != b.Width || a.Height != b.Height)
        return false;
    for (int32_t y = 0; y < a.Height; ++y)
        if (std::memcmp(a.Rows[y], b.Rows[y], a.RowSize()) != 0)
            return false;
    return true;
}

// Counts only bits below Width, unlike SameMask, so padding bits never change the count.
uint64_t CountBits(const TMatrix& mask) {
    uint64_t count = 0;
    for (int32_t y = 0; y < mask.Height; ++y)
        for (uint32_t x = 0; x < mask.Width; ++x)
            count += mask.Bit(x, y);
    return count;
}

// The selection as plainly as it can be said: every visited pixel still set is
// tested against the boxes in list order.
void ReferenceSelect(const TDIBImage& image, const std::vector<TLayerRange>& ranges, TMatrix& mask,
                     const TRect* rect) {
    const TRatioTable& ratio = RatioTable();
    // VisitedRect turns rect, which may be nullptr or have reversed corners, into the bounds
    // actually walked.
    const TRect r = VisitedRect(rect, image.Width(), image.Height());
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x) {
            // Selection only ever clears bits; a pixel whose bit is already clear is never tested
            // and never set.
            if (!mask.Bit(uint32_t(x), y))
                continue;
            const TColorTriple p = Pixel(image, x, y);
            // a and b are the red and blue ratios to green in percent, and m is the brightness as
            // the largest channel. For (100, 50, 20) they are 200, 40 and 100, which lies in the
            // box {200, 200, 40, 40, 100, 100}.
            const int a = ratio[p.R][p.G], b = ratio[p.B][p.G], m = std::max({p.R, p.G, p.B});
            bool inside = false;
            for (const TLayerRange& box : ranges)
                if (box.RedMin <= a && a <= box.RedMax && box.BlueMin <= b && b <= box.BlueMax &&
                    box.BrightMin <= m && m <= box.BrightMax) {
                    inside = true;
                    // The result is the union of the boxes, so stopping at the first match cannot
                    // change which bits stay set.
                    break;
                }
            if (!inside)
                mask.SetBit(uint32_t(x), y, false);
        }
}

// Boxes around small areas of the image, as the layer tools make them, so that
// a fair share of the pixels is selected, plus one wide box.
std::vector<TLayerRange> SampledBoxes(const TDIBImage& image, int count, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<TLayerRange> boxes;
    for (int i = 0; i < count; ++i) {
        // The modulo by Width − 3 keeps x at or below Width − 4, so an area of at most 3 pixels
        // stays inside the image.
        const int32_t x = int32_t(generator() % uint32_t(image.Width() - 3));
        const int32_t y = int32_t(generator() % uint32_t(image.Height() - 3));
        const int32_t size = 1 + int32_t(generator() % 3);
        const TRect area{x, y, x + size, y + size};
        TLayerStats stats;
        MeasureLayerRanges(image, &area, stats);
        // The percentage falls in −20..60. A negative value narrows the box and can reverse its
        // bounds, so some sampled boxes select nothing.
        boxes.push_back(LayerRangeFromStats(stats, int(generator() % 81) - 20));
    }
    if (count > 0)
        boxes.push_back(TLayerRange{50, 400, 0, 120, 30, 600});
    return boxes;
}

} // namespace

TEST(RatioTable, PercentRatiosRoundedToEven) {
    struct {
        int x, y, expected;
    } cases[] = {{255, 1, 25500}, {0, 0, 0},  {10, 0, 1000},  {1, 2, 50},
                 {1, 8, 12},      {3, 8, 38}, {255, 255, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(RatioTable()[c.x][c.y], c.expected) << c.x << "/" << c.y;
}

TEST(MeasureLayerRanges, ExtremesOfTheArea) {
    auto image = testimages::Blank(3, 2);
    SetPixel(*image, 0, 0, ColorTriple(100, 50, 20));
    SetPixel(*image, 1, 0, ColorTriple(0, 0, 0));
    SetPixel(*image, 2, 0, ColorTriple(7, 0, 3));
    SetPixel(*image, 0, 1, ColorTriple(30, 60, 90));
    SetPixel(*image, 1, 1, ColorTriple(200, 100, 10));
    SetPixel(*image, 2, 1, ColorTriple(60, 60, 60));
    struct {
        TRect area;
        float minRed, maxRed, minBlue, maxBlue;
        uint8_t minBright, maxBright;
    } cases[] = {
        {{0, 0, 1, 1}, 2.0f, 2.0f, 0.4f, 0.4f, 100, 100},
        // A zero green counts as 1 in the ratios, never in the brightness.
        {{1, 0, 2, 1}, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0},
        {{2, 0, 3, 1}, 7.0f, 7.0f, 3.0f, 3.0f, 7, 7},
        // Reversed corners are normalised.
        {{3, 2, 0, 1}, 0.5f, 2.0f, 0.1f, 1.5f, 60, 200},
    };
    for (const auto& c : cases) {
        TLayerStats stats;
        MeasureLayerRanges(*image, &c.area, stats);
        EXPECT_EQ(stats.MinRed, c.minRed);
        EXPECT_EQ(stats.MaxRed, c.maxRed);
        EXPECT_EQ(stats.MinBlue, c.minBlue);
        EXPECT_EQ(stats.MaxBlue, c.maxBlue);
        EXPECT_EQ(stats.MinBright, c.minBright);
        EXPECT_EQ(stats.MaxBright, c.maxBright);
    }
}

TEST(LayerRangeFromStats, WidensNarrowsAndClamps) {
    const TLayerStats sample{2.0f, 2.0f, 0.4f, 0.4f, 100, 100};
    const TLayerStats wide{0.5f, 255.0f, 0.5f, 255.0f, 10, 255};
    struct {
        TLayerStats stats;
        int percent;
        TLayerRange expected;
    } cases[] = {
        {sample, 5, {190, 210, 38, 42, 95, 105}},
        {sample, 0, {200, 200, 40, 40, 100, 100}},
        {sample, -5, {210, 190, 42, 38, 105, 95}},
        {wide, 100, {0, 51000, 0, 51000, 0, 510}},
        // Far outside the settings' range the bounds saturate instead of wrapping.
        {wide, 1000, {0, 65535, 0, 65535, 0, 2805}},
        {wide, -1000, {550, 0, 550, 0, 110, 0}},
        // Stats of an area without pixels make a box that selects nothing.
        {TLayerStats{}, 100, {1, 0, 1, 0, 1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayerRangeFromStats(c.stats, c.percent), c.expected) << c.percent;
}

TEST(SelectLayer, SampledPixelAgainstItsOwnBox) {
    // A pixel always lies in the box measured from it unless a negative
    // percentage narrows the box past it; colours without green and pure black
    // included, so that measurement and selection agree on their brightness.
    for (const TColorTriple colour : {ColorTriple(100, 50, 20), ColorTriple(0, 0, 0), ColorTriple(7, 0, 3),
                                      ColorTriple(0, 0, 1), ColorTriple(255, 255, 255)}) {
        auto image = testimages::Blank(1, 1);
        SetPixel(*image, 0, 0, colour);
        TLayerStats stats;
        // A nullptr area measures the whole one-pixel image.
        MeasureLayerRanges(*image, nullptr, stats);
        for (const int percent : {1, 5, 0, -5}) {
            TMatrix mask;
            ASSERT_TRUE(mask.SetSize(1, 1));
            mask.SetRect(nullptr, true);
            EXPECT_TRUE(SelectLayer(*image, {LayerRangeFromStats(stats, percent)}, mask, nullptr, nullptr));
            // Narrowing moves every bound that is not zero past the sample.
            const bool narrowedPast = percent < 0 && colour != ColorTriple(0, 0, 0);
            EXPECT_EQ(mask.Bit(0, 0), !narrowedPast)
                << int(colour.R) << "," << int(colour.G) << "," << int(colour.B) << " at " << percent;
        }
    }
}

TEST(SelectLayer, MatchesReferenceForAnyBoxCount) {
    auto image = testimages::Random(203, 67, 11);
    const TRect reversed{150, 60, 13, 5};
    struct {
        int boxes;
        int duplicates;
        const TRect* rect;
    } cases[] = {{0, 0, &reversed},  {3, 2, nullptr},   {12, 5, &reversed},   {25, 0, nullptr},
                 {63, 9, &reversed}, {70, 40, nullptr}, {300, 100, &reversed}};
    for (const auto& c : cases) {
        std::vector<TLayerRange> boxes = SampledBoxes(*image, c.boxes, unsigned(c.boxes));
        for (int i = 0; i < c.duplicates; ++i)
            boxes.push_back(boxes[std::size_t(i) % boxes.size()]);
        TMatrix mask, expected;
        ASSERT_TRUE(mask.SetSize(203, 67));
        FillRandomMask(mask, unsigned(c.boxes) + 1);
        const uint64_t setBefore = CountBits(mask);
        CopyMask(mask, expected);
        ReferenceSelect(*image, boxes, expected, c.rect);
        EXPECT_TRUE(SelectLayer(*image, boxes, mask, c.rect, nullptr));
        EXPECT_TRUE(SameMask(mask, expected)) << c.boxes << " boxes";
        // A case that keeps everything or nothing would prove little.
        EXPECT_TRUE(c.boxes == 0 || CountBits(expected) > 0) << c.boxes << " boxes";
        // Some bit must always be cleared, which proves the rectangle or the boxes actually
        // removed something.
        EXPECT_LT(CountBits(expected), setBefore);
    }
}

TEST(SelectLayer, EveryColourAgainstReference) {
    // The full colour cube reaches every ratio and brightness boundary. The same
    // union is given once as a few boxes and once padded with boxes inside
    // them, which is over the count that small per-box bit tables can hold.
    auto image = AllColours();
    // Among them: any pixel whose largest channel is 255, a box where both ratios round to exactly
    // 100, and boxes reaching the 65535 and 25500 limits.
    const std::vector<TLayerRange> few = {{0, 25500, 0, 25500, 255, 255},   {90, 110, 40, 60, 20, 230},
                                          {300, 2000, 0, 80, 100, 65535},   {0, 30, 150, 900, 0, 40},
                                          {1000, 25500, 1000, 25500, 0, 9}, {100, 100, 100, 100, 0, 255}};
    std::vector<TLayerRange> padded = few;
    std::mt19937 generator(5);
    // Draws newLow in [low, high] and then newHigh in [newLow, high], so every padding box lies
    // inside its outer box. This needs low ≤ high, which holds for every box in few.
    const auto inside = [&](uint16_t low, uint16_t high, uint16_t& newLow, uint16_t& newHigh) {
        newLow = uint16_t(low + generator() % (high - low + 1u));
        newHigh = uint16_t(newLow + generator() % (high - newLow + 1u));
    };
    // 120 inner boxes make 126 in all, while the union stays that of few.
    for (int i = 0; i < 120; ++i) {
        const TLayerRange& outer = few[std::size_t(i) % few.size()];
        TLayerRange box;
        inside(outer.RedMin, outer.RedMax, box.RedMin, box.RedMax);
        inside(outer.BlueMin, outer.BlueMax, box.BlueMin, box.BlueMax);
        inside(outer.BrightMin, outer.BrightMax, box.BrightMin, box.BrightMax);
        padded.push_back(box);
    }
    TMatrix expected;
    ASSERT_TRUE(expected.SetSize(4096, 4096));
    expected.SetRect(nullptr, true);
    // The expected mask is built once from few, because padded has the same union.
    ReferenceSelect(*image, few, expected, nullptr);
    // std::cref lets the braced list refer to both vectors instead of copying them.
    for (const std::vector<TLayerRange>& boxes : {std::cref(few), std::cref(padded)}) {
        TMatrix mask;
        ASSERT_TRUE(mask.SetSize(4096, 4096));
        mask.SetRect(nullptr, true);
        EXPECT_TRUE(SelectLayer(*image, boxes, mask, nullptr, nullptr));
        EXPECT_TRUE(SameMask(mask, expected)) << boxes.size() << " boxes";
    }
}

namespace {

using TPixelRule = std::function<TColorTriple(TColorTriple pixel, bool selected)>;
using TKernel = std::function<bool(const TDIBImage& source, TDIBImage& target, const TMatrix& mask,
                                   const TProgressCallback& progress)>;

// Expected output: the rule applied pixel by pixel (every pixel selected when
// the mask has no rows, none beyond a smaller mask).
std::unique_ptr<TDIBImage> Reference(const TDIBImage& source, const TMatrix& mask, const TPixelRule& rule) {
    auto result = Copy(source);
    for (int32_t y = 0; y < source.Height(); ++y)
        for (int32_t x = 0; x < source.Width(); ++x) {
            // Pixels beyond a smaller mask count as not selected; with the 30 × 7 mask, x = 40 is
            // unselected.
            const bool covered = uint32_t(x) < mask.Width && y < mask.Height;
            // A mask with no rows selects every pixel.
            const bool selected = !mask.HasRows() || (covered && mask.Bit(uint32_t(x), y));
            SetPixel(*result, x, y, rule(Pixel(source, x, y), selected));
        }
    return result;
}

TColorTriple Gray(uint8_t v) {
    return ColorTriple(v, v, v);
}

uint8_t PlainLuminance(TColorTriple p) {
    // The weights sum to 1, so white stays 255; (0, 0, 255) gives 0.11 × 255 = 28.05, which
    // becomes 28.
    return ClampToByte(Round(0.3L * p.R + 0.59L * p.G + 0.11L * p.B));
}

struct TKernelCase {
    const char* name;
    TKernel kernel;
    TPixelRule rule;
};

std::vector<TKernelCase> KernelCases() {
    const TColorTriple orange = ColorTriple(200, 120, 35);
    // Binds mode and colour so that every ProcessLayerColor case fits the shared TKernel
    // signature.
    const auto layer = [](uint8_t mode, TColorTriple color) {
        return [=](const TDIBImage& s, TDIBImage& t, const TMatrix& m, const TProgressCallback& progress) {
            return ProcessLayerColor(s, t, m, mode, color, progress);
        };
    };
    // Scales the colour by the pixel's largest channel over the colour's largest channel, with the
    // factor held as a float and each channel truncated. Orange (max 200) on a pixel of max 100
    // gives f = 0.5 and (100, 60, 17). A black colour divides by 1 instead of 0 and stays black.
    const auto shade = [](TColorTriple color) {
        return [=](TColorTriple p, bool selected) {
            if (!selected)
                return p;
            const uint8_t c = std::max({color.R, color.G, color.B});
            const float f =
                static_cast<float>(std::max({p.R, p.G, p.B}) / static_cast<long double>(c ? c : 1));
            return ColorTriple(uint8_t(Trunc(color.R * static_cast<long double>(f))),
                               uint8_t(Trunc(color.G * static_cast<long double>(f))),
                               uint8_t(Trunc(color.B * static_cast<long double>(f))));
        };
    };
    return {
        {"replace", layer(LayerReplaceColor, orange), shade(orange)},
        {"replace with black", layer(LayerReplaceColor, ColorTriple(0, 0, 0)),
         [](TColorTriple p, bool selected) { return selected ? ColorTriple(0, 0, 0) : p; }},
        {"fill", layer(LayerFill, orange),
         [=](TColorTriple p, bool selected) { return selected ? orange : p; }},
        {"transfer", layer(LayerTransfer, orange),
         [](TColorTriple p, bool selected) { return selected ? p : ColorTriple(255, 255, 255); }},
        {"other mode", layer(7, orange), [](TColorTriple p, bool) { return p; }},
        {"gray by maximum",
         [](const TDIBImage& s, TDIBImage& t, const TMatrix& m, const TProgressCallback& progress) {
             return GrayByMaximum(s, t, &m, progress);
         },
         [](TColorTriple p, bool selected) {
             return selected ? Gray(std::max({p.R, p.G, p.B})) : p;
         }},
        {"gray by luminance",
         [](const TDIBImage& s, TDIBImage& t, const TMatrix& m, const TProgressCallback& progress) {
             return GrayByLuminance(s, t, &m, progress);
         },
         [](TColorTriple p, bool selected) { return selected ? Gray(PlainLuminance(p)) : p; }},
    };
}

} // namespace

TEST(PixelKernels, MatchReferenceInPlaceAndOutOfPlace) {
    // Width 45 leaves a partial mask byte; the 30-wide mask leaves pixels
    // beyond it, which count as not selected.
    auto source = testimages::Random(45, 9, 3);
    // empty is sized but never filled, so it selects nothing, while none has no rows and so
    // selects everything.
    TMatrix random, empty, narrow, none;
    ASSERT_TRUE(random.SetSize(45, 9));
    FillRandomMask(random, 4);
    ASSERT_TRUE(empty.SetSize(45, 9));
    ASSERT_TRUE(narrow.SetSize(30, 7));
    FillRandomMask(narrow, 6);
    const std::pair<const char*, const TMatrix*> masks[] = {
        {"random", &random}, {"empty", &empty}, {"narrow", &narrow}, {"without rows", &none}};
    for (const TKernelCase& c : KernelCases())
        for (const auto& [maskName, mask] : masks) {
            SCOPED_TRACE(std::string(c.name) + ", mask " + maskName);
            auto expected = Reference(*source, *mask, c.rule);
            auto target = testimages::Blank(45, 9);
            EXPECT_TRUE(c.kernel(*source, *target, *mask, nullptr));
            EXPECT_TRUE(testimages::SamePixels(*target, *expected));
            auto inPlace = Copy(*source);
            // Passing the same image as source and target must give the same pixels as the
            // out-of-place run.
            EXPECT_TRUE(c.kernel(*inPlace, *inPlace, *mask, nullptr));
            EXPECT_TRUE(testimages::SamePixels(*inPlace, *expected));
        }
}

TEST(PixelKernels, NamedColours) {
    auto image = testimages::Blank(4, 1);
    SetPixel(*image, 0, 0, ColorTriple(255, 255, 255));
    SetPixel(*image, 1, 0, ColorTriple(0, 0, 255));
    SetPixel(*image, 2, 0, ColorTriple(10, 80, 40));
    SetPixel(*image, 3, 0, ColorTriple(0, 0, 0));
    auto gray = testimages::Blank(4, 1);
    ASSERT_TRUE(GrayByLuminance(*image, *gray, nullptr, nullptr));
    EXPECT_EQ(Pixel(*gray, 0, 0), Gray(255));
    // Matches PlainLuminance for (0, 0, 255): 28.
    EXPECT_EQ(Pixel(*gray, 1, 0), Gray(28));
    ASSERT_TRUE(GrayByMaximum(*image, *gray, nullptr, nullptr));
    EXPECT_EQ(Pixel(*gray, 1, 0), Gray(255));
    EXPECT_EQ(Pixel(*gray, 2, 0), Gray(80));

    // An empty layer lifted onto white leaves nothing but white.
    TMatrix emptyLayer;
    ASSERT_TRUE(emptyLayer.SetSize(4, 1));
    // With a cleared mask, transfer selects nothing, so the colour passed is never used and every
    // pixel turns white.
    ASSERT_TRUE(ProcessLayerColor(*image, *image, emptyLayer, LayerTransfer, ColorTriple(9, 9, 9), nullptr));
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(Pixel(*image, x, 0), Gray(255));
}

TEST(GrayByLuminance, EveryColourMatchesTheExtendedFormula) {
    auto image = AllColours();
    auto gray = testimages::Blank(4096, 4096);
    ASSERT_TRUE(GrayByLuminance(*image, *gray, nullptr, nullptr));
    // Mismatches are counted rather than asserted per pixel, which keeps up to 2^24 failures from
    // each printing a message.
    uint64_t wrong = 0;
    for (int32_t y = 0; y < 4096; ++y)
        for (int32_t x = 0; x < 4096; ++x)
            wrong += Pixel(*gray, x, y) != Gray(PlainLuminance(Pixel(*image, x, y)));
    EXPECT_EQ(wrong, 0u);
}

TEST(LayerKernels, StopAfterTheFirstRow) {
    auto source = testimages::Random(21, 5, 9);
    TMatrix full;
    ASSERT_TRUE(full.SetSize(21, 5));
    full.SetRect(nullptr, true);
    std::vector<float> seen;
    // Returning false asks the kernel to stop after reporting the first row.
    const TProgressCallback stopAtOnce = [&seen](float fraction) {
        seen.push_back(fraction);
        return false;
    };
    for (const TKernelCase& c : KernelCases()) {
        SCOPED_TRACE(c.name);
        seen.clear();
        auto expected = Reference(*source, full, c.rule);
        auto target = testimages::Blank(21, 5);
        EXPECT_FALSE(c.kernel(*source, *target, full, stopAtOnce));
        // The first row of 5 reports 1/5 = 0.2, and the callback is called exactly once.
        EXPECT_EQ(seen, std::vector<float>{0.2f});
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 21; ++x)
                EXPECT_EQ(Pixel(*target, x, y), y == 0 ? Pixel(*expected, x, y) : ColorTriple(0, 0, 0));
    }

    // Selection counts the rows of its rectangle and leaves later rows alone.
    seen.clear();
    TMatrix mask;
    ASSERT_TRUE(mask.SetSize(21, 5));
    mask.SetRect(nullptr, true);
    const TRect rows{0, 1, 21, 5};
    // With no boxes, every set bit in the visited rows is cleared.
    EXPECT_FALSE(SelectLayer(*source, {}, mask, &rows, stopAtOnce));
    // The rectangle spans rows 1..4, so the first report is 1/4 = 0.25.
    EXPECT_EQ(seen, std::vector<float>{0.25f});
    // Row 1 is the only row cleared, leaving rows 0, 2, 3 and 4: 21 × 4 bits.
    EXPECT_EQ(CountBits(mask), 21u * 4) << "only the first visited row is cleared";
}

TEST(LayerKernels, RefuseImagesTheyCannotProcess) {
    auto source = testimages::Random(8, 4, 1);
    auto smaller = testimages::Blank(8, 3);
    TDIBImage paletted;
    ASSERT_TRUE(paletted.Allocate(testimages::Header(8, 4, 8)));
    TMatrix mask;
    ASSERT_TRUE(mask.SetSize(8, 4));
    // The target is one row shorter than the source.
    EXPECT_FALSE(GrayByMaximum(*source, *smaller, nullptr, nullptr));
    // An 8-bit paletted image is refused even when it is both source and target.
    EXPECT_FALSE(GrayByLuminance(paletted, paletted, nullptr, nullptr));
    EXPECT_FALSE(ProcessLayerColor(*source, paletted, mask, LayerFill, ColorTriple(1, 2, 3), nullptr));
    EXPECT_FALSE(SelectLayer(paletted, {}, mask, nullptr, nullptr));
}
