// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/ExampleText.h"

#include <QStringDecoder>

#include <array>

namespace {

// Code page 1252 agrees with Latin-1 except at 0x80 to 0x9F; the five
// unassigned places there keep their control characters.
constexpr std::array<char16_t, 32> HighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t FromCodePage(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80] : char16_t(byte);
}

// The byte for a character, or -1 when the code page has none.
int ToCodePage(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (std::size_t i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] == c)
            return int(0x80 + i);
    return -1;
}

} // namespace

QString DecodeExampleText(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError())
        return text;
    QString western;
    western.reserve(qsizetype(bytes.size()));
    for (const char byte : bytes)
        western.append(QChar(FromCodePage(static_cast<unsigned char>(byte))));
    return western;
}

std::string EncodeExampleText(const QString& text) {
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (const QChar c : text) {
        const int byte = ToCodePage(c.unicode());
        if (byte < 0)
            return text.toStdString(); // UTF-8: nothing is lost
        bytes.push_back(static_cast<char>(byte));
    }
    // Code page text that happens to have UTF-8's shape would be read back
    // as UTF-8; such text goes as UTF-8 itself, which reads back the same.
    if (DecodeExampleText(bytes) != text)
        return text.toStdString();
    return bytes;
}
