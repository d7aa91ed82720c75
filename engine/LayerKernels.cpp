// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/LayerKernels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>

const TRatioTable& RatioTable() {
    static const TRatioTable table = [] {
        TRatioTable t{};
        for (int x = 0; x < 256; ++x) {
            t[x][0] = static_cast<uint16_t>(100 * x);
            for (int y = 1; y < 256; ++y)
                t[x][y] = static_cast<uint16_t>(Round(static_cast<long double>(100 * x) / y));
        }
        return t;
    }();
    return table;
}

namespace {

bool Is24Bit(const TDIBImage& image) {
    return image.Info && image.Bits && image.BitCount() == 24;
}

bool SameShape24(const TDIBImage& source, const TDIBImage& target) {
    return Is24Bit(source) && Is24Bit(target) && source.Width() == target.Width() &&
           source.Height() == target.Height();
}

uint8_t MaxOf3(uint8_t a, uint8_t b, uint8_t c) {
    return std::max(a, std::max(b, c));
}

} // namespace

void MeasureLayerRanges(const TDIBImage& image, const TRect* rect, TLayerStats& stats) {
    stats = TLayerStats{};
    if (!Is24Bit(image))
        return;
    const TRect r = VisitedRect(rect, image.Width(), image.Height());
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        const uint8_t* p = image.Row(y) + 3 * static_cast<std::size_t>(r.Left);
        for (int32_t x = r.Left; x < r.Right; ++x, p += 3) {
            const uint8_t green = p[1] ? p[1] : 1;
            // The quotient is formed in extended precision and then stored as
            // a float; that rounding is part of the measured bounds.
            const float red = static_cast<float>(static_cast<long double>(p[2]) / green);
            const float blue = static_cast<float>(static_cast<long double>(p[0]) / green);
            // The brightness is the true maximum, as selection measures it: a
            // zero green stands in as 1 only to keep the ratios finite, and
            // counting it here would leave pure black outside its own layer.
            const uint8_t bright = MaxOf3(p[2], p[1], p[0]);
            stats.MinRed = std::min(stats.MinRed, red);
            stats.MaxRed = std::max(stats.MaxRed, red);
            stats.MinBlue = std::min(stats.MinBlue, blue);
            stats.MaxBlue = std::max(stats.MaxBlue, blue);
            stats.MinBright = std::min(stats.MinBright, bright);
            stats.MaxBright = std::max(stats.MaxBright, bright);
        }
    }
}

namespace {

// Rounds into the range of a bound: a percentage far outside -99..100 must give
// a wide or empty box, never a wrapped one.
uint16_t ClampedBound(long double value) {
    if (!(value > 0))
        return 0;
    if (value >= 65535)
        return 65535;
    return static_cast<uint16_t>(Round(value));
}

} // namespace

TLayerRange LayerRangeFromStats(const TLayerStats& stats, int percent) {
    // Without this an empty area widened by 100 % would select pure black.
    if (stats.MinBright > stats.MaxBright)
        return TLayerRange{1, 0, 1, 0, 1, 0};
    const long double share = static_cast<long double>(percent) / 100;
    const long double lower = 1 - share;
    const long double upper = 1 + share;
    TLayerRange range;
    range.RedMin = ClampedBound(lower * stats.MinRed * 100);
    range.RedMax = ClampedBound(upper * stats.MaxRed * 100);
    range.BlueMin = ClampedBound(lower * stats.MinBlue * 100);
    range.BlueMax = ClampedBound(upper * stats.MaxBlue * 100);
    range.BrightMin = ClampedBound(lower * stats.MinBright);
    range.BrightMax = ClampedBound(upper * stats.MaxBright);
    return range;
}

