// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A slow, obvious second computation of "Correct image" for images with
// reference white, black and gray regions, written without calling the
// engine or the correction builder, so that golden tests can compare the two
// byte for byte. It covers the region points at every correction level, the
// four contrast and sheet flags, the gray rule, background damping with the
// user's answer given, and the gamma curve. It does not cover the automatic
// point search, inclusion or exclusion areas, layer areas or masks.
//
// Arithmetic follows the program's rules: 80-bit long double intermediates,
// rounding to nearest with ties to even, and a cast to float wherever a value
// is kept as a 32-bit float, because that rounding is part of the result.

#include "engine/Types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace referencecorrection {

using ByteTable = std::array<uint8_t, 256>;
using FloatTable = std::array<float, 256>;

// Ties to even on the extended value; the default rounding mode does that.
inline long double RoundHalfEven(long double value) {
    return std::nearbyintl(value);
}

inline uint8_t ClampRound(long double value) {
    return static_cast<uint8_t>(std::clamp<long double>(RoundHalfEven(value), 0.0L, 255.0L));
}

inline uint8_t MaxOf(TColorTriple c) {
    return std::max({c.B, c.G, c.R});
}
inline uint8_t MinOf(TColorTriple c) {
    return std::min({c.B, c.G, c.R});
}

// Channel c of a triple, 0 = blue, 1 = green, 2 = red (memory order).
inline uint8_t& Channel(TColorTriple& c, int index) {
    return index == 0 ? c.B : index == 1 ? c.G : c.R;
}
inline uint8_t Channel(const TColorTriple& c, int index) {
    return index == 0 ? c.B : index == 1 ? c.G : c.R;
}

// Straight line through (in1, out1) and (in2, out2). Slope and offset are kept
// as floats; equal inputs give the steep slope 255, i.e. a hard step at in1.
inline ByteTable LinearTable(uint8_t in1, uint8_t out1, uint8_t in2, uint8_t out2) {
    const float slope =
        in1 == in2 ? 255.0f
                   : static_cast<float>((static_cast<long double>(out2) - static_cast<long double>(out1)) /
                                        (static_cast<long double>(in2) - static_cast<long double>(in1)));
    const float offset =
        static_cast<float>(static_cast<long double>(in1) * static_cast<long double>(slope) - out1);
    ByteTable table{};
    for (int i = 0; i < 256; ++i)
        table[i] = ClampRound(static_cast<long double>(i) * static_cast<long double>(slope) -
                              static_cast<long double>(offset));
    return table;
}

// The exponent of the gamma curves is never above 1: a gamma above 1 uses its
// inverse and bends the other way.
inline long double CurveExponent(float gamma) {
    return gamma > 1.0f ? 1.0L / static_cast<long double>(gamma) : static_cast<long double>(gamma);
}

// Per-brightness factors: the brightness i goes to g(i), each channel of the
// pixel is multiplied by g(i) / i.
inline FloatTable GammaFactors(float gamma) {
    const long double e = CurveExponent(gamma);
    FloatTable factors{};
    for (int i = 0; i < 256; ++i) {
        const long double u = static_cast<long double>(i) / 255.0L;
        const float g = gamma >= 1.0f ? static_cast<float>(255.0L * std::pow(u, e))
                                      : static_cast<float>(255.0L - 255.0L * std::pow(1.0L - u, e));
        factors[i] =
            i == 0 ? g : static_cast<float>(static_cast<long double>(g) / static_cast<long double>(i));
    }
    return factors;
}

// 0 at entry 0 rising to 1 at entry count, 1 from there on.
inline FloatTable GammaRamp(uint8_t count, float gamma) {
    const long double e = CurveExponent(gamma);
    FloatTable ramp{};
    for (int i = 0; i < 256; ++i) {
        if (count == 0 || i >= count) {
            ramp[i] = 1.0f;
            continue;
        }
        const long double u = static_cast<long double>(i) / static_cast<long double>(count);
        ramp[i] = gamma >= 1.0f ? static_cast<float>(std::pow(u, e))
                                : static_cast<float>(1.0L - std::pow(1.0L - u, e));
    }
    return ramp;
}

// Pixels are given top row first; stride may be negative for bottom-up
// storage (pass the address of the top row).
struct Pixels {
    const uint8_t* TopRow = nullptr;
    std::ptrdiff_t Stride = 0;
    int Width = 0;
    int Height = 0;

    TColorTriple At(int x, int y) const {
        const uint8_t* p = TopRow + static_cast<std::ptrdiff_t>(y) * Stride + 3 * x;
        return TColorTriple{p[0], p[1], p[2]};
    }
};

