// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Measurements.h"

#include "engine/ParallelRows.h"

#include <algorithm>
#include <vector>

// The tests run in order, and on equal channels the first match wins. Gray gives 1, and (r, g, b)
// = (10, 20, 20) fails the first three tests and gives 4. Class 6 is what remains: blue above
// green above red.
uint8_t ChannelOrderClass(uint8_t r, uint8_t g, uint8_t b) {
    if (r >= g && g >= b)
        return 1;
    if (r >= b && b >= g)
        return 2;
    if (g >= r && r >= b)
        return 3;
    if (g >= b && b >= r)
        return 4;
    if (b >= r && r >= g)
        return 5;
    return 6;
}

namespace {

// Calls visit(pixel) for every pixel of the visited rectangle, top row first.
template <typename Visit>
void ForEachPixel(const TDIBImage& image, const TRect* rect, Visit&& visit) {
    const TRect r = VisitedRect(rect, image.Width(), image.Height());
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        // Pixels are 3 bytes each; the callers read p[0] as blue and p[2] as red.
        const uint8_t* p = image.Row(y) + 3 * static_cast<std::size_t>(r.Left);
        for (int32_t x = r.Left; x < r.Right; ++x, p += 3)
            visit(p, x, y);
    }
}

// A null Info fails the test without BitCount being called.
bool Is24Bit(const TDIBImage& image) { return image.Info && image.BitCount() == 24; }

} // namespace

void ComputeHistograms(const TDIBImage& image, const TRect* rect, bool dominantOnly, bool clear,
                       THistogram& histR, THistogram& histG, THistogram& histB) {
    if (!Is24Bit(image))
        return;
    // With clear false, the counts add to what the histograms already hold, so several rectangles
    // can be gathered into one set.
    if (clear) {
        histR.fill(0);
        histG.fill(0);
        histB.fill(0);
    }
    if (!dominantOnly) {
        ForEachPixel(image, rect, [&](const uint8_t* p, int32_t, int32_t) {
            ++histB[p[0]];
            ++histG[p[1]];
            ++histR[p[2]];
        });
        return;
    }
    // Two passes: the first counts each class (entry 0 stays unused), and the second adds only the
    // pixels of the winning class. Equal counts go to the lower class because the comparison is
    // strict.
    uint64_t classCounts[7] = {};
    ForEachPixel(image, rect,
                 [&](const uint8_t* p, int32_t, int32_t) { ++classCounts[ChannelOrderClass(p[2], p[1], p[0])]; });
    uint8_t dominant = 1;
    for (uint8_t c = 2; c <= 6; ++c)
        if (classCounts[c] > classCounts[dominant])
            dominant = c;
    ForEachPixel(image, rect, [&](const uint8_t* p, int32_t, int32_t) {
        if (ChannelOrderClass(p[2], p[1], p[0]) != dominant)
            return;
        ++histB[p[0]];
        ++histG[p[1]];
        ++histR[p[2]];
    });
}

void AverageAreaColor(const TDIBImage& image, const TRect* rect, TColorTriple& color) {
    THistogram histR{}, histG{}, histB{};
    // The histograms start at zero, so an image that is not 24-bit gives three means of 0.
    ComputeHistograms(image, rect, true, true, histR, histG, histB);
    color = ColorTriple(HistogramMean(histR), HistogramMean(histG), HistogramMean(histB));
}

void FindExtremePixel(const TDIBImage& image, const TRect* rect, uint8_t kind, bool exclude,
                      TColorTriple& color) {
    // Any other kind leaves color as it was; an image that is not 24-bit sets it to the start
    // value.
    if (kind != 1 && kind != 2)
        return;
    const bool darkest = kind == 1;
    TColorTriple candidate = darkest ? ColorTriple(255, 255, 255) : ColorTriple(0, 0, 0);
    // The start sums are the extremes 765 and 0, and the comparisons are strict, so a pure white
    // (or black) pixel never replaces the start value, and the first pixel wins a tie.
    int candidateSum = darkest ? 765 : 0;
    if (Is24Bit(image)) {
        ForEachPixel(image, rect, [&](const uint8_t* p, int32_t, int32_t) {
            const int sum = p[0] + p[1] + p[2];
            if (darkest) {
                if (sum < candidateSum && !(exclude && (p[0] == 0 || p[1] == 0 || p[2] == 0))) {
                    candidateSum = sum;
                    candidate = TColorTriple{p[0], p[1], p[2]};
                }
            } else if (sum > candidateSum && !(exclude && (p[0] == 255 || p[1] == 255 || p[2] == 255))) {
                candidateSum = sum;
                candidate = TColorTriple{p[0], p[1], p[2]};
            }
        });
    }
    color = candidate;
}

