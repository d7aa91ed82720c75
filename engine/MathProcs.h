// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small numeric building blocks: tone tables, the brightness factors and ramp,
// histogram statistics and the three-value sort. Tables are built once per
// processing run; kernels then only look values up.

#include "engine/Types.h"

#include <array>
#include <cstdint>

// 256 bytes indexed by an input channel value, giving the output value.
using TToneTable = std::array<uint8_t, 256>;
// 256 counters indexed by a channel value.
using THistogram = std::array<uint32_t, 256>;
// 256 32-bit floats; the float storage is part of every result built from them.
using TFloatTable = std::array<float, 256>;

// Straight tone line through (in1, out1) and (in2, out2); equal inputs give a
// hard step at in1.
void BuildLinearTable(TToneTable& table, uint8_t in1, uint8_t out1, uint8_t in2, uint8_t out2);

// Tone curve from p0 to p2 bent through p1 (a cubic Bezier with the two inner
// control points together); outside p0..p2 the line through p0 and p2.
void BuildCurveTable(TPoint p0, TPoint p1, TPoint p2, TToneTable& table);

// Per-brightness factors that lift (gamma above 1) or lower the brightness
// curve without changing channel ratios; gamma 1 gives factors of exactly 1.
void BuildGammaFactors(TFloatTable& factors, float gamma);

// A 0-to-1 ramp over entries 0..count, then 1.0.
void BuildGammaRamp(uint8_t count, TFloatTable& ramp, float gamma);

// The index-th smallest of three: 1 minimum, 2 median, 3 maximum.
int32_t SortedOf3(int32_t a, int32_t b, int32_t c, int index);

// Rounded mean channel value; 0 for an empty histogram.
uint8_t HistogramMean(const THistogram& hist);

// Kind 1: smallest v whose counts 0..v reach count (else 0).
// Kind 2: largest v whose counts v..255 reach count (else 255). Other kinds: 0.
uint8_t HistogramThreshold(const THistogram& hist, uint16_t count, uint8_t kind);