// Rectangle normalised and clipped to the image.
inline TRect Clipped(TRect r, const Pixels& image) {
    if (r.Left > r.Right)
        std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom)
        std::swap(r.Top, r.Bottom);
    r.Left = std::clamp(r.Left, 0, image.Width);
    r.Right = std::clamp(r.Right, 0, image.Width);
    r.Top = std::clamp(r.Top, 0, image.Height);
    r.Bottom = std::clamp(r.Bottom, 0, image.Height);
    return r;
}

inline int Sum(TColorTriple c) {
    return c.B + c.G + c.R;
}

// Darkest (first of equal sums) pixel, optionally skipping pixels with a 0
// channel; white when none qualifies.
inline TColorTriple Darkest(const Pixels& image, TRect rect, bool exclude) {
    TColorTriple best = ColorTriple(255, 255, 255);
    const TRect r = Clipped(rect, image);
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const TColorTriple c = image.At(x, y);
            if (Sum(c) < Sum(best) && !(exclude && MinOf(c) == 0))
                best = c;
        }
    return best;
}

// Brightest (first of equal sums) pixel, optionally skipping pixels with a 255
// channel; black when none qualifies.
inline TColorTriple Brightest(const Pixels& image, TRect rect, bool exclude) {
    TColorTriple best = ColorTriple(0, 0, 0);
    const TRect r = Clipped(rect, image);
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const TColorTriple c = image.At(x, y);
            if (Sum(c) > Sum(best) && !(exclude && MaxOf(c) == 255))
                best = c;
        }
    return best;
}

// Coarse hue: the order of the channels, 1 (R >= G >= B) to 6 (B >= G >= R),
// first order that fits.
inline int OrderClass(TColorTriple c) {
    const int r = c.R, g = c.G, b = c.B;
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

// Mean colour over the pixels of the most frequent order class (the lower
// class wins ties), each channel rounded on its own.
inline TColorTriple DominantAverage(const Pixels& image, TRect rect) {
    const TRect r = Clipped(rect, image);
    std::array<int, 7> classCount{};
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            ++classCount[static_cast<std::size_t>(OrderClass(image.At(x, y)))];
    int dominant = 1;
    for (int k = 2; k <= 6; ++k)
        if (classCount[static_cast<std::size_t>(k)] > classCount[static_cast<std::size_t>(dominant)])
            dominant = k;
    long double sum[3] = {0, 0, 0};
    long double count = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const TColorTriple c = image.At(x, y);
            if (OrderClass(c) != dominant)
                continue;
            for (int i = 0; i < 3; ++i)
                sum[i] += Channel(c, i);
            count += 1;
        }
    TColorTriple mean;
    for (int i = 0; i < 3; ++i)
        Channel(mean, i) = count == 0 ? 0 : ClampRound(sum[i] / count);
    return mean;
}

struct Regions {
    std::optional<TRect> White;
    std::optional<TRect> Black;
    std::optional<TRect> Gray;
};

struct Settings {
    uint8_t WhiteLevel = 2; // 0 none .. 4 deep
    uint8_t BlackLevel = 2;
    bool ContrastWhite = true;
    bool ContrastBlack = true;
    bool WhiteSheet = true;
    bool BlackPaint = true;
    float Gamma = 1.0f;
    // The suppression coefficient in force once the background question has
    // been answered.
    long double BackgroundCoefficient = 1.0L;
    bool AutoCorrection = false;
};

enum class BackgroundAnswer { Special, Usual, Cancel };

struct Answers {
    bool GoOnWhenBlackNearWhite = true;
    BackgroundAnswer Background = BackgroundAnswer::Usual;
};

enum class Outcome {
    Built,
    Abandoned,
    NotCovered, // the automatic point search would be needed
};

struct Result {
    Outcome Status = Outcome::Built;
    bool AskedBlackNearWhite = false;
    bool AskedBackground = false;

    // The points the tables are built from: taken from the regions, the black
    // one damped, then one of them replaced by the gray point if there is one.
    TColorTriple White = ColorTriple(255, 255, 255);
    TColorTriple Black = ColorTriple(0, 0, 0);
    bool HasGray = false;
    TColorTriple Gray;
    bool GrayIsWhite = false;

    TColorTriple WhiteSource, WhiteTarget, BlackSource, BlackTarget;
    bool UseDamping = false;
    int DampedChannel = 1; // 1 blue, 2 green, 3 red
    FloatTable DampingCurve{};
    std::array<ByteTable, 3> Tables{}; // blue, green, red
    bool UseBrightness = false;
    FloatTable BrightnessFactors{};

