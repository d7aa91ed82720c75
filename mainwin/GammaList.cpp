// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/GammaList.h"

#include "mainwin/Settings.h"
#include "platform/Registry.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {

// Judged on the stored bits, so that the answer does not depend on how the
// processor treats encodings it does not support: a set sign bit, the
// all-ones exponent (infinities and NaNs) and an unnormal (exponent set but
// integer bit clear, which the processor refuses as an operand) are rejected.
bool IsUsableGamma(const uint8_t* bytes) {
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | bytes[i];
    const unsigned signAndExponent = unsigned(bytes[8]) | (unsigned(bytes[9]) << 8);
    const unsigned exponent = signAndExponent & 0x7FFF;
    if (signAndExponent & 0x8000)
        return false;
    if (exponent == 0x7FFF)
        return false;
    return exponent == 0 || (mantissa >> 63) != 0;
}

bool ReadValues(TStream& stream, int32_t count, TGammaValues& values) {
    if (count < 0 || uint64_t(count) * ExtendedSize > stream.Remaining())
        return false;
    TGammaValues read;
    read.reserve(std::size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t bytes[ExtendedSize];
        if (!stream.Read(bytes, sizeof(bytes)) || !IsUsableGamma(bytes))
            return false;
        read.push_back(ExtendedToLongDouble(bytes));
    }
    values = std::move(read);
    return true;
}

} // namespace

TGammaValues BuiltInGammaList() {
    return {1.40L, 1.70L, 2.20L};
}

QString GammaText(long double value) {
    // Wide enough for the largest finite long double written out in full.
    char text[std::numeric_limits<long double>::max_exponent10 + 16];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(text, result.ptr - text);
}

std::vector<uint8_t> GammaBuffer(const TGammaValues& values) {
    TMemoryStream stream;
    if (!WriteGammaList(stream, values))
        return {};
    return stream.Data();
}

bool ParseGammaBuffer(const uint8_t* data, std::size_t size, TGammaValues& values) {
    if (size < 4)
        return false;
    TMemoryStream stream(data, size);
    int32_t count = 0;
    if (!stream.ReadInt32(count) || count < 0 || uint64_t(count) * ExtendedSize != size - 4)
        return false;
    return ReadValues(stream, count, values);
}

bool WriteGammaList(TStream& stream, const TGammaValues& values) {
    if (values.size() > std::size_t(std::numeric_limits<int32_t>::max()))
        return false;
    if (!stream.WriteInt32(static_cast<int32_t>(values.size())))
        return false;
    for (long double value : values) {
        uint8_t bytes[ExtendedSize];
        LongDoubleToExtended(value, bytes);
        if (!stream.Write(bytes, sizeof(bytes)))
            return false;
    }
    return true;
}

bool ReadGammaList(TStream& stream, TGammaValues& values) {
    int32_t count = 0;
    return stream.ReadInt32(count) && ReadValues(stream, count, values);
}

bool LoadGammaList(TGammaValues& values) {
    const int storedSize = platform::ReadRegInteger(QString(), SettingsNames::GammasBufSize, 0);
    if (storedSize > 0) {
        const std::optional<QByteArray> bytes =
            platform::ReadRegBinaryValue(QString(), SettingsNames::GammasBuffer);
        if (bytes && bytes->size() == storedSize &&
            ParseGammaBuffer(reinterpret_cast<const uint8_t*>(bytes->constData()),
                             static_cast<std::size_t>(bytes->size()), values))
            return true;
    }
    values = BuiltInGammaList();
    return false;
}

bool SaveGammaList(const TGammaValues& values) {
    const std::vector<uint8_t> bytes = GammaBuffer(values);
    if (bytes.empty() || bytes.size() > std::size_t(std::numeric_limits<int>::max()))
        return false;
    // Both values are attempted even when the first reports failure, as for
    // the working parameters.
    const bool sizeWritten =
        platform::WriteRegInteger(QString(), SettingsNames::GammasBufSize, static_cast<int>(bytes.size()));
    const bool bytesWritten =
        platform::WriteRegBinary(QString(), SettingsNames::GammasBuffer, bytes.data(), bytes.size());
    return sizeWritten && bytesWritten;
}
