// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/ExampleText.h"

#include <gtest/gtest.h>

TEST(ExampleText, WesternTextIsWrittenInTheCodePageAndReadBack) {
    const QString german = QStringLiteral("Klicken Sie auf „Start“ – die Farben werden größer. 5 €");
    const std::string bytes = EncodeExampleText(german);
    EXPECT_EQ(bytes.size(), std::size_t(german.size()));
    EXPECT_EQ(static_cast<unsigned char>(bytes[bytes.size() - 1]), 0x80); // €
    EXPECT_EQ(DecodeExampleText(bytes), german);
}

TEST(ExampleText, FilesFromElsewhereReadInTheCodePage) {
    // "Größe" and "Übersicht" as a Windows system writes them.
    EXPECT_EQ(DecodeExampleText("Gr\xF6\xDF" "e"), QStringLiteral("Größe"));
    EXPECT_EQ(DecodeExampleText("\xDC" "bersicht \x84Start\x93"), QStringLiteral("Übersicht „Start“"));
    EXPECT_EQ(DecodeExampleText("plain"), QStringLiteral("plain"));
    EXPECT_EQ(DecodeExampleText(""), QString());
}

TEST(ExampleText, TextTheCodePageCannotHoldIsKeptAsUtf8) {
    for (const QString& text : {QStringLiteral("Καλημέρα"), QStringLiteral("Привет, мир"), QStringLiteral("日本語 ä")}) {
        const std::string bytes = EncodeExampleText(text);
        EXPECT_EQ(bytes, text.toStdString());
        EXPECT_EQ(DecodeExampleText(bytes), text);
    }
    // Code page text that looks like UTF-8 ("Ã¤" is what "ä" becomes when
    // UTF-8 is misread) still comes back as it was written.
    const QString lookalike = QStringLiteral("Ã¤");
    EXPECT_EQ(DecodeExampleText(EncodeExampleText(lookalike)), lookalike);
}
