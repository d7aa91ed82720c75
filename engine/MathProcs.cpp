// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/MathProcs.h"

#include <cmath>

void BuildLinearTable(TToneTable& table, uint8_t in1, uint8_t out1, uint8_t in2, uint8_t out2) {
    // Slope and offset are kept as 32-bit floats; their rounding shapes the table.
    const float slope = in1 == in2 ? 255.0f : static_cast<float>((long double)(int(out2) - int(out1)) /
                                                                 (long double)(int(in2) - int(in1)));
    // offset is chosen so that i = in1 lands on out1. With in1 = in2 = 100 and out1 = 0, the slope
    // is 255 and the offset 25500, so i = 100 gives 0 and i = 101 gives 255: the hard step.
    const float offset = static_cast<float>((long double)in1 * slope - (long double)out1);
    for (int i = 0; i < 256; ++i)
        table[i] = ClampToByte(Round((long double)i * slope - (long double)offset));
}

namespace {

// One coordinate of a cubic Bezier whose two inner control points share one value.
long double BezierValue(long double t, long double start, long double control, long double end) {
    const long double s = 1.0L - t;
    return std::pow(s, 3.0L) * start + 3.0L * std::pow(s, 2.0L) * t * control +
           3.0L * s * std::pow(t, 2.0L) * control + std::pow(t, 3.0L) * end;
}

long double ClampChannel(long double v) { return std::clamp(v, 0.0L, 255.0L); }

} // namespace

void BuildCurveTable(TPoint p0, TPoint p1, TPoint p2, TToneTable& table) {
    const long double x0 = p0.X, y0 = p0.Y, x1 = p1.X, y1 = p1.Y, x2 = p2.X, y2 = p2.Y;
    const long double slope = p2.X == p0.X ? 255.0L : (y2 - y0) / (x2 - x0);
    const long double intercept = y2 - slope * x2;
    for (int i = 0; i < 256; ++i) {
        // Entries strictly between the end points are cleared here and then written by the sampled
        // curve below; the end points and the entries outside them keep the line.
        if (p0.X < i && i < p2.X)
            table[i] = 0;
        else
            table[i] = static_cast<uint8_t>(Round(ClampChannel(slope * i + intercept)));
    }
    // With no whole value strictly between the ends the straight line is all
    // there is; the curve would only overwrite its end points.
    if (p2.X - p0.X < 2)
        return;

    constexpr long double step = 0.001L;
    long double t1 = 0.0L;
    // Finds the first parameter, in steps of 0.001, at which the curve's x, truncated, equals
    // p1.X.
    while (t1 <= 1.0L) {
        if (Trunc(BezierValue(t1, x0, x1, x2)) == p1.X)
            break;
        t1 += step;
    }
    // The inner control value that makes the curve pass through p1 at t1.
    const long double s1 = 1.0L - t1;
    // Solves y1 = s³·y0 + 3s²t·c + 3st²·c + t³·y2 for the shared control c.
    const long double control = (y1 - std::pow(s1, 3.0L) * y0 - std::pow(t1, 3.0L) * y2) /
                                (3.0L * std::pow(s1, 2.0L) * t1 + 3.0L * std::pow(t1, 2.0L) * s1);
    for (long double t = 0.0L; t <= 1.0L; t += step) {
        const long double x = ClampChannel(BezierValue(t, x0, x1, x2));
        const long double y = ClampChannel(BezierValue(t, y0, control, y2));
        // x and y are clamped to 0..255 before truncation, so the index stays inside the table; a
        // later sample that lands on the same index overwrites an earlier one.
        table[static_cast<std::size_t>(Trunc(x))] = static_cast<uint8_t>(Trunc(y));
    }
}

namespace {

// The exponent is never above 1: gamma above 1 uses its reciprocal.
long double GammaExponent(float gamma) { return gamma > 1.0f ? 1.0L / gamma : (long double)gamma; }

} // namespace

void BuildGammaFactors(TFloatTable& factors, float gamma) {
    const long double e = GammaExponent(gamma);
    // Entry 0 is set on its own to avoid dividing by zero.
    factors[0] = 0.0f;
    for (int i = 1; i < 256; ++i) {
        const long double u = (long double)i / 255.0L;
        // Gamma 2 (e = 0.5) at i = 64 gives g = 255·√(64/255) ≈ 127.8 and a factor ≈ 2.0. Gamma
        // 0.5 uses the mirrored curve, giving 255 − 255·√(191/255) ≈ 34.3 and a factor ≈ 0.54.
        const float g = gamma >= 1.0f ? static_cast<float>(255.0L * std::pow(u, e))
                                      : static_cast<float>(255.0L - 255.0L * std::pow(1.0L - u, e));
        factors[i] = static_cast<float>((long double)g / i);
    }
}

void BuildGammaRamp(uint8_t count, TFloatTable& ramp, float gamma) {
    const long double e = GammaExponent(gamma);
    if (count > 0) {
        for (int i = 0; i <= count; ++i) {
            const long double u = (long double)i / count;
            ramp[i] = gamma >= 1.0f ? static_cast<float>(std::pow(u, e))
                                    : static_cast<float>(1.0L - std::pow(1.0L - u, e));
        }
    }
    // Entry count is rewritten here as 1.0, and count 0 leaves the whole ramp at 1.0.
    for (int i = count; i < 256; ++i)
        ramp[i] = 1.0f;
}

// Three compare-and-swap steps sort a, b and c ascending; any index other than 1 or 2 returns the
// maximum.
int32_t SortedOf3(int32_t a, int32_t b, int32_t c, int index) {
    if (a > b)
        std::swap(a, b);
    if (b > c)
        std::swap(b, c);
    if (a > b)
        std::swap(a, b);
    switch (index) {
    case 1:
        return a;
    case 2:
        return b;
    default:
        return c;
    }
}

uint8_t HistogramMean(const THistogram& hist) {
    // 64-bit sums cannot overflow: at most 256 counts of up to 2³²−1, each weighted by at most
    // 255.
    uint64_t weighted = 0, total = 0;
    for (int i = 0; i < 256; ++i) {
        weighted += uint64_t(i) * hist[i];
        total += hist[i];
    }
    if (total == 0)
        return 0;
    return ClampToByte(Round((long double)weighted / (long double)total));
}

uint8_t HistogramThreshold(const THistogram& hist, uint16_t count, uint8_t kind) {
    uint64_t sum = 0;
    // With hist[0] = 3, hist[1] = 5 and count 4, kind 1 returns 1; count 0 returns at once, with 0
    // for kind 1 and 255 for kind 2.
    if (kind == 1) {
        for (int v = 0; v < 256; ++v) {
            sum += hist[v];
            if (sum >= count)
                return static_cast<uint8_t>(v);
        }
        return 0;
    }
    if (kind == 2) {
        for (int v = 255; v >= 0; --v) {
            sum += hist[v];
            if (sum >= count)
                return static_cast<uint8_t>(v);
        }
        return 255;
    }
    return 0;
}