namespace {

struct TRankedColor {
    TColorTriple Color;
    int Sum;
};

// The lists of the brightest and darkest qualifying pixels of some rows,
// best first; unused places hold sums no pixel has (-1 and 766).
struct TRankedLists {
    TRankedColor Bright[100];
    TRankedColor Dark[100];
};

struct TRankingRules {
    const TMatrix* Mask = nullptr; // null: every pixel is selected
    // Sizes run from 1 to 100, the length of the arrays in TRankedLists.
    int BrightSize = 1;
    int DarkSize = 1;
    bool SkipSaturated = false;
    bool SkipZero = false;
};

void RankPixels(const TDIBImage& image, const TRect& rect, const TRankingRules& rules, TRankedLists& lists) {
    TRankedColor* const bright = lists.Bright;
    TRankedColor* const dark = lists.Dark;
    const int brightSize = rules.BrightSize;
    const int darkSize = rules.DarkSize;
    const bool skipSaturated = rules.SkipSaturated;
    const bool skipZero = rules.SkipZero;
    // The sentinels -1 and 766 lie outside every real sum (0..765), so the first qualifying pixel
    // always enters.
    for (int i = 0; i < brightSize; ++i)
        bright[i] = {ColorTriple(0, 0, 0), -1};
    for (int i = 0; i < darkSize; ++i)
        dark[i] = {ColorTriple(255, 255, 255), 766};
    const TMatrix* mask = rules.Mask;
    ForEachPixel(image, &rect, [&](const uint8_t* p, int32_t x, int32_t y) {
        if (mask && !mask->Bit(static_cast<uint32_t>(x), y))
            return;
        const int sum = p[0] + p[1] + p[2];
        // A pixel enters only if it beats the last entry strictly, and that entry also stops the
        // search loop. With size 3, sums 500, 400, -1 and a new sum of 450: at is 1, copy_backward
        // moves 400 down over -1, and the list becomes 500, 450, 400.
        if (sum > bright[brightSize - 1].Sum && !(skipSaturated && (p[0] == 255 || p[1] == 255 || p[2] == 255))) {
            // Descending by sum, after every entry with an equal or larger sum,
            // so that the pixel met first keeps its place on ties.
            int at = 0;
            while (bright[at].Sum >= sum)
                ++at;
            std::copy_backward(bright + at, bright + brightSize - 1, bright + brightSize);
            bright[at] = {TColorTriple{p[0], p[1], p[2]}, sum};
        }
        // Mirror of the bright list: sums ascend, and skipZero rejects a pixel with any channel at
        // 0.
        if (sum < dark[darkSize - 1].Sum && !(skipZero && (p[0] == 0 || p[1] == 0 || p[2] == 0))) {
            int at = 0;
            while (dark[at].Sum <= sum)
                ++at;
            std::copy_backward(dark + at, dark + darkSize - 1, dark + darkSize);
            dark[at] = {TColorTriple{p[0], p[1], p[2]}, sum};
        }
    });
}

// Each list of a band holds that band's best pixels in visiting order on
// ties, so the best of the whole rectangle are among them. Merging the bands
// in order from the top, with entries already kept going first on equal
// sums, gives the list that one pass over all the rows would have built.
template <typename Better>
void MergeRanked(TRankedColor* kept, const TRankedColor* band, int size, Better better) {
    TRankedColor merged[200];
    // merged has room for two full lists of up to 100 entries each; std::merge takes from kept
    // first on equal sums, and only the first size entries are copied back.
    std::merge(kept, kept + size, band, band + size, merged, better);
    std::copy(merged, merged + size, kept);
}

void RankPixelsInBands(const TDIBImage& image, const TRect& rect, const TRankingRules& rules, int threads,
                       TRankedLists& lists) {
    const parallelrows::TRowBlocks blocks = parallelrows::CutRows(rect.Top, rect.Bottom, threads);
    // Each block ranks into its own lists, so the worker calls write no shared state.
    std::vector<TRankedLists> bands(static_cast<std::size_t>(blocks.Count));
    parallelrows::ForEachBlock(blocks.Count, threads, [&](int block) {
        const TRect band{rect.Left, blocks.First(block), rect.Right, blocks.First(block + 1)};
        RankPixels(image, band, rules, bands[static_cast<std::size_t>(block)]);
    });
    // bands[0] starts the result, and the later bands are merged in block order.
    lists = bands[0];
    for (std::size_t i = 1; i < bands.size(); ++i) {
        MergeRanked(lists.Bright, bands[i].Bright, rules.BrightSize,
                    [](const TRankedColor& a, const TRankedColor& b) { return a.Sum > b.Sum; });
        MergeRanked(lists.Dark, bands[i].Dark, rules.DarkSize,
                    [](const TRankedColor& a, const TRankedColor& b) { return a.Sum < b.Sum; });
    }
}

} // namespace

void FindExtremeColors(const TDIBImage& image, const TRect* rect, const TMatrix& mask, uint16_t brightCount,
                       uint16_t darkCount, bool skipSaturated, bool skipZero, TColorTriple& white,
                       TColorTriple& black) {
    if (!Is24Bit(image))
        return;
    TRankingRules rules;
    rules.BrightSize = std::clamp<int>(brightCount, 1, 100);
    rules.DarkSize = std::clamp<int>(darkCount, 1, 100);
    rules.SkipSaturated = skipSaturated;
    rules.SkipZero = skipZero;
    // The mask is used only when it has rows and covers the whole image; otherwise every pixel
    // qualifies.
    if (mask.HasRows() && int64_t(mask.Width) >= image.Width() && mask.Height >= image.Height())
        rules.Mask = &mask;

    const TRect visited = VisitedRect(rect, image.Width(), image.Height());
    const int threads =
        parallelrows::ThreadCount(int64_t(visited.Right - visited.Left) * (visited.Bottom - visited.Top));
    TRankedLists lists;
    if (threads > 1)
        RankPixelsInBands(image, visited, rules, threads, lists);
    else
        RankPixels(image, visited, rules, lists);

    // Walking back from the requested rank picks the deepest filled entry. With brightCount 5 and
    // only 3 qualifying pixels, entries 4 and 3 still hold -1, so white gets entry 2, the third
    // brightest.
    for (int i = rules.BrightSize - 1; i >= 0; --i)
        if (lists.Bright[i].Sum != -1) {
            white = lists.Bright[i].Color;
            break;
        }
    for (int i = rules.DarkSize - 1; i >= 0; --i)
        if (lists.Dark[i].Sum != 766) {
            black = lists.Dark[i].Color;
            break;
        }
}
