// SPDX-License-Identifier: GPL-3.0-or-later
// The kernels that share the rows of large images with helper threads must
// give exactly what one thread gives: the same bytes, the same points, the
// same ranked pixels on ties, and a progress report that only the calling
// thread makes.

#include "engine/CorrectImage.h"
#include "engine/Measurements.h"
#include "engine/ParallelRows.h"
#include "engine/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <random>
#include <thread>
#include <vector>

using testimages::Pixel;
using testimages::SetPixel;

namespace {

// Just above the size at which kernels share rows; the odd width gives every
// row padding bytes, which no kernel may touch.
constexpr int32_t LargeWidth = 1601;
constexpr int32_t LargeHeight = 1300;
static_assert(int64_t(LargeWidth) * LargeHeight >= parallelrows::MinimumPixels);
// A rectangle still large enough to be shared.
constexpr TRect LargeInner{3, 11, LargeWidth - 2, LargeHeight - 19};
static_assert(int64_t(LargeInner.Right - LargeInner.Left) * (LargeInner.Bottom - LargeInner.Top) >=
              parallelrows::MinimumPixels);

// Few colours, with many equal channel sums, so that ranking is decided by
// ties: mostly mid-grey pixels of sum 301, and one pixel in `rarity` taken
// from a bright or a dark set (some with a clipped channel).
std::unique_ptr<TDIBImage> FewColours(int32_t width, int32_t height, int rarity, unsigned seed) {
    static const TColorTriple middle[] = {ColorTriple(100, 100, 101), ColorTriple(101, 100, 100),
                                          ColorTriple(100, 101, 100), ColorTriple(90, 120, 91)};
    static const TColorTriple bright[] = {ColorTriple(250, 250, 250), ColorTriple(255, 250, 245),
                                          ColorTriple(245, 250, 255), ColorTriple(250, 255, 245),
                                          ColorTriple(240, 240, 240), ColorTriple(230, 250, 240),
                                          ColorTriple(255, 235, 230)};
    static const TColorTriple dark[] = {
        ColorTriple(0, 10, 20),  ColorTriple(10, 10, 10), ColorTriple(5, 10, 15), ColorTriple(15, 10, 5),
        ColorTriple(20, 20, 20), ColorTriple(0, 0, 60),   ColorTriple(30, 30, 0)};
    auto image = testimages::Blank(width, height);
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> draw(0, rarity - 1);
    std::uniform_int_distribution<int> pick(0, 6);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int d = draw(generator);
            const int i = pick(generator);
            SetPixel(*image, x, y, d == 0 ? bright[i] : d == 1 ? dark[i] : middle[i % 4]);
        }
    return image;
}

// The count-th pixel of the qualifying ones ranked by channel sum (largest
// first for brightest), equal sums in visiting order; the last one when fewer
// qualify, nothing when none does. Counted instead of kept in lists: first
// the pixels per sum, then the wanted one among those of its sum.
std::optional<TColorTriple> RankedPixel(const TDIBImage& image, const TRect* rect, const TMatrix& mask,
                                        int count, bool brightest, bool skipClipped) {
    const TRect r = VisitedRect(rect, image.Width(), image.Height());
    const uint8_t clipped = brightest ? 255 : 0;
    auto qualifies = [&](int32_t x, int32_t y) {
        const TColorTriple p = Pixel(image, x, y);
        return !(mask.HasRows() && !mask.Bit(uint32_t(x), y)) &&
               !(skipClipped && (p.R == clipped || p.G == clipped || p.B == clipped));
    };
    auto sumOf = [](TColorTriple p) { return p.R + p.G + p.B; };
    std::vector<int64_t> perSum(766, 0);
    int64_t total = 0;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            if (qualifies(x, y)) {
                ++perSum[sumOf(Pixel(image, x, y))];
                ++total;
            }
    if (total == 0)
        return std::nullopt;
    int64_t rank = std::min<int64_t>(count, total);
    int sum = brightest ? 765 : 0;
    for (; rank > perSum[sum]; sum += brightest ? -1 : 1)
        rank -= perSum[sum];
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            if (qualifies(x, y) && sumOf(Pixel(image, x, y)) == sum && --rank == 0)
                return Pixel(image, x, y);
    return std::nullopt;
}

} // namespace

