// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/CorrectImage.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Everything per-pixel is folded into byte tables once per call. Chaining the
// tone tables into one table per channel, and tabulating the damping and
// brightness products over all 256 x 256 inputs, gives exactly the values the
// per-pixel arithmetic would.
struct TPreparedCorrection {
    TToneTable Blue, Green, Red;
    uint8_t Scale[256][256];   // [brightness][channel value]
    uint8_t Damping[256][256]; // [largest other channel][damped channel value]
};

void ChainToneTables(const TToneTableList* list, TPreparedCorrection& prepared) {
    for (int v = 0; v < 256; ++v) {
        uint8_t b = uint8_t(v), g = uint8_t(v), r = uint8_t(v);
        if (list) {
            for (int i = 0; i < list->Count(); ++i) {
                const TToneTableBlock& block = *(*list)[i];
                b = block.Blue[b];
                g = block.Green[g];
                r = block.Red[r];
            }
        }
        prepared.Blue[v] = b;
        prepared.Green[v] = g;
        prepared.Red[v] = r;
    }
}

void BuildScaleTable(const TFloatTable& factors, TPreparedCorrection& prepared) {
    for (int k = 0; k < 256; ++k)
        for (int v = 0; v < 256; ++v)
            prepared.Scale[k][v] = uint8_t(std::min<int64_t>(255, Round((long double)v * factors[k])));
}

void BuildDampingTable(const TFloatTable& curve, TPreparedCorrection& prepared) {
    for (int m = 0; m < 256; ++m)
        for (int v = 0; v < 256; ++v)
            prepared.Damping[m][v] = ClampToByte(Round((long double)curve[m] * v));
}

// Byte offset of the damped channel within a pixel (B, G, R), and of the
// other two.
struct TDampedChannels {
    int Damped, OtherA, OtherB;
};

template <bool UseMask, bool UseDamping, bool UseBrightness>
void CorrectRow(const uint8_t* source, uint8_t* target, int32_t width, const uint8_t* maskRow,
                const TPreparedCorrection& prepared, TDampedChannels channels) {
    for (int32_t x = 0; x < width; ++x, source += 3, target += 3) {
        if constexpr (UseMask) {
            if (!(maskRow[x >> 3] & (0x80u >> (x & 7)))) {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
                continue;
            }
        }
        uint8_t pixel[3] = {source[0], source[1], source[2]};
        if constexpr (UseDamping) {
            const uint8_t largestOther = std::max(pixel[channels.OtherA], pixel[channels.OtherB]);
            pixel[channels.Damped] = prepared.Damping[largestOther][pixel[channels.Damped]];
        }
        uint8_t b = prepared.Blue[pixel[0]];
        uint8_t g = prepared.Green[pixel[1]];
        uint8_t r = prepared.Red[pixel[2]];
        if constexpr (UseBrightness) {
            const uint8_t* scale = prepared.Scale[std::max({b, g, r})];
            b = scale[b];
            g = scale[g];
            r = scale[r];
        }
        target[0] = b;
        target[1] = g;
        target[2] = r;
    }
}

using TRowFunction = void (*)(const uint8_t*, uint8_t*, int32_t, const uint8_t*, const TPreparedCorrection&,
                              TDampedChannels);

template <bool UseMask, bool UseDamping>
TRowFunction PickBrightness(bool useBrightness) {
    return useBrightness ? &CorrectRow<UseMask, UseDamping, true> : &CorrectRow<UseMask, UseDamping, false>;
}

template <bool UseMask>
TRowFunction PickDamping(bool useDamping, bool useBrightness) {
    return useDamping ? PickBrightness<UseMask, true>(useBrightness) : PickBrightness<UseMask, false>(useBrightness);
}

bool SameGeometry(const TDIBImage& a, const TDIBImage& b) {
    return a.Info && b.Info && a.BitCount() == 24 && b.BitCount() == 24 && a.Width() == b.Width() &&
           a.Height() == b.Height();
}

} // namespace

bool CorrectImage(const TDIBImage& source, TDIBImage& target, const CorrectionParams& params,
                  const TProgressCallback& progress) {
    if (!SameGeometry(source, target))
        return false;
    const int32_t width = source.Width();
    const int32_t height = source.Height();

    auto prepared = std::make_unique<TPreparedCorrection>();
    ChainToneTables(params.ToneTables, *prepared);
    if (params.UseBrightnessCurve)
        BuildScaleTable(params.BrightnessFactors, *prepared);
    // A channel number outside 1..3 names no channel, so nothing is damped.
    const bool useDamping = params.UseBackgroundDamping && params.DampedChannel >= DampedBlue &&
                            params.DampedChannel <= DampedRed;
    TDampedChannels channels{0, 1, 2};
    if (useDamping) {
        BuildDampingTable(params.DampingCurve, *prepared);
        channels.Damped = params.DampedChannel - 1;
        channels.OtherA = channels.Damped == 0 ? 1 : 0;
        channels.OtherB = channels.Damped == 2 ? 1 : 2;
    }
    const TMatrix* mask = params.Mask;
    const bool useMask = params.UseMask && mask && mask->HasRows() && int64_t(mask->Width) >= width &&
                         mask->Height >= height;

    const TRowFunction correctRow = useMask ? PickDamping<true>(useDamping, params.UseBrightnessCurve)
                                            : PickDamping<false>(useDamping, params.UseBrightnessCurve);
    for (int32_t y = 0; y < height; ++y) {
        correctRow(source.Row(y), target.Row(y), width, useMask ? mask->Rows[static_cast<std::size_t>(y)] : nullptr,
                   *prepared, channels);
        if (!ContinueAfter(progress, float(y + 1) / float(height)))
            return false;
    }
    return true;
}