namespace {

constexpr uint16_t LargestRatio = 255 * 100;

// The boxes that can select something, each once: the union, and with it the
// selection, is unchanged, and the per-call tables grow with the box count.
std::vector<TLayerRange> UsableBoxes(const std::vector<TLayerRange>& ranges) {
    std::vector<TLayerRange> boxes;
    boxes.reserve(ranges.size());
    for (const TLayerRange& box : ranges)
        if (box.RedMin <= box.RedMax && box.RedMin <= LargestRatio && box.BlueMin <= box.BlueMax &&
            box.BlueMin <= LargestRatio && box.BrightMin <= box.BrightMax && box.BrightMin <= 255)
            boxes.push_back(box);
    const auto key = [](const TLayerRange& b) {
        return std::tie(b.RedMin, b.RedMax, b.BlueMin, b.BlueMax, b.BrightMin, b.BrightMax);
    };
    std::sort(boxes.begin(), boxes.end(),
              [&](const TLayerRange& a, const TLayerRange& b) { return key(a) < key(b); });
    boxes.erase(std::unique(boxes.begin(), boxes.end()), boxes.end());
    return boxes;
}

// For up to 64 boxes: one bit per box in each of three tables, so that a pixel
// costs three look-ups and an AND. The red and the blue table are both indexed
// like RatioTable (first channel * 256 + green).
template <typename TBits> class TBoxBitTables {
public:
    [[nodiscard]] bool Build(const std::vector<TLayerRange>& boxes) {
        Red.reset(new (std::nothrow) TBits[65536]());
        Blue.reset(new (std::nothrow) TBits[65536]());
        if (!Red || !Blue)
            return false;
        Bright.fill(0);
        const TRatioTable& ratios = RatioTable();
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            const TLayerRange& box = boxes[k];
            const TBits bit = static_cast<TBits>(TBits(1) << k);
            for (int x = 0; x < 256; ++x) {
                TBits* red = Red.get() + x * 256;
                TBits* blue = Blue.get() + x * 256;
                for (int y = 0; y < 256; ++y) {
                    const uint16_t a = ratios[x][y];
                    red[y] |= (a >= box.RedMin && a <= box.RedMax) ? bit : TBits(0);
                    blue[y] |= (a >= box.BlueMin && a <= box.BlueMax) ? bit : TBits(0);
                }
            }
            for (int m = 0; m < 256; ++m)
                if (m >= box.BrightMin && m <= box.BrightMax)
                    Bright[m] |= bit;
        }
        return true;
    }

    bool Contains(const uint8_t* p) const {
        const unsigned b = p[0], g = p[1], r = p[2];
        return (Red[(r << 8) | g] & Blue[(b << 8) | g] & Bright[MaxOf3(p[0], p[1], p[2])]) != 0;
    }

private:
    std::unique_ptr<TBits[]> Red;
    std::unique_ptr<TBits[]> Blue;
    std::array<TBits, 256> Bright{};
};

// For any number of boxes: one bit per colour (2 MB). For a fixed green the
// ratio RatioTable[x][g] does not decrease with x, so a box allows one run of
// red values and one run of blue values; the brightness bounds clip both runs
// and, while green alone is below the minimum brightness, cut out the corner
// where red and blue are both too dark. Each box is thus at most two
// rectangles in the red-blue plane of each green, which are counted into a
// two-dimensional difference array: the cost does not depend on how wide the
// boxes are, and thousands of boxes (one per sampled pixel) stay cheap.
class TColourSelection {
public:
    [[nodiscard]] bool Build(const std::vector<TLayerRange>& boxes) {
        Bits.reset(new (std::nothrow) uint64_t[WordCount]());
        std::unique_ptr<int32_t[]> counts(new (std::nothrow) int32_t[Side * Side]);
        if (!Bits || !counts)
            return false;
        const TRatioTable& ratios = RatioTable();
        std::array<uint16_t, 256> column;
        for (int g = 0; g < 256; ++g) {
            for (int x = 0; x < 256; ++x)
                column[x] = ratios[x][g];
            std::fill_n(counts.get(), Side * Side, 0);
            bool any = false;
            const auto addRect = [&](int r0, int r1, int b0, int b1) {
                if (r0 > r1 || b0 > b1)
                    return;
                counts[r0 * Side + b0] += 1;
                counts[r0 * Side + b1 + 1] -= 1;
                counts[(r1 + 1) * Side + b0] -= 1;
                counts[(r1 + 1) * Side + b1 + 1] += 1;
                any = true;
            };
            for (const TLayerRange& box : boxes) {
                if (g > box.BrightMax)
                    continue;
                const int brightMax = std::min<int>(box.BrightMax, 255);
                const int r0 = RunStart(column, box.RedMin);
                const int r1 = std::min(RunEnd(column, box.RedMax), brightMax);
                const int b0 = RunStart(column, box.BlueMin);
                const int b1 = std::min(RunEnd(column, box.BlueMax), brightMax);
                if (g >= box.BrightMin) {
                    addRect(r0, r1, b0, b1);
                } else {
                    const int brightMin = box.BrightMin;
                    addRect(std::max(r0, brightMin), r1, b0, b1);
                    addRect(r0, std::min(r1, brightMin - 1), std::max(b0, brightMin), b1);
                }
            }
            if (any)
                MarkCovered(counts.get(), g);
        }
        return true;
    }