    // Corrected pixels, top row first, 3 * width bytes per row.
    std::vector<uint8_t> Corrected;
    // The image's stored points passed through the tables.
    TColorTriple NewWhitePoint, NewBlackPoint;
};

// Makes the white point neutral at level v (255 with contrast, else its own
// largest channel). Without a white sheet the image's own white point is the
// source: it is first seen through tables that would make the white point
// neutral, and then shifted so that its largest channel lands on v.
inline void WhiteMapping(TColorTriple white, TColorTriple imageWhite, bool whiteSheet, bool contrastWhite,
                         TColorTriple& source, TColorTriple& target) {
    if (whiteSheet) {
        source = white;
        const uint8_t v = contrastWhite ? 255 : MaxOf(white);
        target = ColorTriple(v, v, v);
        return;
    }
    source = imageWhite;
    const int v = contrastWhite ? 255 : MaxOf(imageWhite);
    int mapped[3];
    for (int i = 0; i < 3; ++i)
        mapped[i] = LinearTable(0, 0, Channel(white, i), MinOf(white))[Channel(imageWhite, i)];
    const int largest = std::max({mapped[0], mapped[1], mapped[2]});
    for (int i = 0; i < 3; ++i)
        Channel(target, i) = static_cast<uint8_t>(std::clamp(mapped[i] + (v - largest), 0, 255));
}

// The mirror image for the black point: neutral at 0 with contrast, else at
// its own smallest channel.
inline void BlackMapping(TColorTriple black, TColorTriple imageBlack, bool blackPaint, bool contrastBlack,
                         TColorTriple& source, TColorTriple& target) {
    if (blackPaint) {
        source = black;
        const uint8_t v = contrastBlack ? 0 : MinOf(black);
        target = ColorTriple(v, v, v);
        return;
    }
    source = imageBlack;
    const int v = contrastBlack ? 0 : MinOf(imageBlack);
    int mapped[3];
    for (int i = 0; i < 3; ++i)
        mapped[i] = LinearTable(Channel(black, i), MinOf(black), 255, 255)[Channel(imageBlack, i)];
    const int smallest = std::min({mapped[0], mapped[1], mapped[2]});
    for (int i = 0; i < 3; ++i)
        Channel(target, i) = static_cast<uint8_t>(std::clamp(mapped[i] - (smallest - v), 0, 255));
}

