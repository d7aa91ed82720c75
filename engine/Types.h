// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small value types shared by every part of the colour engine.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

// One 24-bit pixel exactly as it lies in memory: Blue, Green, Red.
struct TColorTriple {
    uint8_t B = 0;
    uint8_t G = 0;
    uint8_t R = 0;

    friend bool operator==(const TColorTriple&, const TColorTriple&) = default;
};
static_assert(sizeof(TColorTriple) == 3);

// Built from (R, G, B) in reading order, stored B, G, R.
constexpr TColorTriple ColorTriple(uint8_t r, uint8_t g, uint8_t b) { return TColorTriple{b, g, r}; }

// A 32-bit colour value: red in the low byte, then green, then blue.
using TColorRef = uint32_t;

constexpr TColorRef RGBColor(uint8_t r, uint8_t g, uint8_t b) {
    return TColorRef(r) | (TColorRef(g) << 8) | (TColorRef(b) << 16);
}
constexpr uint8_t RedOf(TColorRef c) { return uint8_t(c); }
constexpr uint8_t GreenOf(TColorRef c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueOf(TColorRef c) { return uint8_t(c >> 16); }
constexpr TColorTriple TripleOf(TColorRef c) { return ColorTriple(RedOf(c), GreenOf(c), BlueOf(c)); }
constexpr TColorRef ColorRefOf(TColorTriple t) { return RGBColor(t.R, t.G, t.B); }

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Left, Top, Right, Bottom; Right and Bottom are exclusive.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect NormalizedRect(TRect r) {
    if (r.Left > r.Right)
        std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom)
        std::swap(r.Top, r.Bottom);
    return r;
}

// The rectangle to visit: the normalised Rect, or the whole image when Rect is
// null, always clipped to the image so that a stray rectangle cannot reach
// outside the pixel rows.
inline TRect VisitedRect(const TRect* rect, int32_t width, int32_t height) {
    TRect r = rect ? NormalizedRect(*rect) : TRect{0, 0, width, height};
    r.Left = std::clamp(r.Left, 0, width);
    r.Right = std::clamp(r.Right, 0, width);
    r.Top = std::clamp(r.Top, 0, height);
    r.Bottom = std::clamp(r.Bottom, 0, height);
    return r;
}

// Progress of a long kernel: receives the fraction done (0..1) after each row
// and returns false to ask the kernel to stop. An empty callback never stops.
using TProgressCallback = std::function<bool(float)>;

inline bool ContinueAfter(const TProgressCallback& progress, float fractionDone) {
    return !progress || progress(fractionDone);
}

// Rounding to the nearest integer with ties to the even neighbour, done on the
// 80-bit extended value (the default rounding mode of the processor).
inline int64_t Round(long double value) { return static_cast<int64_t>(std::nearbyintl(value)); }

// Dropping the fraction toward zero.
inline int64_t Trunc(long double value) { return static_cast<int64_t>(value); }

inline uint8_t ClampToByte(int64_t value) { return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255)); }
