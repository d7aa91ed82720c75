// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSizeLimit.h"
#include "platform/Registry.h"

#include "mainwin/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <QDir>

#include <array>
#include <climits>
#include <csignal>
#include <cstdint>
#include <sys/resource.h>
#include <vector>

using namespace platform;

namespace {

class Registry : public testing::Test {
protected:
    void SetUp() override { ResetSettingsStore(); }
};

std::vector<uint8_t> Pattern(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + 3); // zeros, newlines and brackets included
    return bytes;
}

TEST_F(Registry, LivesInTheUsersConfigurationFolder) {
    const QString expected =
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Quillfen Studio/Huebrook 3.89.conf");
    EXPECT_EQ(SettingsFileName(), expected);
    ASSERT_TRUE(WriteRegInteger(QString(), "Probe", 1));
    EXPECT_TRUE(QFile::exists(expected));
}

// Values written in this run and values parsed from the file must both come
// back, so every case is read twice: once as written and once after the file
// was reloaded from disk.
TEST_F(Registry, ValuesRoundTripThroughTheFile) {
    const std::vector<uint8_t> blob = Pattern(324);
    ASSERT_TRUE(WriteRegString("DirSection", "ImageDirectory", "/home/ü/Pictures, old=1;x"));
    ASSERT_TRUE(WriteRegString("Recent File List", "File1", "/tmp/a b.jpg"));
    ASSERT_TRUE(WriteRegString(QString(), "Empty", QString()));
    ASSERT_TRUE(WriteRegInteger(QString(), "Negative", INT_MIN));
    ASSERT_TRUE(WriteRegInteger("DirSection", "Positive", INT_MAX));
    ASSERT_TRUE(WriteRegBinary(QString(), "Blob", blob.data(), blob.size()));
    ASSERT_TRUE(WriteRegBinary(QString(), "EmptyBlob", nullptr, 0));

    for (bool fromDisk : {false, true}) {
        SCOPED_TRACE(fromDisk ? "from disk" : "as written");
        if (fromDisk)
            ReloadSettingsFromDisk();
        EXPECT_EQ(ReadRegString("DirSection", "ImageDirectory", "-"), "/home/ü/Pictures, old=1;x");
        EXPECT_EQ(ReadRegString("Recent File List", "File1", "-"), "/tmp/a b.jpg");
        EXPECT_EQ(ReadRegString(QString(), "Empty", "-"), "");
        EXPECT_EQ(ReadRegInteger(QString(), "Negative", 0), INT_MIN);
        EXPECT_EQ(ReadRegInteger("DirSection", "Positive", 0), INT_MAX);
        // A section is its own sub-key.
        EXPECT_EQ(ReadRegInteger(QString(), "Positive", 5), 5);

        std::vector<uint8_t> read(blob.size());
        EXPECT_TRUE(ReadRegBinary(QString(), "Blob", read.data(), read.size()));
        EXPECT_EQ(read, blob);
        const std::optional<QByteArray> empty = ReadRegBinaryValue(QString(), "EmptyBlob");
        ASSERT_TRUE(empty.has_value());
        EXPECT_TRUE(empty->isEmpty());
    }
}

TEST_F(Registry, MissingOrForeignValuesGiveTheDefault) {
    WriteSettingsFile("[General]\n"
                      "Number=12\n"
                      "Text=hello\n"
                      "Digits=\"34\"\n"
                      "NotANumber=12abc\n"
                      "TooLarge=4294967296\n"
                      "Fraction=1.5\n"
                      "List=1, 2\n"
                      "Blob=@ByteArray(abc)\n");
    EXPECT_EQ(ReadRegInteger(QString(), "Number", -1), 12);
    EXPECT_EQ(ReadRegInteger(QString(), "Digits", -1), 34);
    for (const char* name : {"Missing", "Text", "NotANumber", "TooLarge", "Fraction", "List", "Blob"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadRegInteger(QString(), name, -1), -1);
    }
    EXPECT_EQ(ReadRegString(QString(), "Text", "-"), "hello");
    for (const char* name : {"Missing", "List", "Blob"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadRegString(QString(), name, "-"), "-");
    }
    EXPECT_EQ(ReadRegString("Other", "Text", "-"), "-");
    EXPECT_EQ(ReadRegBinaryValue(QString(), "Blob"), QByteArray("abc"));
    for (const char* name : {"Missing", "Text", "Number"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadRegBinaryValue(QString(), name).has_value());
        uint8_t byte = 0x5A;
        EXPECT_FALSE(ReadRegBinary(QString(), name, &byte, 1));
        EXPECT_EQ(byte, 0x5A);
    }
}