    bool Contains(const uint8_t* p) const {
        const uint32_t index = (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[0];
        return (Bits[index >> 6] >> (index & 63)) & 1;
    }

private:
    static constexpr int Side = 257;
    static constexpr std::size_t WordCount = (std::size_t(1) << 24) / 64;

    // First x whose ratio reaches low (256 when none).
    static int RunStart(const std::array<uint16_t, 256>& column, uint16_t low) {
        return static_cast<int>(std::lower_bound(column.begin(), column.end(), low) - column.begin());
    }
    // Last x whose ratio stays within high (-1 when none).
    static int RunEnd(const std::array<uint16_t, 256>& column, uint16_t high) {
        return static_cast<int>(std::upper_bound(column.begin(), column.end(), high) - column.begin()) - 1;
    }

    // Turns the difference array of one green into coverage counts and sets
    // the bit of every covered (red, blue).
    void MarkCovered(int32_t* counts, int g) {
        for (int r = 0; r < 256; ++r) {
            int32_t* row = counts + r * Side;
            const int32_t* above = r > 0 ? counts + (r - 1) * Side : nullptr;
            int32_t running = 0;
            uint64_t* words = Bits.get() + ((std::size_t(g) << 16) | (std::size_t(r) << 8)) / 64;
            for (int b = 0; b < 256; ++b) {
                running += row[b];
                row[b] = running + (above ? above[b] : 0);
                if (row[b] > 0)
                    words[b >> 6] |= uint64_t(1) << (b & 63);
            }
        }
    }

    std::unique_ptr<uint64_t[]> Bits;
};

// Clears, within rect, the set mask bits of the pixels that no box contains.
// Inside the rectangle all eight pixels of a mask byte with any bit set are
// tested without branching on single bits: the tests are cheap look-ups, while
// mispredicted branches on noisy masks and images are not.
template <typename TSelection>
bool ClearOutsideBoxes(const TDIBImage& image, TMatrix& mask, const TRect& rect, const TSelection& selection,
                       const TProgressCallback& progress) {
    const uint32_t left = static_cast<uint32_t>(rect.Left);
    const uint32_t right = static_cast<uint32_t>(rect.Right);
    const uint32_t firstByte = left / 8;
    const uint32_t endByte = left < right ? (right + 7) / 8 : firstByte;
    const float rowCount = static_cast<float>(rect.Bottom - rect.Top);
    for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
        uint8_t* bits = mask.Rows[static_cast<std::size_t>(y)];
        const uint8_t* row = image.Row(y);
        for (uint32_t j = firstByte; j < endByte; ++j) {
            const uint8_t byte = bits[j];
            if (byte == 0)
                continue;
            const uint32_t begin = j * 8;
            const uint8_t* p = row + 3 * std::size_t(begin);
            uint8_t keep = 0;
            if (begin >= left && begin + 8 <= right) {
                for (int k = 0; k < 8; ++k)
                    keep |= static_cast<uint8_t>(selection.Contains(p + 3 * k) << (7 - k));
            } else {
                // An edge byte: pixels outside the rectangle keep their bit and
                // may lie beyond the row, so they are not read.
                for (int k = 0; k < 8; ++k) {
                    const uint32_t x = begin + uint32_t(k);
                    if (x < left || x >= right || selection.Contains(p + 3 * k))
                        keep |= static_cast<uint8_t>(0x80u >> k);
                }
            }
            bits[j] = byte & keep;
        }
        if (!ContinueAfter(progress, static_cast<float>(y - rect.Top + 1) / rowCount))
            return false;
    }
    return true;
}

struct TNoBox {
    bool Contains(const uint8_t*) const { return false; }
};

TSelectResult Selected(bool finished) {
    return finished ? TSelectResult::Done : TSelectResult::Stopped;
}

template <typename TBits>
TSelectResult SelectWithBitTables(const TDIBImage& image, const std::vector<TLayerRange>& boxes, TMatrix& mask,
                                  const TRect& rect, const TProgressCallback& progress) {
    TBoxBitTables<TBits> tables;
    if (!tables.Build(boxes))
        return TSelectResult::NoMemory;
    return Selected(ClearOutsideBoxes(image, mask, rect, tables, progress));
}

} // namespace

