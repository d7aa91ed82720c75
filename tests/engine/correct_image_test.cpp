// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/CorrectImage.h"
#include "engine/TestImages.h"

#include <gtest/gtest.h>

#include <random>

using testimages::Pixel;
using testimages::SetPixel;

namespace {

// The correction as plainly as it can be said, one pixel at a time, with the
// arithmetic done where it happens instead of in tables.
TColorTriple ReferencePixel(TColorTriple p, const CorrectionParams& params) {
    // Channels are kept in blue, green, red order, so DampedChannel, which counts from 1, becomes
    // the index k into this array.
    uint8_t c[3] = {p.B, p.G, p.R};
    if (params.UseBackgroundDamping) {
        const int k = params.DampedChannel - 1;
        // m ends as the larger of the two channels other than k. The curve is looked up at m and
        // scales only channel k: red 100 with green 200 and blue 10 gives m = 200, and a curve
        // value of 0.5 gives red 50.
        int m = 0;
        for (int i = 0; i < 3; ++i)
            if (i != k)
                m = std::max<int>(m, c[i]);
        c[k] = uint8_t(Round((long double)params.DampingCurve[m] * c[k]));
    }
    // Blocks apply in list order, and each block's output feeds the next. In the worked pixel, red
    // 50 is doubled by the first block to 100, then the second adds 3 to make 103.
    if (params.ToneTables) {
        for (int i = 0; i < params.ToneTables->Count(); ++i) {
            const TToneTableBlock& block = *(*params.ToneTables)[i];
            c[0] = block.Blue[c[0]];
            c[1] = block.Green[c[1]];
            c[2] = block.Red[c[2]];
        }
    }
    // One factor, chosen by the brightest channel after the tables, scales all three channels
    // alike. Each result is capped at 255, so the cap can change the ratio between channels.
    if (params.UseBrightnessCurve) {
        const float factor = params.BrightnessFactors[std::max({c[0], c[1], c[2]})];
        for (uint8_t& v : c)
            v = uint8_t(std::min<int64_t>(255, Round((long double)v * factor)));
    }
    return TColorTriple{c[0], c[1], c[2]};
}

// A pixel is corrected unless masking is on with a mask that has rows and its bit is clear there.
// Unselected pixels must come out exactly equal to the source.
void ExpectMatchesReference(const TDIBImage& source, const TDIBImage& result, const CorrectionParams& params) {
    for (int32_t y = 0; y < source.Height(); ++y)
        for (int32_t x = 0; x < source.Width(); ++x) {
            // A mask with no rows counts as selecting every pixel, the same as having no mask.
            const bool selected = !params.UseMask || !params.Mask || !params.Mask->HasRows() || params.Mask->Bit(x, y);
            const TColorTriple expected = selected ? ReferencePixel(Pixel(source, x, y), params) : Pixel(source, x, y);
            ASSERT_EQ(Pixel(result, x, y), expected) << "at " << x << "," << y;
        }
}

// The generator is shared across calls, so each block drawn from it gets fresh tables. Blue, green
// and red each get 256 random bytes.
std::unique_ptr<TToneTableBlock> RandomBlock(std::mt19937& generator) {
    auto block = std::make_unique<TToneTableBlock>();
    std::uniform_int_distribution<int> byte(0, 255);
    for (TToneTable* table : {&block->Blue, &block->Green, &block->Red})
        for (uint8_t& v : *table)
            v = uint8_t(byte(generator));
    return block;
}

} // namespace

// An empty table list with every option off leaves each pixel as it is, so the target must equal
// the source byte for byte.
TEST(CorrectImage, WithoutTablesOrOptionsCopiesTheImage) {
    auto source = testimages::Random(13, 7, 1);
    auto target = testimages::Blank(13, 7);
    TToneTableList empty;
    CorrectionParams params;
    params.ToneTables = &empty;
    ASSERT_TRUE(CorrectImage(*source, *target, params, nullptr));
    EXPECT_TRUE(testimages::SamePixels(*source, *target));
}