// The whole "Correct image" run on one image.
inline Result CorrectWithRegions(const Pixels& image, TColorTriple imageWhitePoint,
                                 TColorTriple imageBlackPoint, const Regions& regions,
                                 const Settings& settings, const Answers& answers) {
    Result out;

    const bool needsSearch =
        (settings.WhiteLevel != 0 && !regions.White) || (settings.BlackLevel != 0 && !regions.Black);
    if (needsSearch && settings.AutoCorrection) {
        out.Status = Outcome::NotCovered;
        return out;
    }

    TColorTriple white = ColorTriple(255, 255, 255);
    TColorTriple black = ColorTriple(0, 0, 0);
    bool pointFromRegion = false;

    if (regions.White && settings.WhiteLevel != 0) {
        pointFromRegion = true;
        const TRect r = *regions.White;
        switch (settings.WhiteLevel) {
        case 1:
            white = Brightest(image, r, false);
            break;
        case 2:
            white = Brightest(image, r, true);
            if (white == ColorTriple(0, 0, 0))
                white = Brightest(image, r, false);
            break;
        case 3:
            white = DominantAverage(image, r);
            break;
        default:
            white = Darkest(image, r, true);
            break;
        }
    }
    if (regions.Black && settings.BlackLevel != 0) {
        pointFromRegion = true;
        const TRect r = *regions.Black;
        switch (settings.BlackLevel) {
        case 1:
            black = Darkest(image, r, false);
            break;
        case 2:
            black = Darkest(image, r, true);
            if (black == ColorTriple(255, 255, 255))
                black = Darkest(image, r, false);
            break;
        case 3:
            black = DominantAverage(image, r);
            break;
        default:
            black = Brightest(image, r, true);
            break;
        }
    }
    if (regions.Gray) {
        out.HasGray = true;
        out.Gray = DominantAverage(image, *regions.Gray);
    }

    if (pointFromRegion) {
        bool near = false;
        for (int i = 0; i < 3; ++i)
            if (static_cast<long double>(Channel(black, i)) >
                0.9L * static_cast<long double>(Channel(white, i)))
                near = true;
        if (near) {
            out.AskedBlackNearWhite = true;
            if (!answers.GoOnWhenBlackNearWhite) {
                out.Status = Outcome::Abandoned;
                return out;
            }
        }
    }

    // Background: the channel whose spread is smallest against the largest.
    {
        int spread[3];
        for (int i = 0; i < 3; ++i)
            spread[i] = std::abs(Channel(white, i) - Channel(black, i));
        int largest = std::max({spread[0], spread[1], spread[2]});
        if (largest == 0)
            largest = 1;
        int damped = 0;
        long double smallestRatio = static_cast<long double>(spread[0]) / largest;
        for (int i = 1; i < 3; ++i) {
            const long double ratio = static_cast<long double>(spread[i]) / largest;
            if (ratio < smallestRatio) {
                smallestRatio = ratio;
                damped = i;
            }
        }
        out.DampedChannel = damped + 1;
        if (smallestRatio <= 0.5L) {
            out.AskedBackground = true;
            if (answers.Background == BackgroundAnswer::Cancel) {
                out.Status = Outcome::Abandoned;
                return out;
            }
            if (answers.Background == BackgroundAnswer::Special) {
                out.UseDamping = true;
                const float rampGamma = static_cast<float>(1.0L / settings.BackgroundCoefficient);
                out.DampingCurve = GammaRamp(MaxOf(white), rampGamma);
                Channel(black, damped) = ClampRound(static_cast<long double>(out.DampingCurve[MaxOf(black)]) *
                                                    Channel(black, damped));
            }
        }
    }

    bool contrastWhite = settings.ContrastWhite;
    bool contrastBlack = settings.ContrastBlack;
    bool whiteSheet = settings.WhiteSheet;
    bool blackPaint = settings.BlackPaint;

    if (out.HasGray) {
        const int hi = MaxOf(imageWhitePoint);
        const int lo = MaxOf(imageBlackPoint);
        const long double threshold = RoundHalfEven(static_cast<long double>(hi - lo) * 0.3L) + lo;
        if (static_cast<long double>(MaxOf(out.Gray)) > threshold) {
            out.GrayIsWhite = true;
            white = out.Gray;
            contrastWhite = false;
            whiteSheet = true;
        } else {
            black = out.Gray;
            contrastBlack = false;
            blackPaint = true;
        }
    }

    out.White = white;
    out.Black = black;
    WhiteMapping(white, imageWhitePoint, whiteSheet, contrastWhite, out.WhiteSource, out.WhiteTarget);
    BlackMapping(black, imageBlackPoint, blackPaint, contrastBlack, out.BlackSource, out.BlackTarget);
    for (int i = 0; i < 3; ++i)
        out.Tables[static_cast<std::size_t>(i)] =
            LinearTable(Channel(out.BlackSource, i), Channel(out.BlackTarget, i), Channel(out.WhiteSource, i),
                        Channel(out.WhiteTarget, i));

    out.UseBrightness = settings.Gamma != 1.0f;
    if (out.UseBrightness)
        out.BrightnessFactors = GammaFactors(settings.Gamma);

    // The pixels: damping, then the tables, then brightness.
    out.Corrected.resize(static_cast<std::size_t>(image.Width) * image.Height * 3);
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            TColorTriple c = image.At(x, y);
            if (out.UseDamping) {
                const int k = out.DampedChannel - 1;
                const uint8_t others = std::max(Channel(c, (k + 1) % 3), Channel(c, (k + 2) % 3));
                Channel(c, k) =
                    ClampRound(static_cast<long double>(out.DampingCurve[others]) * Channel(c, k));
            }
            for (int i = 0; i < 3; ++i)
                Channel(c, i) = out.Tables[static_cast<std::size_t>(i)][Channel(c, i)];
            if (out.UseBrightness) {
                const long double factor = out.BrightnessFactors[MaxOf(c)];
                for (int i = 0; i < 3; ++i)
                    Channel(c, i) = static_cast<uint8_t>(
                        std::min<long double>(255.0L, RoundHalfEven(Channel(c, i) * factor)));
            }
            uint8_t* p = out.Corrected.data() + (static_cast<std::size_t>(y) * image.Width + x) * 3;
            p[0] = c.B;
            p[1] = c.G;
            p[2] = c.R;
        }

    for (int i = 0; i < 3; ++i) {
        Channel(out.NewWhitePoint, i) = out.Tables[static_cast<std::size_t>(i)][Channel(imageWhitePoint, i)];
        Channel(out.NewBlackPoint, i) = out.Tables[static_cast<std::size_t>(i)][Channel(imageBlackPoint, i)];
    }
    return out;
}

} // namespace referencecorrection
