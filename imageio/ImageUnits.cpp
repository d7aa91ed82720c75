// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ImageUnits.h"

#include "engine/Types.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace {
// One inch is exactly 0.0254 metres; the second constant is its reciprocal, so both conversions
// multiply.
constexpr long double MetresPerInch = 0.0254L;
constexpr long double InchesPerMetre = 39.370078740157480317L;
} // namespace

// Example: 2835 pixels per metre times 0.0254 is 72.009, which rounds to 72 dpi.
int32_t DpiFromPixelsPerMeter(int32_t pixelsPerMeter) {
    return int32_t(Round((long double)pixelsPerMeter * MetresPerInch));
}

// Example: 72 dpi times 39.37 is 2834.6, which rounds to 2835; a round trip through both functions
// keeps 72.
int32_t PixelsPerMeterFromDpi(int32_t dpi) {
    return int32_t(Round((long double)dpi * InchesPerMetre));
}

long double PixelsToUnit(int32_t pixels, int32_t pixelsPerMeter, TSizeUnit unit) {
    switch (unit) {
    case UnitInches:
        // Divides by the dpi as a real number: 720 pixels at 2835 per metre are 9.9988 inches.
        return pixels / ((long double)pixelsPerMeter * MetresPerInch);
    case UnitCentimeters:
        // Pixels per centimetre are a hundredth of the per-metre value, so 720 pixels at 2835 per
        // metre are 25.397 cm.
        return (long double)pixels * 100 / pixelsPerMeter;
    default:
        return pixels;
    }
}

int64_t UnitToPixels(long double value, int32_t pixelsPerMeter, TSizeUnit unit) {
    switch (unit) {
    case UnitInches:
        // Rounded to the nearest pixel: 2 inches at 2835 per metre give 144.018, so 144.
        return Round(value * MetresPerInch * pixelsPerMeter);
    case UnitCentimeters:
        // Example: 5 cm at 2835 per metre give 141.75, so 142.
        return Round(value * 0.01L * pixelsPerMeter);
    default:
        return Round(value);
    }
}

QString LengthText(long double value) {
    char buffer[64];
    // Fixed notation with four decimals and a point whatever the locale, so 1.5 becomes "1.5000"
    // and then "1.500".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, int(result.ptr - buffer)).left(5);
}

QString UnitText(int32_t pixels, int32_t pixelsPerMeter, TSizeUnit unit) {
    if (unit == UnitPixels)
        return QString::number(pixels);
    return LengthText(PixelsToUnit(pixels, pixelsPerMeter, unit));
}

bool ParseUnitText(const QString& text, int32_t pixelsPerMeter, TSizeUnit unit, int64_t& pixels) {
    const QString trimmed = text.trimmed();
    if (unit == UnitPixels) {
        // Pixels take only an optional sign and digits; toLongLong also refuses numbers too big
        // for 64 bits.
        static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
        bool ok = false;
        const qlonglong value = trimmed.toLongLong(&ok);
        if (!whole.match(trimmed).hasMatch() || !ok)
            return false;
        pixels = value;
        return true;
    }
    // Lengths allow forms such as "12", "12.", "12.5" and ".5"; a comma or an exponent is refused.
    static const QRegularExpression real(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!real.match(trimmed).hasMatch())
        return false;
    const QByteArray bytes = trimmed.toLatin1();
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over.
    const char* begin = bytes.constData() + (bytes.startsWith('+') ? 1 : 0);
    long double value = 0;
    const auto result = std::from_chars(begin, bytes.constData() + bytes.size(), value);
    // Values beyond a billion are refused before conversion. Negative values pass and are left to
    // the callers' check for at least one pixel.
    if (result.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > 1e9L)
        return false;
    pixels = UnitToPixels(value, pixelsPerMeter, unit);
    return true;
}
