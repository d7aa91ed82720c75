// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/RecentFiles.h"
#include "mainwin/Settings.h"
#include "mainwin/WorkingParameters.h"
#include "platform/Registry.h"

#include "mainwin/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using platform::ReadRegInteger;
using platform::WriteRegBinary;
using platform::WriteRegInteger;
using platform::WriteRegString;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies a record's whole object representation, padding and reserved bytes included, so that
// tests can compare records byte for byte; Record must be trivially copyable for memcpy to be
// valid.
template <typename Record> Bytes BytesOf(const Record& record) {
    Bytes bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

// Reverse of BytesOf; bytes must hold at least sizeof(Record) or memcpy reads past the vector, so
// callers pass images of exactly 128 or 324 bytes.
template <typename Record> Record RecordOf(const Bytes& bytes) {
    Record record;
    std::memcpy(&record, bytes.data(), sizeof(record));
    return record;
}

// Writes little-endian: byte i takes bits 8i to 8i+7, so 400 (0x190) becomes 0x90, 0x01, 0x00,
// 0x00; offset + 3 must lie inside the vector.
void PutInt32(Bytes& bytes, std::size_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

void Append(Bytes& bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void AppendInt32(Bytes& bytes, int32_t value) {
    // Grows by four first so that PutInt32 writes into the new tail and never past the end.
    bytes.resize(bytes.size() + 4);
    PutInt32(bytes, bytes.size() - 4, value);
}

// A record whose every byte differs from the defaults and from its neighbours.
Bytes Pattern(std::size_t size, uint8_t seed) {
    // Values wrap modulo 256, and because 37 is odd the first 256 bytes are all distinct; seed 1
    // gives 1, 38, 75, 112, and a 324-byte pattern repeats after byte 255.
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + 37 * i);
    return bytes;
}

// Given to DefaultConfigSettings and expected verbatim at offset 84 of the default image, so the
// default record carries whatever placement it is handed.
const TWindowPlacement CurrentPlacement{44, 0, 1, {-1, -1}, {-8, -8}, {120, 80, 920, 680}};

// Expected byte images, written out from the layout of the stored records.
Bytes DefaultConfigImage() {
    // 128 bytes, the size the config record must have for BytesOf to equal this image; every byte
    // not set below stays zero.
    Bytes image(128, 0);
    image[0] = 1;                              // new window
    const Bytes gamma{0x00, 0x00, 0x80, 0x3F}; // 1.0f
    std::copy(gamma.begin(), gamma.end(), image.begin() + 16);
    image[20] = 1; // Auto
    PutInt32(image, 28, 400);
    PutInt32(image, 32, 400);
    image[36] = image[37] = 2; // soft
    image[38] = image[39] = image[40] = image[41] = 1;
    PutInt32(image, 44, 10);
    image[48] = 1;                                          // one pass
    const Bytes one{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}; // 1.0 as 80-bit extended
    std::copy(one.begin(), one.end(), image.begin() + 52);
    image[68] = 1;
    PutInt32(image, 72, 2);
    image[76] = image[77] = image[78] = 1;
    const Bytes placement = BytesOf(CurrentPlacement);
    std::copy(placement.begin(), placement.end(), image.begin() + 84);
    return image;
}

Bytes DefaultLocalImage() {
    // 324 bytes for the local record; the name at 16 is a count byte followed by the characters,
    // the same form PrintFontName checks with its length in element 0.
    Bytes image(324, 0);
    PutInt32(image, 0, 1);
    PutInt32(image, 4, 1);
    image[8] = 1;
    // The value lies above INT32_MAX, so it goes through unsigned to keep its bit pattern in the
    // signed parameter.
    PutInt32(image, 12, int32_t(0x80000008u));
    const std::string font = "Times New Roman";
    image[16] = uint8_t(font.size());
    std::copy(font.begin(), font.end(), image.begin() + 17);
    PutInt32(image, 276, 8);
    PutInt32(image, 284, 1);
    PutInt32(image, 292, 1);
    image[296] = 1;
    PutInt32(image, 300, 8);
    image[304] = 1;
    image[312] = 1;
    image[316] = image[317] = 1;
    PutInt32(image, 320, 7);
    return image;
}

// The stream as this program writes it, around a record of any length.
Bytes ParameterStream(const Bytes& record, int32_t recordLength) {
    // Layout is int32 6, six signature bytes, int32 record length, record; with 128 bytes that is
    // 4 + 6 + 4 + 128 = 142. recordLength need not match record.size(), which lets the tests
    // declare lengths the bytes do not have.
    Bytes stream;
    AppendInt32(stream, 6);
    Append(stream, Bytes{'H', 'B', 'C', 'O', 'N', 'F'});
    AppendInt32(stream, recordLength);
    Append(stream, record);
    return stream;
}

TEST(SettingsRecords, DefaultsMatchTheStoredLayout) {
    // Comparing whole images rather than fields also proves padding and reserved bytes come out
    // zero.
    EXPECT_EQ(BytesOf(DefaultConfigSettings(CurrentPlacement)), DefaultConfigImage());
    EXPECT_EQ(BytesOf(DefaultLocalSettings()), DefaultLocalImage());
    // Read back through the accessor, the ten bytes written at 52 must give exactly 1.0.
    EXPECT_EQ(DefaultConfigSettings(CurrentPlacement).BackgroundValue(), 1.0L);
}

TEST(SettingsRecords, BackgroundValueKeepsEveryBit) {
    TConfigSettings settings;
    // 1e4000 and -2.5e-4000 lie outside the range of double, so equality shows the value is kept
    // at full long double width rather than passing through double.
    for (long double value : {0.0L, 0.3L, 1.0L / 3, -2.5e-4000L, 1e4000L}) {
        settings.SetBackgroundValue(value);
        EXPECT_EQ(settings.BackgroundValue(), value);
    }
    // Storing the value must leave these neighbouring reserved bytes at zero.
    EXPECT_EQ(settings.Reserved50[1], 0);
    EXPECT_EQ(settings.Reserved62[0], 0);
}

TEST(SettingsRecords, PrintFontNameIsCutAt255Bytes) {
    const struct {
        std::string Name;
        std::string Stored;
    } cases[] = {
        {"", ""},
        {"Arial", "Arial"},
        {std::string(255, 'x'), std::string(255, 'x')},
        {std::string(300, 'y'), std::string(255, 'y')},
        {"Schrift \xC3\xBC", "Schrift \xC3\xBC"},
    };
    // Starting from a 255-byte name means every shorter case also checks that the old tail gets
    // cleared.
    TLocalSettings settings = DefaultLocalSettings();
    settings.SetPrintFontName(std::string(255, 'z'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.size());
        // Cases cover empty, the 255-byte limit, 300 bytes cut to 255, and non-ASCII bytes, which
        // are counted and stored as bytes.
        settings.SetPrintFontName(c.Name);
        EXPECT_EQ(settings.PrintFontNameText(), c.Stored);
        // The count byte equals the stored length, so it never exceeds 255 and always fits in one
        // byte.
        EXPECT_EQ(settings.PrintFontName[0], c.Stored.size());
        // Nothing of a longer earlier name is left behind the new one.
        for (std::size_t i = 1 + c.Stored.size(); i < sizeof(settings.PrintFontName); ++i)
            ASSERT_EQ(settings.PrintFontName[i], 0) << i;
    }
}

TEST(WorkingParametersStream, WritesSignatureLengthAndRecord) {
    // A 128-byte pattern makes every field differ from the defaults, so a dropped, moved or
    // defaulted byte would show.
    const Bytes record = Pattern(128, 1);
    TMemoryStream stream;
    ASSERT_TRUE(WriteWorkingParameters(stream, RecordOf<TConfigSettings>(record)));
    EXPECT_EQ(stream.Data(), ParameterStream(record, 128));
    EXPECT_EQ(stream.Data().size(), 142u);
    // The constant must match the stream's real length; the store tests expect the same 142 as the
    // saved size.
    EXPECT_EQ(WorkingParametersStreamSize, 142u);

    TMemoryStream input(stream.Data());
    // The target starts as the defaults, so equality with record proves all 128 bytes were
    // replaced.
    TConfigSettings read = DefaultConfigSettings(CurrentPlacement);
    ASSERT_TRUE(ReadWorkingParameters(input, read, DefaultConfigSettings(CurrentPlacement)));
    EXPECT_EQ(BytesOf(read), record);
    // Nothing left over: the reader consumed exactly the header and the declared record.
    EXPECT_EQ(input.Remaining(), 0u);
}

// Every damaged stream leaves the record exactly as it was.
TEST(WorkingParametersStream, RefusesDamagedStreams) {
    const Bytes record = Pattern(128, 2);
    const Bytes good = ParameterStream(record, 128);
    // Offsets 4 to 9 hold the signature, so byte 9 is its last character.
    Bytes foreign = good;
    foreign[9] = 'X';
    // Both variants keep a matching prefix; refusing them shows the signature count must be
    // exactly 6, not just begin the right way.
    Bytes shortSignature;
    AppendInt32(shortSignature, 5);
    Append(shortSignature, Bytes{'H', 'B', 'C', 'O', 'N'});
    AppendInt32(shortSignature, 128);
    Append(shortSignature, record);
    Bytes longSignature;
    AppendInt32(longSignature, 7);
    Append(longSignature, Bytes{'H', 'B', 'C', 'O', 'N', 'F', 0});
    AppendInt32(longSignature, 128);
    Append(longSignature, record);

    const struct {
        const char* Name;
        Bytes Stream;
    } cases[] = {
        {"empty", {}},
        {"foreign signature", foreign},
        {"signature of 5", shortSignature},
        {"signature of 7", longSignature},
        {"cut in the signature", Bytes(good.begin(), good.begin() + 7)},
        {"cut in the length", Bytes(good.begin(), good.begin() + 12)},
        {"cut in the record", Bytes(good.begin(), good.begin() + 100)},
        {"one byte short", Bytes(good.begin(), good.end() - 1)},
        {"negative length", ParameterStream(record, -1)},
        {"most negative length", ParameterStream(record, INT32_MIN)},
        {"huge length", ParameterStream(record, INT32_MAX)},
        {"length past the end", ParameterStream(record, 129)},
    };
    // The starting record differs from both the stream's record and the defaults, so any partial
    // write on refusal would show.
    const Bytes before = Pattern(128, 99);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream input(c.Stream);
        TConfigSettings settings = RecordOf<TConfigSettings>(before);
        // Defaults are passed but must not be used on refusal; settings stay byte for byte as
        // before.
        EXPECT_FALSE(ReadWorkingParameters(input, settings, DefaultConfigSettings(CurrentPlacement)));
        EXPECT_EQ(BytesOf(settings), before);
    }
}

// A shorter record is completed from the defaults; of a longer one the rest
// is skipped, so that whatever follows in the stream is read in step.
TEST(WorkingParametersStream, OtherRecordLengthsStayInsideTheRecord) {
    // 200 bytes so that lengths above 128 have real data to skip.
    const Bytes stored = Pattern(200, 3);
    const Bytes defaults = DefaultConfigImage();
    for (int32_t length : {0, 1, 64, 127, 128, 129, 200}) {
        SCOPED_TRACE(length);
        Bytes stream = ParameterStream(Bytes(stored.begin(), stored.begin() + length), length);
        // A sentinel after the record; reading it next proves the reader moved exactly
        // recordLength bytes, even for 200.
        AppendInt32(stream, 0x5EED);

        TMemoryStream input(stream);
        // Starts from a pattern that is neither stored nor default, so every byte must be
        // rewritten.
        TConfigSettings settings = RecordOf<TConfigSettings>(Pattern(128, 77));
        ASSERT_TRUE(ReadWorkingParameters(input, settings, DefaultConfigSettings(CurrentPlacement)));
        Bytes expected = defaults;
        // Length 64 gives stored bytes 0..63 and default bytes 64..127; length 200 keeps 128
        // stored bytes and skips the other 72.
        std::copy(stored.begin(), stored.begin() + std::min(length, 128), expected.begin());
        EXPECT_EQ(BytesOf(settings), expected);
        int32_t next = 0;
        EXPECT_TRUE(input.ReadInt32(next));
        EXPECT_EQ(next, 0x5EED);
    }
}

class SettingsStore : public testing::Test {
protected:
    // Each test starts from an empty store so values left by another test cannot be read.
    void SetUp() override { ResetSettingsStore(); }
};

TEST_F(SettingsStore, FirstStartGivesTheDefaults) {
    TConfigSettings config = RecordOf<TConfigSettings>(Pattern(128, 4));
    // False means nothing was stored, yet the record is still filled with the defaults, replacing
    // every byte of the pattern.
    EXPECT_FALSE(LoadWorkingParameters(config, CurrentPlacement));
    EXPECT_EQ(BytesOf(config), DefaultConfigImage());
    EXPECT_EQ(config.ImageOperation, 0); // "Correct image"
    EXPECT_EQ(config.Gamma, 1.0f);
    EXPECT_EQ(config.AutoCorrection, 1);
    EXPECT_EQ(config.CreateNewWindow, 1);
    EXPECT_EQ(config.LayerRange, 0);
    EXPECT_EQ(config.FilterRange, 10);
    EXPECT_EQ(config.FilterPasses, 1);
    EXPECT_EQ(config.ProgressDelay, 0);

    TLocalSettings local = RecordOf<TLocalSettings>(Pattern(324, 5));
    // Same rule for local settings: false result, defaults written in full.
    EXPECT_FALSE(LoadLocalSettings(local));
    EXPECT_EQ(BytesOf(local), DefaultLocalImage());
    EXPECT_EQ(local.NextTechnique, 1);
    EXPECT_EQ(local.ShowTechniques, 1);
    EXPECT_EQ(local.JPEGQuality, 8);

    EXPECT_TRUE(LoadRecentFiles().isEmpty());
    EXPECT_EQ(platform::ReadRegString(SettingsNames::DirSection, SettingsNames::LanguageFileName,
                                      SettingsNames::DefaultLanguageFileName),
              "English.ini");
}

TEST_F(SettingsStore, RecordsRoundTripThroughTheStore) {
    const Bytes config = Pattern(128, 6);
    const Bytes local = Pattern(324, 7);
    ASSERT_TRUE(SaveWorkingParameters(RecordOf<TConfigSettings>(config)));
    ASSERT_TRUE(SaveLocalSettings(RecordOf<TLocalSettings>(local)));
    // Reloading between saving and loading makes the loads read what the store persisted.
    ReloadSettingsFromDisk();

    // Saving also records the stream length, 142, as an integer in the root section beside the
    // data.
    EXPECT_EQ(ReadRegInteger(QString(), "ConfigSettingsSize", 0), 142);
    TConfigSettings loadedConfig;
    EXPECT_TRUE(LoadWorkingParameters(loadedConfig, CurrentPlacement));
    EXPECT_EQ(BytesOf(loadedConfig), config);
    TLocalSettings loadedLocal;
    EXPECT_TRUE(LoadLocalSettings(loadedLocal));
    EXPECT_EQ(BytesOf(loadedLocal), local);
}

// Whatever is wrong with the stored parameters, the defaults come with the
// window's current placement.
TEST_F(SettingsStore, UnusableStoredParametersGiveTheDefaults) {
    const Bytes good = ParameterStream(Pattern(128, 8), 128);
    Bytes foreign = good;
    // Overwrites the six signature bytes at offset 4 and leaves the length and record intact.
    std::memcpy(foreign.data() + 4, "HBSHOW", 6);
    const struct {
        const char* Name;
        std::optional<int> Size; // nothing: not stored
        std::optional<Bytes> Stream;
    } cases[] = {
        {"size missing", std::nullopt, good}, {"size zero", 0, good},
        {"size negative", -142, good},        {"size one short", 141, good},
        {"size one long", 143, good},         {"stream missing", 142, std::nullopt},
        {"foreign signature", 142, foreign},  {"record cut", 100, Bytes(good.begin(), good.begin() + 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared per case so one case's values cannot make the next one pass.
        ResetSettingsStore();
        if (c.Size) {
            ASSERT_TRUE(WriteRegInteger(QString(), "ConfigSettingsSize", *c.Size));
        }
        if (c.Stream) {
            ASSERT_TRUE(WriteRegBinary(QString(), "ConfigSettings", c.Stream->data(), c.Stream->size()));
        }
        TConfigSettings settings = RecordOf<TConfigSettings>(Pattern(128, 9));
        EXPECT_FALSE(LoadWorkingParameters(settings, CurrentPlacement));
        EXPECT_EQ(BytesOf(settings), DefaultConfigImage());
    }

    SCOPED_TRACE("size stored as text");
    ResetSettingsStore();
    // The right digits stored as text still fail: the size must be an integer value.
    ASSERT_TRUE(WriteRegString(QString(), "ConfigSettingsSize", "142 bytes"));
    ASSERT_TRUE(WriteRegBinary(QString(), "ConfigSettings", good.data(), good.size()));
    TConfigSettings settings;
    EXPECT_FALSE(LoadWorkingParameters(settings, CurrentPlacement));
    EXPECT_EQ(BytesOf(settings), DefaultConfigImage());
}

TEST_F(SettingsStore, LocalSettingsOfAnotherSizeAreIgnoredWhole) {
    // Local settings are stored bare, without header, and only exactly 324 bytes are taken; one
    // byte either way is refused and the defaults are used, unlike config records, which short
    // lengths complete.
    for (std::size_t size : {std::size_t(0), std::size_t(4), std::size_t(323), std::size_t(325)}) {
        SCOPED_TRACE(size);
        const Bytes stored = Pattern(size, 10);
        // Each round overwrites the same value, so no reset is needed between sizes.
        ASSERT_TRUE(WriteRegBinary(QString(), "LocalSettings", stored.data(), stored.size()));
        TLocalSettings settings = RecordOf<TLocalSettings>(Pattern(324, 11));
        EXPECT_FALSE(LoadLocalSettings(settings));
        EXPECT_EQ(BytesOf(settings), DefaultLocalImage());
    }
}

TEST_F(SettingsStore, RecentFilesEndAtTheFirstGap) {
    const struct {
        const char* Name;
        std::vector<std::pair<int, QString>> Stored;
        QStringList Expected;
    } cases[] = {
        {"none", {}, {}},
        {"missing third", {{1, "a"}, {2, "b"}, {4, "d"}}, {"a", "b"}},
        {"empty second", {{1, "a"}, {2, ""}, {3, "c"}}, {"a"}},
        {"no first", {{2, "b"}}, {}},
        {"eight stored",
         {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7"}, {8, "8"}},
         {"1", "2", "3", "4", "5", "6", "7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetSettingsStore();
        // Keys are File followed by the 1-based number, under the Recent File List section.
        for (const auto& [number, name] : c.Stored)
            ASSERT_TRUE(WriteRegString("Recent File List", QStringLiteral("File%1").arg(number), name));
        EXPECT_EQ(LoadRecentFiles(), c.Expected);
    }
}

TEST_F(SettingsStore, SavingRecentFilesWritesOnlyItsEntries) {
    for (int number = 1; number <= 5; ++number)
        ASSERT_TRUE(WriteRegString("Recent File List", QStringLiteral("File%1").arg(number), "old"));
    // Saving two names rewrites File1 and File2 only; File3 to File5 keep "old", so five entries
    // load.
    ASSERT_TRUE(SaveRecentFiles({"/a.jpg", "/b.png"}));
    ReloadSettingsFromDisk();
    EXPECT_EQ(LoadRecentFiles(), (QStringList{"/a.jpg", "/b.png", "old", "old", "old"}));

    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine.append(QStringLiteral("/%1.bmp").arg(i));
    // Of nine names only seven are written, which also replaces the old File3 to File5; File8
    // stays absent, so the read falls back to "-".
    ASSERT_TRUE(SaveRecentFiles(nine));
    EXPECT_EQ(LoadRecentFiles(), nine.mid(0, 7));
    EXPECT_EQ(platform::ReadRegString("Recent File List", "File8", "-"), "-");
}

} // namespace
