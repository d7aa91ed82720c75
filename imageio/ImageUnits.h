// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Conversions between pixels, inches, centimetres and the resolution that a
// bitmap header keeps in pixels per metre.

#include <QString>

#include <cstdint>

enum TSizeUnit : int { UnitPixels = 0, UnitInches = 1, UnitCentimeters = 2 };

int32_t DpiFromPixelsPerMeter(int32_t pixelsPerMeter);
int32_t PixelsPerMeterFromDpi(int32_t dpi);
// A length in the unit; needs a positive resolution for inches and cm.
long double PixelsToUnit(int32_t pixels, int32_t pixelsPerMeter, TSizeUnit unit);
int64_t UnitToPixels(long double value, int32_t pixelsPerMeter, TSizeUnit unit);
// Four decimals with a point, cut to five characters: 12.3456 -> "12.34".
QString LengthText(long double value);
// The text of a pixel count in the unit: a whole number for pixels.
QString UnitText(int32_t pixels, int32_t pixelsPerMeter, TSizeUnit unit);
// Reads a length typed in the unit; false when it is not a number.
bool ParseUnitText(const QString& text, int32_t pixelsPerMeter, TSizeUnit unit, int64_t& pixels);