TEST(ParallelRows, BlocksCoverEveryRowOnce) {
    struct {
        int32_t top, bottom;
        int threads;
    } cases[] = {{0, 1300, 2}, {7, 3179, 4}, {5, 8, 4}, {0, 1, 2}};
    for (const auto& c : cases) {
        const parallelrows::TRowBlocks blocks = parallelrows::CutRows(c.top, c.bottom, c.threads);
        ASSERT_GE(blocks.Count, 1);
        EXPECT_LE(blocks.Count, c.threads * parallelrows::BlocksPerThread);
        EXPECT_EQ(blocks.First(0), c.top);
        EXPECT_EQ(blocks.First(blocks.Count), c.bottom);
        std::vector<std::atomic<int>> visits(static_cast<std::size_t>(c.bottom));
        parallelrows::ForEachBlock(blocks.Count, c.threads, [&](int block) {
            for (int32_t y = blocks.First(block); y < blocks.First(block + 1); ++y)
                ++visits[static_cast<std::size_t>(y)];
        });
        for (int32_t y = 0; y < c.bottom; ++y)
            ASSERT_EQ(visits[static_cast<std::size_t>(y)].load(), y >= c.top ? 1 : 0) << "row " << y;
    }
}

TEST(ParallelRows, BlackWhitePointsMatchTheWholeImageHistograms) {
    // One bright or dark pixel in 20000: the 50th from either end lies among
    // the rare pixels, so every band's counts matter.
    auto image = FewColours(LargeWidth, LargeHeight, 20000, 11);
    THistogram r{}, g{}, b{};
    ComputeHistograms(*image, nullptr, false, true, r, g, b);
    const TColorTriple black =
        ColorTriple(HistogramThreshold(r, 50, 1), HistogramThreshold(g, 50, 1), HistogramThreshold(b, 50, 1));
    const TColorTriple white =
        ColorTriple(HistogramThreshold(r, 50, 2), HistogramThreshold(g, 50, 2), HistogramThreshold(b, 50, 2));
    ASSERT_TRUE(std::max({black.R, black.G, black.B}) < 90 && std::min({white.R, white.G, white.B}) > 120)
        << "the fixture must put the points among the rare pixels";
    image->ComputeBlackWhitePoints();
    EXPECT_EQ(image->BlackPoint, black);
    EXPECT_EQ(image->WhitePoint, white);
}

TEST(ParallelRows, ExtremeColorsMatchTheRankingInVisitingOrder) {
    auto large = FewColours(LargeWidth, LargeHeight, 20000, 3);
    // A small image takes the single-threaded path and shows that the
    // reference ranks as that path does.
    auto small = FewColours(301, 97, 600, 4);

    std::mt19937 generator(21);
    auto randomMask = [&](TMatrix& mask, const TDIBImage& image, int oneIn) {
        ASSERT_TRUE(mask.SetSize(uint32_t(image.Width()), image.Height()));
        std::uniform_int_distribution<int> draw(0, oneIn - 1);
        for (int32_t y = 0; y < image.Height(); ++y)
            for (int32_t x = 0; x < image.Width(); ++x)
                mask.SetBit(uint32_t(x), y, draw(generator) == 0);
    };
    TMatrix noMask, halfLarge, sparseLarge, halfSmall, sparseSmall;
    randomMask(halfLarge, *large, 2);
    randomMask(sparseLarge, *large, 40000); // about 50 pixels: fewer than the count
    randomMask(halfSmall, *small, 2);
    randomMask(sparseSmall, *small, 600);

    const TRect reversed{LargeInner.Right, LargeInner.Bottom, LargeInner.Left, LargeInner.Top};
    const TRect empty{40, 40, 40, 900};
    struct {
        const char* name;
        const TRect* rect;
        int mask; // 0 none, 1 half, 2 sparse
        uint16_t bright, dark;
        bool skipSaturated, skipZero;
    } cases[] = {
        {"first of each", nullptr, 0, 1, 1, false, false},
        {"fiftieth", nullptr, 0, 50, 50, false, false},
        {"fiftieth without clipped", nullptr, 0, 50, 50, true, true},
        {"hundredth, ties with the grey", nullptr, 0, 100, 100, true, true},
        {"counts out of range are clamped", nullptr, 0, 500, 0, false, true},
        {"half masked", nullptr, 1, 37, 64, true, false},
        {"fewer than the count", nullptr, 2, 100, 100, false, false},
        {"fewer than the count, clipped skipped", nullptr, 2, 100, 90, true, true},
        {"rectangle", &LargeInner, 0, 70, 30, false, true},
        {"reversed rectangle with mask", &reversed, 1, 99, 2, true, false},
        {"empty rectangle", &empty, 0, 10, 10, false, false},
    };
    for (const TDIBImage* image : {large.get(), small.get()}) {
        const bool isLarge = image == large.get();
        for (const auto& c : cases) {
            const TMatrix& mask = c.mask == 0   ? noMask
                                  : c.mask == 1 ? (isLarge ? halfLarge : halfSmall)
                                                : (isLarge ? sparseLarge : sparseSmall);
            const TRect* rect = isLarge ? c.rect : nullptr;
            const TColorTriple unset = ColorTriple(1, 2, 3);
            TColorTriple white = unset, black = unset;
            FindExtremeColors(*image, rect, mask, c.bright, c.dark, c.skipSaturated, c.skipZero, white,
                              black);
            const int brightCount = std::clamp<int>(c.bright, 1, 100);
            const int darkCount = std::clamp<int>(c.dark, 1, 100);
            EXPECT_EQ(white,
                      RankedPixel(*image, rect, mask, brightCount, true, c.skipSaturated).value_or(unset))
                << c.name << (isLarge ? " (large)" : " (small)");
            EXPECT_EQ(black, RankedPixel(*image, rect, mask, darkCount, false, c.skipZero).value_or(unset))
                << c.name << (isLarge ? " (large)" : " (small)");
        }
    }
}