TEST(CorrectImage, HandWorkedPixel) {
    // Damping red on (R 100, G 200, B 10) with DampingCurve[200] = 0.5 gives
    // R 50; the first block doubles red, the second adds 3 to it and to blue;
    // gamma 2 then lifts the brightest channel 200 to 255 * sqrt(200/255).
    auto image = testimages::Blank(1, 1);
    // ColorTriple takes red, green, blue in that order, the reverse of the stored bytes.
    SetPixel(*image, 0, 0, ColorTriple(100, 200, 10));
    TToneTableList tables;
    auto first = std::make_unique<TToneTableBlock>();
    auto second = std::make_unique<TToneTableBlock>();
    for (int v = 0; v < 256; ++v) {
        first->Blue[v] = first->Green[v] = uint8_t(v);
        first->Red[v] = uint8_t(std::min(255, 2 * v));
        second->Blue[v] = second->Red[v] = uint8_t(std::min(255, v + 3));
        second->Green[v] = uint8_t(v);
    }
    tables.Add(std::move(first));
    tables.Add(std::move(second));
    CorrectionParams params;
    params.ToneTables = &tables;
    params.UseBackgroundDamping = true;
    params.DampedChannel = DampedRed;
    // With every other curve entry at 1.0, only a brightest other channel of exactly 200 changes
    // the damped channel.
    params.DampingCurve.fill(1.0f);
    params.DampingCurve[200] = 0.5f;
    params.UseBrightnessCurve = true;
    BuildGammaFactors(params.BrightnessFactors, 2.0f);
    // Brightness after the tables is G = 200: factor = float(float(255*sqrt(200/255))/200) = 1.12927...
    // R 103 -> 116.3 -> 116, G 200 -> 225.85 -> 226, B 13 -> 14.68 -> 15.
    ASSERT_TRUE(CorrectImage(*image, *image, params, nullptr));
    // The expected values are those worked out above, in red, green, blue order.
    EXPECT_EQ(Pixel(*image, 0, 0), ColorTriple(116, 226, 15));
}

// The cases cover zero to three blocks, each option on and off, all three damped channels, and
// gammas below, at and above 1.
TEST(CorrectImage, MatchesThePlainPerPixelReading) {
    std::mt19937 generator(5);
    struct {
        int blocks;
        bool brightness, damping, mask;
        int32_t channel;
        float gamma;
    } cases[] = {
        {2, false, false, false, 1, 1.0f}, {2, true, true, false, 1, 2.2f}, {1, true, false, true, 2, 0.45f},
        {3, false, true, true, 3, 1.0f},  {0, true, true, false, 2, 1.7f},  {2, true, true, true, 3, 0.8f},
    };
    for (const auto& c : cases) {
        // The seed depends only on blocks and channel. That lets the in-place run below rebuild
        // the same source pixels: for 2 blocks and channel 1 the seed is 21.
        auto source = testimages::Random(37, 11, unsigned(c.blocks * 10 + c.channel));
        TToneTableList tables;
        for (int i = 0; i < c.blocks; ++i)
            tables.Add(RandomBlock(generator));
        TMatrix mask;
        ASSERT_TRUE(mask.SetSize(37, 11));
        const TRect inner{3, 2, 30, 9};
        mask.SetRect(&inner, true);
        CorrectionParams params;
        params.ToneTables = &tables;
        params.UseBrightnessCurve = c.brightness;
        BuildGammaFactors(params.BrightnessFactors, c.gamma);
        params.UseBackgroundDamping = c.damping;
        params.DampedChannel = c.channel;
        BuildGammaRamp(120, params.DampingCurve, 0.6f);
        params.UseMask = c.mask;
        // The mask is set in every case but only read when UseMask is on, so the cases with it off
        // also show that an unused mask is ignored.
        params.Mask = &mask;

        auto target = testimages::Blank(37, 11);
        ASSERT_TRUE(CorrectImage(*source, *target, params, nullptr));
        ExpectMatchesReference(*source, *target, params);

        // Correcting an image onto itself must give the same bytes as writing into a separate
        // target.
        auto inPlace = testimages::Random(37, 11, unsigned(c.blocks * 10 + c.channel));
        ASSERT_TRUE(CorrectImage(*inPlace, *inPlace, params, nullptr));
        EXPECT_TRUE(testimages::SamePixels(*inPlace, *target)) << "in place must equal into a new image";
    }
}

