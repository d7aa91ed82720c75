// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Colour layers. A layer is the set of pixels whose colour lies in one of a
// list of boxes; a box bounds the red ratio R/G and the blue ratio B/G (both in
// percent, looked up in RatioTable) and the brightness max(R, G, B). Pixels of
// one material under one light keep their ratios while their brightness
// varies, which is why a box in this space describes them well.
//
// The pixel kernels visit rows from the top and report progress after each
// row; they return false when the callback asks to stop (the target is then
// partly processed) or when the images are not two 24-bit images of one size.
// Source and target may be the same image. Pixels that are not selected are
// copied unchanged. A mask without rows selects every pixel; where a mask with
// rows is smaller than the image, the pixels beyond it are not selected.

#include "engine/DIBImageUnit.h"
#include "engine/MatrixUnit.h"

#include <array>
#include <cstdint>
#include <vector>

// RatioTable()[x][y] = Round(100 * x / y), and 100 * x for y = 0: the ratio of
// two channel values in percent, so that selection needs no division.
using TRatioTable = std::array<std::array<uint16_t, 256>, 256>;
const TRatioTable& RatioTable();

// One box of a layer; every bound is inclusive. A box whose minimum lies above
// its maximum in any dimension selects nothing.
struct TLayerRange {
    uint16_t RedMin = 0;
    uint16_t RedMax = 0;
    uint16_t BlueMin = 0;
    uint16_t BlueMax = 0;
    uint16_t BrightMin = 0;
    uint16_t BrightMax = 0;

    friend bool operator==(const TLayerRange&, const TLayerRange&) = default;
};

// Extremes of the colours of a sample area. The start values (minimum above
// maximum) remain when the area holds no pixel.
struct TLayerStats {
    float MinRed = 255.0f;
    float MaxRed = 0.0f;
    float MinBlue = 255.0f;
    float MaxBlue = 0.0f;
    uint8_t MinBright = 255;
    uint8_t MaxBright = 0;
};

// Ratios and brightness extremes of the rectangle's pixels (null: the whole
// image). A zero green counts as 1 here, for the ratios and the brightness.
// An image that is not 24 bits per pixel leaves the start values.
void MeasureLayerRanges(const TDIBImage& image, const TRect* rect, TLayerStats& stats);

// The box around measured stats, widened (percent > 0) or narrowed (percent < 0)
// by percent of each bound. Bounds are clamped into 0..65535 instead of
// wrapping; stats of an empty area give a box that selects nothing.
TLayerRange LayerRangeFromStats(const TLayerStats& stats, int percent);

// Clears the mask bit of every pixel of the rectangle (null: the whole image)
// whose colour lies in no box; bits outside the rectangle and pixels already
// cleared are left alone. An empty box list clears every visited bit; a mask
// without rows has nothing to clear. False when stopped, when the image is not
// 24 bits per pixel or memory is short.
[[nodiscard]] bool SelectLayer(const TDIBImage& image, const std::vector<TLayerRange>& ranges, TMatrix& mask,
                               const TRect* rect, const TProgressCallback& progress);

// The same selection, telling why it ended, for callers that must report a
// shortage of memory differently from a stop.
enum class TSelectResult { Done, Stopped, NoMemory, NotSupported };
[[nodiscard]] TSelectResult SelectLayerPixels(const TDIBImage& image, const std::vector<TLayerRange>& ranges,
                                              TMatrix& mask, const TRect* rect, const TProgressCallback& progress);

// Modes of ProcessLayerColor; any other mode copies every pixel.
constexpr uint8_t LayerReplaceColor = 2; // selected pixels take the colour's hue at their own brightness
constexpr uint8_t LayerFill = 3;         // selected pixels become the colour
constexpr uint8_t LayerTransfer = 4;     // pixels outside the layer become white

[[nodiscard]] bool ProcessLayerColor(const TDIBImage& source, TDIBImage& target, const TMatrix& mask,
                                     uint8_t mode, TColorTriple color, const TProgressCallback& progress);

// Selected pixels become gray at their largest channel.
[[nodiscard]] bool GrayByMaximum(const TDIBImage& source, TDIBImage& target, const TMatrix* mask,
                                 const TProgressCallback& progress);

// Selected pixels become gray at Round(0.3 R + 0.59 G + 0.11 B).
[[nodiscard]] bool GrayByLuminance(const TDIBImage& source, TDIBImage& target, const TMatrix* mask,
                                   const TProgressCallback& progress);