namespace {

// Tone tables, the brightness curve, damping and a mask of scattered
// rectangles, all at once.
struct TFullCorrection {
    TToneTableList Tables;
    TMatrix Mask;
    CorrectionParams Params;

    TFullCorrection(int32_t width, int32_t height, int32_t dampedChannel, bool useMask, unsigned seed) {
        std::mt19937 generator(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int i = 0; i < 2; ++i) {
            auto block = std::make_unique<TToneTableBlock>();
            for (TToneTable* table : {&block->Blue, &block->Green, &block->Red})
                for (uint8_t& v : *table)
                    v = uint8_t(byte(generator));
            Tables.Add(std::move(block));
        }
        if (!Mask.SetSize(uint32_t(width), height))
            std::abort();
        for (int i = 0; i < 40; ++i) {
            const int32_t x = byte(generator) * width / 256, y = byte(generator) * height / 256;
            const TRect box{x, y, x + 1 + byte(generator) * 2, y + 1 + byte(generator) * 2};
            Mask.SetRect(&box, true);
        }
        Params.ToneTables = &Tables;
        Params.UseBrightnessCurve = true;
        BuildGammaFactors(Params.BrightnessFactors, 1.4f);
        Params.UseBackgroundDamping = true;
        Params.DampedChannel = dampedChannel;
        BuildGammaRamp(110, Params.DampingCurve, 0.7f);
        Params.UseMask = useMask;
        Params.Mask = &Mask;
    }
};

// Every byte, the row padding included, set to one value that no corrected
// row of a random image can equal.
constexpr uint8_t Untouched = 0xA5;

std::unique_ptr<TDIBImage> UntouchedTarget(int32_t width, int32_t height) {
    auto target = testimages::Blank(width, height);
    std::memset(target->Bits, Untouched, target->ImageSize());
    return target;
}

// The same correction done strip by strip on images small enough for the
// single-threaded path, put together into one image.
std::unique_ptr<TDIBImage> CorrectInStrips(const TDIBImage& source, const TFullCorrection& correction) {
    constexpr int32_t StripRows = 100;
    const int32_t width = source.Width();
    auto result = UntouchedTarget(width, source.Height());
    for (int32_t top = 0; top < source.Height(); top += StripRows) {
        const int32_t rows = std::min(StripRows, source.Height() - top);
        auto stripSource = testimages::Blank(width, rows);
        auto stripTarget = UntouchedTarget(width, rows);
        TMatrix stripMask;
        if (!stripMask.SetSize(uint32_t(width), rows))
            return nullptr;
        for (int32_t y = 0; y < rows; ++y) {
            std::memcpy(stripSource->Row(y), source.Row(top + y), source.Stride());
            std::memcpy(stripMask.Rows[std::size_t(y)], correction.Mask.Rows[std::size_t(top + y)],
                        stripMask.RowSize());
        }
        CorrectionParams params = correction.Params;
        params.Mask = &stripMask;
        if (!CorrectImage(*stripSource, *stripTarget, params, nullptr))
            return nullptr;
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(result->Row(top + y), stripTarget->Row(y), result->Stride());
    }
    return result;
}

} // namespace