TEST(CorrectImage, MaskWithoutRowsSelectsEveryPixel) {
    auto source = testimages::Random(9, 4, 3);
    TToneTableList tables;
    std::mt19937 generator(9);
    tables.Add(RandomBlock(generator));
    TMatrix noRows;
    CorrectionParams params;
    params.ToneTables = &tables;
    params.UseMask = true;
    params.Mask = &noRows;
    auto target = testimages::Blank(9, 4);
    ASSERT_TRUE(CorrectImage(*source, *target, params, nullptr));
    // With UseMask off, the reference applies the correction to every pixel. That matches what a
    // rowless mask must have done.
    params.UseMask = false;
    ExpectMatchesReference(*source, *target, params);
}

TEST(CorrectImage, StopAfterTheFirstRowLeavesTheRestUntouched) {
    auto source = testimages::Random(6, 5, 8);
    auto target = testimages::Blank(6, 5);
    TToneTableList tables;
    auto invert = std::make_unique<TToneTableBlock>();
    for (int v = 0; v < 256; ++v)
        invert->Blue[v] = invert->Green[v] = invert->Red[v] = uint8_t(255 - v);
    tables.Add(std::move(invert));
    CorrectionParams params;
    params.ToneTables = &tables;
    std::vector<float> fractions;
    // The callback returns false after the first of five rows, at fraction 1/5 = 0.2. CorrectImage
    // then stops and reports that it did not finish.
    const bool finished = CorrectImage(*source, *target, params, [&](float f) {
        fractions.push_back(f);
        return false;
    });
    EXPECT_FALSE(finished);
    ASSERT_EQ(fractions, std::vector<float>{0.2f});
    for (int32_t x = 0; x < 6; ++x) {
        const TColorTriple s = Pixel(*source, x, 0);
        // Row 0 must be inverted in every channel, and rows 1 to 4 must keep the zeros from Blank.
        EXPECT_EQ(Pixel(*target, x, 0), ColorTriple(255 - s.R, 255 - s.G, 255 - s.B));
        for (int32_t y = 1; y < 5; ++y)
            EXPECT_EQ(Pixel(*target, x, y), ColorTriple(0, 0, 0));
    }
}

TEST(CorrectImage, RefusesImagesThatDoNotMatch) {
    auto source = testimages::Random(6, 5, 8);
    // The source is one pixel wider than this target, which is enough to refuse.
    auto smaller = testimages::Blank(5, 5);
    CorrectionParams params;
    EXPECT_FALSE(CorrectImage(*source, *smaller, params, nullptr));
    TDIBImage paletted;
    // An 8-bit image is refused even when it is both the source and the target.
    ASSERT_TRUE(paletted.Allocate(testimages::Header(6, 5, 8)));
    EXPECT_FALSE(CorrectImage(paletted, paletted, params, nullptr));

    // A mask of any other size is refused and leaves the target untouched,
    // rather than correcting pixels the user kept out.
    for (const auto& [maskWidth, maskHeight] : {std::pair{5u, 5}, {6u, 4}, {7u, 5}, {6u, 6}}) {
        TMatrix mask;
        ASSERT_TRUE(mask.SetSize(maskWidth, maskHeight));
        params.UseMask = true;
        params.Mask = &mask;
        auto target = testimages::Blank(6, 5);
        EXPECT_FALSE(CorrectImage(*source, *target, params, nullptr)) << maskWidth << "x" << maskHeight;
        // The comparison skips row padding, so it checks only that no pixel was written before the
        // refusal.
        EXPECT_EQ(testimages::PixelBytes(*target), testimages::PixelBytes(*testimages::Blank(6, 5)));
    }
}
