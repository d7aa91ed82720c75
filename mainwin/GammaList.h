// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The favourite gamma values offered under the gamma edit, and the buffer in
// which they are kept (the settings value "GammasBuffer" and the gamma part of
// an example's state): a 32-bit little-endian count n, then n values as 80-bit
// extended floats of 10 bytes each, in list order.

#include "engine/Stream.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

using TGammaValues = std::vector<long double>;

// The list a first start shows, and what replaces a stored list that cannot
// be used.
TGammaValues BuiltInGammaList();

// The text of a list entry: two decimals, a point whatever the locale, no
// blanks ("1.40", "0.50").
QString GammaText(long double value);

std::vector<uint8_t> GammaBuffer(const TGammaValues& values);

// Accepts a buffer only when its count is not negative and matches its size
// exactly, and every value is a finite number without a sign bit (the list
// holds gamma values, and a NaN or infinity would reach the gamma edit);
// otherwise values stay as they are and the result is false.
[[nodiscard]] bool ParseGammaBuffer(const uint8_t* data, std::size_t size, TGammaValues& values);

// The same buffer inside a stream. Reading takes the count from the stream and
// bounds it by what the stream still holds; on failure values stay as they are
// and the stream position is undefined.
[[nodiscard]] bool WriteGammaList(TStream& stream, const TGammaValues& values);
[[nodiscard]] bool ReadGammaList(TStream& stream, TGammaValues& values);

// Reads "GammasBufSize" and "GammasBuffer" of the settings key; when they are
// missing, disagree or hold no usable list, values become the built-in list
// and the result is false.
bool LoadGammaList(TGammaValues& values);
[[nodiscard]] bool SaveGammaList(const TGammaValues& values);
