// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Measurements.h"

#include <algorithm>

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
        const uint8_t* p = image.Row(y) + 3 * static_cast<std::size_t>(r.Left);
        for (int32_t x = r.Left; x < r.Right; ++x, p += 3)
            visit(p, x, y);
    }
}

bool Is24Bit(const TDIBImage& image) { return image.Info && image.BitCount() == 24; }

} // namespace

void ComputeHistograms(const TDIBImage& image, const TRect* rect, bool dominantOnly, bool clear,
                       THistogram& histR, THistogram& histG, THistogram& histB) {
    if (!Is24Bit(image))
        return;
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
    ComputeHistograms(image, rect, true, true, histR, histG, histB);
    color = ColorTriple(HistogramMean(histR), HistogramMean(histG), HistogramMean(histB));
}

void FindExtremePixel(const TDIBImage& image, const TRect* rect, uint8_t kind, bool exclude,
                      TColorTriple& color) {
    if (kind != 1 && kind != 2)
        return;
    const bool darkest = kind == 1;
    TColorTriple candidate = darkest ? ColorTriple(255, 255, 255) : ColorTriple(0, 0, 0);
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

} // namespace

void FindExtremeColors(const TDIBImage& image, const TRect* rect, const TMatrix& mask, uint16_t brightCount,
                       uint16_t darkCount, bool skipSaturated, bool skipZero, TColorTriple& white,
                       TColorTriple& black) {
    if (!Is24Bit(image))
        return;
    const int brightSize = std::clamp<int>(brightCount, 1, 100);
    const int darkSize = std::clamp<int>(darkCount, 1, 100);
    TRankedColor bright[100];
    TRankedColor dark[100];
    for (int i = 0; i < brightSize; ++i)
        bright[i] = {ColorTriple(0, 0, 0), -1};
    for (int i = 0; i < darkSize; ++i)
        dark[i] = {ColorTriple(255, 255, 255), 766};

    const bool useMask = mask.HasRows() && int64_t(mask.Width) >= image.Width() && mask.Height >= image.Height();
    ForEachPixel(image, rect, [&](const uint8_t* p, int32_t x, int32_t y) {
        if (useMask && !mask.Bit(static_cast<uint32_t>(x), y))
            return;
        const int sum = p[0] + p[1] + p[2];
        if (sum > bright[brightSize - 1].Sum && !(skipSaturated && (p[0] == 255 || p[1] == 255 || p[2] == 255))) {
            // Descending by sum, after every entry with an equal or larger sum,
            // so that the pixel met first keeps its place on ties.
            int at = 0;
            while (bright[at].Sum >= sum)
                ++at;
            std::copy_backward(bright + at, bright + brightSize - 1, bright + brightSize);
            bright[at] = {TColorTriple{p[0], p[1], p[2]}, sum};
        }
        if (sum < dark[darkSize - 1].Sum && !(skipZero && (p[0] == 0 || p[1] == 0 || p[2] == 0))) {
            int at = 0;
            while (dark[at].Sum <= sum)
                ++at;
            std::copy_backward(dark + at, dark + darkSize - 1, dark + darkSize);
            dark[at] = {TColorTriple{p[0], p[1], p[2]}, sum};
        }
    });
    for (int i = brightSize - 1; i >= 0; --i)
        if (bright[i].Sum != -1) {
            white = bright[i].Color;
            break;
        }
    for (int i = darkSize - 1; i >= 0; --i)
        if (dark[i].Sum != 766) {
            black = dark[i].Color;
            break;
        }
}