TEST_F(Registry, BinaryReadsNeedTheExactSize) {
    const std::vector<uint8_t> blob = Pattern(324);
    ASSERT_TRUE(WriteRegBinary(QString(), "LocalSettings", blob.data(), blob.size()));
    for (std::size_t size : {std::size_t(0), std::size_t(323), std::size_t(325)}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> buffer(size + 8, 0xEE);
        EXPECT_FALSE(ReadRegBinary(QString(), "LocalSettings", buffer.data(), size));
        EXPECT_EQ(buffer, std::vector<uint8_t>(size + 8, 0xEE));
    }
}

// Whatever lies where the settings file should be, reading gives defaults
// (and what can still be parsed), and writing either repairs the store or
// reports failure.
TEST_F(Registry, DamagedStoreFallsBackToDefaults) {
    ASSERT_TRUE(WriteRegInteger(QString(), "Kept", 7));
    ASSERT_TRUE(WriteRegString("DirSection", "LanguageFileName", "Deutsch.ini"));
    const QByteArray good = SettingsFileContent();
    QByteArray junk(300, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 151 + 17) & 0xFF);

    const struct {
        const char* Name;
        QByteArray Content;
        int Kept; // what "Kept" reads as
    } cases[] = {
        {"binary junk", junk, -1},
        {"unterminated section", "[DirSect", -1},
        {"truncated mid-section", good.left(good.indexOf("LanguageFileName") + 10), 7},
        {"empty", QByteArray(), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteSettingsFile(c.Content);
        EXPECT_EQ(ReadRegInteger(QString(), "Kept", -1), c.Kept);
        EXPECT_EQ(ReadRegString("DirSection", "LanguageFileName", "English.ini"), "English.ini");
        // The first write may report the loss of what could not be parsed;
        // after it the store works again.
        (void)WriteRegInteger(QString(), "Repair", 1);
        EXPECT_TRUE(WriteRegInteger(QString(), "Repair", 2));
        ReloadSettingsFromDisk();
        EXPECT_EQ(ReadRegInteger(QString(), "Repair", 0), 2);
        EXPECT_EQ(ReadRegInteger(QString(), "Kept", -1), c.Kept);
    }

    SCOPED_TRACE("a folder in place of the file");
    ResetSettingsStore();
    ASSERT_TRUE(QDir().mkpath(SettingsFileName()));
    EXPECT_EQ(ReadRegInteger(QString(), "Kept", -1), -1);
    EXPECT_FALSE(WriteRegInteger(QString(), "Kept", 8));
    EXPECT_TRUE(QFileInfo(SettingsFileName()).isDir());
    QDir(SettingsFileName()).removeRecursively();
}

// A file size limit makes writes fail the way a full disk does. A short value
// matters most: the whole new file sits in one write buffer, so the failure
// shows only when the buffer is flushed at the end.
TEST_F(Registry, FailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(WriteRegString("DirSection", "PaletteFileName", "/home/user/colours.col"));
    const QByteArray before = SettingsFileContent();
    ASSERT_FALSE(before.isEmpty());
    const std::vector<uint8_t> blob = Pattern(4096);

    for (bool shortValue : {true, false}) {
        SCOPED_TRACE(shortValue ? "short value" : "long value");
        {
            TFileSizeLimit limit(before.size() + 8);
            ASSERT_TRUE(limit.Active);
            EXPECT_FALSE(shortValue
                             ? WriteRegString("DirSection", "ImageDirectory", "/home/user/Pictures/Holidays")
                             : WriteRegBinary(QString(), "ConfigSettings", blob.data(), blob.size()));
        }
        EXPECT_EQ(SettingsFileContent(), before);
        const QStringList files = QFileInfo(SettingsFileName()).dir().entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(files, QStringList{"Huebrook 3.89.conf"});
    }

    // Nothing of the refused values lingers to be written later.
    EXPECT_TRUE(WriteRegInteger(QString(), "ConfigSettingsSize", int(blob.size())));
    ReloadSettingsFromDisk();
    EXPECT_FALSE(ReadRegBinaryValue(QString(), "ConfigSettings").has_value());
    EXPECT_EQ(ReadRegString("DirSection", "ImageDirectory", "-"), "-");
    EXPECT_EQ(ReadRegString("DirSection", "PaletteFileName", QString()), "/home/user/colours.col");
}

} // namespace