TSelectResult SelectLayerPixels(const TDIBImage& image, const std::vector<TLayerRange>& ranges, TMatrix& mask,
                                const TRect* rect, const TProgressCallback& progress) {
    if (!Is24Bit(image))
        return TSelectResult::NotSupported;
    if (!mask.HasRows())
        return TSelectResult::Done;
    const int32_t width = static_cast<int32_t>(std::min<int64_t>(image.Width(), mask.Width));
    const TRect r = VisitedRect(rect, width, std::min(image.Height(), mask.Height));
    const std::vector<TLayerRange> boxes = UsableBoxes(ranges);
    // The narrowest bit type keeps the two 64K tables small enough to stay in
    // cache for the usual handful of boxes.
    if (boxes.empty())
        return Selected(ClearOutsideBoxes(image, mask, r, TNoBox{}, progress));
    if (boxes.size() <= 8)
        return SelectWithBitTables<uint8_t>(image, boxes, mask, r, progress);
    if (boxes.size() <= 16)
        return SelectWithBitTables<uint16_t>(image, boxes, mask, r, progress);
    if (boxes.size() <= 32)
        return SelectWithBitTables<uint32_t>(image, boxes, mask, r, progress);
    if (boxes.size() <= 64)
        return SelectWithBitTables<uint64_t>(image, boxes, mask, r, progress);
    TColourSelection selection;
    if (!selection.Build(boxes))
        return TSelectResult::NoMemory;
    return Selected(ClearOutsideBoxes(image, mask, r, selection, progress));
}

bool SelectLayer(const TDIBImage& image, const std::vector<TLayerRange>& ranges, TMatrix& mask,
                 const TRect* rect, const TProgressCallback& progress) {
    return SelectLayerPixels(image, ranges, mask, rect, progress) == TSelectResult::Done;
}

namespace {

// Runs recolour(in, out) on every selected pixel and other(in, out, count) on
// each run of pixels that are not selected, row by row from the top. Whole
// mask bytes that are empty or full are handled without testing single bits.
template <typename TRecolour, typename TOther>
bool VisitMaskedPixels(const TDIBImage& source, TDIBImage& target, const TMatrix* mask,
                       const TProgressCallback& progress, TRecolour&& recolour, TOther&& other) {
    if (!SameShape24(source, target))
        return false;
    const int32_t width = source.Width();
    const int32_t height = source.Height();
    const bool everyPixel = !mask || !mask->HasRows();
    const int32_t maskedWidth =
        everyPixel ? width : static_cast<int32_t>(std::min<int64_t>(width, mask->Width));
    const int32_t maskedHeight = everyPixel ? height : std::min(height, mask->Height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = source.Row(y);
        uint8_t* out = target.Row(y);
        int32_t x = 0;
        if (everyPixel) {
            for (; x < width; ++x)
                recolour(in + 3 * std::size_t(x), out + 3 * std::size_t(x));
        } else if (y < maskedHeight) {
            const uint8_t* bits = mask->Rows[static_cast<std::size_t>(y)];
            for (; x + 8 <= maskedWidth; x += 8) {
                const uint8_t byte = bits[x / 8];
                const std::size_t at = 3 * std::size_t(x);
                if (byte == 0xFF) {
                    for (int k = 0; k < 8; ++k)
                        recolour(in + at + 3 * k, out + at + 3 * k);
                } else if (byte == 0) {
                    other(in + at, out + at, 8);
                } else {
                    for (int k = 0; k < 8; ++k) {
                        if (byte & (0x80u >> k))
                            recolour(in + at + 3 * k, out + at + 3 * k);
                        else
                            other(in + at + 3 * k, out + at + 3 * k, 1);
                    }
                }
            }
            for (; x < maskedWidth; ++x) {
                const std::size_t at = 3 * std::size_t(x);
                if (mask->Bit(static_cast<uint32_t>(x), y))
                    recolour(in + at, out + at);
                else
                    other(in + at, out + at, 1);
            }
        }
        if (x < width)
            other(in + 3 * std::size_t(x), out + 3 * std::size_t(x), width - x);
        if (!ContinueAfter(progress, static_cast<float>(y + 1) / static_cast<float>(height)))
            return false;
    }
    return true;
}

// Unselected pixels keep their colour; in place there is nothing to move.
void CopyPixels(const uint8_t* in, uint8_t* out, int32_t count) {
    if (in != out)
        std::memcpy(out, in, 3 * static_cast<std::size_t>(count));
}

void WritePixel(uint8_t* out, TColorTriple color) {
    out[0] = color.B;
    out[1] = color.G;
    out[2] = color.R;
}

} // namespace