TEST(ParallelRows, CorrectImageMatchesTheSingleThreadedPath) {
    auto source = testimages::Random(LargeWidth, LargeHeight, 17);
    struct {
        int32_t damped;
        bool mask;
    } cases[] = {{DampedBlue, true}, {DampedRed, false}};
    for (const auto& c : cases) {
        const TFullCorrection correction(LargeWidth, LargeHeight, c.damped, c.mask, unsigned(c.damped));
        auto expected = CorrectInStrips(*source, correction);
        ASSERT_TRUE(expected);

        auto target = UntouchedTarget(LargeWidth, LargeHeight);
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<float> fractions;
        bool onCaller = true;
        ASSERT_TRUE(CorrectImage(*source, *target, correction.Params, [&](float f) {
            onCaller = onCaller && std::this_thread::get_id() == caller;
            fractions.push_back(f);
            return true;
        }));
        EXPECT_TRUE(testimages::SamePixels(*target, *expected))
            << "damped " << c.damped << " mask " << c.mask;
        EXPECT_TRUE(onCaller) << "progress must be reported on the calling thread only";
        ASSERT_FALSE(fractions.empty());
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        EXPECT_GT(fractions.front(), 0.0f);
        EXPECT_EQ(fractions.back(), 1.0f);
        EXPECT_EQ(std::count(fractions.begin(), fractions.end(), 1.0f), 1);

        auto inPlace = testimages::Random(LargeWidth, LargeHeight, 17);
        ASSERT_TRUE(CorrectImage(*inPlace, *inPlace, correction.Params, nullptr));
        // The padding stays as each target had it: compare the pixels.
        for (int32_t y = 0; y < LargeHeight; ++y)
            ASSERT_EQ(std::memcmp(inPlace->Row(y), expected->Row(y), 3 * std::size_t(LargeWidth)), 0)
                << "in place, row " << y;
    }
}

TEST(ParallelRows, StopRequestLeavesWholeRowsAndReturnsFalse) {
    auto source = testimages::Random(LargeWidth, LargeHeight, 23);
    const TFullCorrection correction(LargeWidth, LargeHeight, DampedGreen, false, 5);
    auto complete = CorrectInStrips(*source, correction);
    ASSERT_TRUE(complete);
    // The request comes at the first report that reaches the fraction; the
    // calling thread reports at least once (at the latest when all is done),
    // so a request always comes, however the threads were scheduled.
    for (float stopFrom : {0.0f, 0.1f, 0.5f}) {
        auto target = UntouchedTarget(LargeWidth, LargeHeight);
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<float> fractions;
        bool onCaller = true;
        const bool finished = CorrectImage(*source, *target, correction.Params, [&](float f) {
            onCaller = onCaller && std::this_thread::get_id() == caller;
            fractions.push_back(f);
            return f < stopFrom;
        });
        EXPECT_FALSE(finished) << "stop from " << stopFrom;
        ASSERT_FALSE(fractions.empty());
        EXPECT_TRUE(std::all_of(fractions.begin(), fractions.end() - 1, [&](float f) {
            return f < stopFrom;
        })) << "the kernel must stop at the first request";
        EXPECT_TRUE(onCaller);
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        EXPECT_GT(fractions.front(), 0.0f);
        EXPECT_LE(fractions.back(), 1.0f);

        // Threads stop between rows: every row is either finished or not
        // begun, and at least as many rows are finished as were reported.
        int32_t finishedRows = 0;
        for (int32_t y = 0; y < LargeHeight; ++y) {
            const uint8_t* row = target->Row(y);
            if (std::memcmp(row, complete->Row(y), target->Stride()) == 0) {
                ++finishedRows;
                continue;
            }
            for (uint32_t i = 0; i < target->Stride(); ++i)
                ASSERT_EQ(row[i], Untouched) << "row " << y << " is half done";
        }
        EXPECT_GE(float(finishedRows) / float(LargeHeight), fractions.back());
    }
}

TEST(ParallelRows, CallsFromTwoThreadsAtOnceStayApart) {
    auto first = testimages::Random(LargeWidth, LargeHeight, 31);
    auto second = testimages::Random(LargeWidth, LargeHeight, 37);
    const TFullCorrection correction(LargeWidth, LargeHeight, DampedBlue, true, 9);
    auto firstTarget = UntouchedTarget(LargeWidth, LargeHeight);
    auto secondTarget = UntouchedTarget(LargeWidth, LargeHeight);
    TColorTriple white{}, black{};
    bool secondDone = false;
    std::thread other([&] { secondDone = CorrectImage(*second, *secondTarget, correction.Params, nullptr); });
    const bool firstDone = CorrectImage(*first, *firstTarget, correction.Params, nullptr);
    TMatrix noMask;
    FindExtremeColors(*first, nullptr, noMask, 100, 100, true, true, white, black);
    other.join();
    ASSERT_TRUE(firstDone && secondDone);

    auto firstExpected = CorrectInStrips(*first, correction);
    auto secondExpected = CorrectInStrips(*second, correction);
    EXPECT_TRUE(testimages::SamePixels(*firstTarget, *firstExpected));
    EXPECT_TRUE(testimages::SamePixels(*secondTarget, *secondExpected));
    EXPECT_EQ(white, RankedPixel(*first, nullptr, noMask, 100, true, true).value_or(TColorTriple{}));
    EXPECT_EQ(black, RankedPixel(*first, nullptr, noMask, 100, false, true).value_or(TColorTriple{}));
}