bool ProcessLayerColor(const TDIBImage& source, TDIBImage& target, const TMatrix& mask, uint8_t mode,
                       TColorTriple color, const TProgressCallback& progress) {
    switch (mode) {
    case LayerReplaceColor: {
        // The pixel's brightness m scales the colour by f = m / c, stored as a
        // float; the result depends on m alone, so it is tabulated per m.
        const uint8_t brightest = MaxOf3(color.R, color.G, color.B);
        const long double c = brightest ? brightest : 1;
        std::array<TColorTriple, 256> shaded;
        for (int m = 0; m < 256; ++m) {
            const long double f = static_cast<float>(m / c);
            shaded[m] = ColorTriple(ClampToByte(Trunc(color.R * f)), ClampToByte(Trunc(color.G * f)),
                                    ClampToByte(Trunc(color.B * f)));
        }
        return VisitMaskedPixels(
            source, target, &mask, progress,
            [&](const uint8_t* in, uint8_t* out) { WritePixel(out, shaded[MaxOf3(in[0], in[1], in[2])]); },
            CopyPixels);
    }
    case LayerFill:
        return VisitMaskedPixels(
            source, target, &mask, progress, [&](const uint8_t*, uint8_t* out) { WritePixel(out, color); },
            CopyPixels);
    case LayerTransfer:
        return VisitMaskedPixels(
            source, target, &mask, progress,
            [](const uint8_t* in, uint8_t* out) {
                if (in != out)
                    std::memcpy(out, in, 3);
            },
            [](const uint8_t*, uint8_t* out, int32_t count) {
                std::memset(out, 255, 3 * static_cast<std::size_t>(count));
            });
    default:
        return VisitMaskedPixels(
            source, target, nullptr, progress,
            [](const uint8_t* in, uint8_t* out) {
                if (in != out)
                    std::memcpy(out, in, 3);
            },
            CopyPixels);
    }
}

bool GrayByMaximum(const TDIBImage& source, TDIBImage& target, const TMatrix* mask,
                   const TProgressCallback& progress) {
    return VisitMaskedPixels(
        source, target, mask, progress,
        [](const uint8_t* in, uint8_t* out) {
            const uint8_t m = MaxOf3(in[0], in[1], in[2]);
            out[0] = out[1] = out[2] = m;
        },
        CopyPixels);
}

namespace {

// Luminance through the integer weighted sum S = 30 R + 59 G + 11 B, whose
// exact value is S / 100. The extended evaluation of 0.3 R + 0.59 G + 0.11 B
// strays from S / 100 by far less than 1e-15 (a few roundings of 64-bit
// mantissas on values below 256), while S / 100 lies at least 0.01 from the
// nearest half unless S mod 100 = 50; so every other S rounds like S / 100.
// Only at those exact ties do the roundings of the constants decide, and there
// the extended expression is evaluated for the pixel.
constexpr uint32_t LargestShiftedSum = 100 * 255 + 50;

// floor(n / 100) by a multiplication for every S + 50 that can occur.
constexpr uint32_t Hundredths(uint32_t n) {
    return (n * 5243u) >> 19;
}

constexpr bool HundredthsIsExact() {
    for (uint32_t n = 0; n <= LargestShiftedSum; ++n)
        if (Hundredths(n) != n / 100)
            return false;
    return true;
}
static_assert(HundredthsIsExact());

// The extended value lies within a hair of k + 1/2; Round (ties to even) of it
// is decided by the side it falls on.
uint8_t TieLuminance(uint8_t r, uint8_t g, uint8_t b, uint32_t k) {
    const long double y = 0.3L * r + 0.59L * g + 0.11L * b;
    const long double half = k + 0.5L;
    if (y < half)
        return static_cast<uint8_t>(k);
    if (y > half)
        return static_cast<uint8_t>(k + 1);
    return static_cast<uint8_t>(k + (k & 1));
}

} // namespace

bool GrayByLuminance(const TDIBImage& source, TDIBImage& target, const TMatrix* mask,
                     const TProgressCallback& progress) {
    return VisitMaskedPixels(
        source, target, mask, progress,
        [](const uint8_t* in, uint8_t* out) {
            const uint8_t b = in[0], g = in[1], r = in[2];
            const uint32_t shifted = 30u * r + 59u * g + 11u * b + 50;
            const uint32_t rounded = Hundredths(shifted);
            const uint8_t y =
                shifted == 100 * rounded ? TieLuminance(r, g, b, rounded - 1) : static_cast<uint8_t>(rounded);
            out[0] = out[1] = out[2] = y;
        },
        CopyPixels);
}
