// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/PresetFile.h"

#include "platform/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Both the base settings that the reader is given and the starting point of ChosenSettings.
TConfigSettings Defaults() {
    return DefaultConfigSettings(TWindowPlacement{});
}

// Settings unlike the defaults in every correction field.
TConfigSettings ChosenSettings() {
    // Starts from the defaults, so every field not set here stays at its default. The round-trip
    // test compares the whole struct byte for byte.
    TConfigSettings settings = Defaults();
    settings.Gamma = 1.25f;
    settings.WhiteLevel = 4;
    settings.BlackLevel = 1;
    settings.ContrastWhite = 0;
    settings.FromReferenceMode = 1;
    settings.LayerRange = -20;
    settings.FilterPasses = 3;
    // The background value is set through its setter and read back through BackgroundValue().
    settings.SetBackgroundValue(2.5L);
    // Not a correction field. BringsParametersIntoRange shows that TakeCorrectionFields leaves it
    // alone.
    settings.ParamsWindowLeft = 1234;
    return settings;
}

// The list takes ownership of the new entry. Color2 gets the same colour as Color.
void AddColour(TPaletteList& list, TColorRef color, const std::string& comment) {
    auto entry = std::make_unique<TPaletteColor>();
    entry->Color = color;
    entry->Color2 = color;
    entry->Comment = comment;
    list.Add(std::move(entry));
}

// A correction of two links with damping and a brightness curve, every table
// different, as "Correct image" leaves one after layer areas were used.
std::unique_ptr<TRepeatSlot> ChosenCorrection() {
    auto slot = std::make_unique<TRepeatSlot>();
    for (int link = 0; link < 2; ++link) {
        auto block = std::make_unique<TToneTableBlock>();
        for (int i = 0; i < 256; ++i) {
            // Link 0 at i = 5 gives blue 5^1 = 4, green 250 and red 5/2 = 2. Link 1 gives blue 5^2
            // = 7, green 250 and red 5/3 = 1.
            block->Blue[std::size_t(i)] = uint8_t(i ^ (link + 1));
            block->Green[std::size_t(i)] = uint8_t(255 - i);
            block->Red[std::size_t(i)] = uint8_t(i / (link + 2));
        }
        slot->Tables.Add(std::move(block));
    }
    CorrectionParams& params = slot->Params;
    // Points the parameters at the slot's own table list. The round-trip test expects the reader
    // to do the same for its copy.
    params.ToneTables = &slot->Tables;
    params.UseBrightnessCurve = true;
    params.UseBackgroundDamping = true;
    params.DampedChannel = DampedGreen;
    for (int i = 0; i < 256; ++i) {
        // Factors run from 1.0 up to 1.0 + 255/300 = 1.85 and the damping curve from 0 to 1. The
        // summary bytes wrap: at i = 40, 280 is stored as 24.
        params.BrightnessFactors[std::size_t(i)] = 1.0f + float(i) / 300.0f;
        params.DampingCurve[std::size_t(i)] = float(i) / 255.0f;
        for (auto& table : params.SummaryTables)
            table[std::size_t(i)] = uint8_t(i * 7);
    }
    return slot;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that return
// void. The bytes come back even if the write failed.
Bytes Written(const TConfigSettings& settings, TPaletteList& collection, const TRepeatSlot* correction) {
    TMemoryStream stream;
    EXPECT_TRUE(WritePreset(stream, settings, collection, correction));
    return stream.Data();
}

// Reads with Defaults() as the base settings and passes the outcome back through result.
std::unique_ptr<TPreset> Read(const Bytes& bytes, TPresetResult& result) {
    TMemoryStream stream(bytes);
    return ReadPreset(stream, Defaults(), result);
}

// Writes the value least significant byte first: 2 becomes 02 00 00 00 at the offset.
void PutUInt32(Bytes& bytes, std::size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + std::size_t(i)] = uint8_t(value >> (8 * i));
}

// Copies the float's bit pattern into an integer with memcpy and writes it the same way as
// PutUInt32.
void PutFloat(Bytes& bytes, std::size_t offset, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    PutUInt32(bytes, offset, bits);
}

} // namespace

TEST(PresetFile, KeepsParametersCollectionAndCorrection) {
    TPaletteList collection;
    AddColour(collection, RGBColor(200, 180, 40), "marigold");
    AddColour(collection, RGBColor(10, 20, 30), "two\nlines");
    const auto correction = ChosenCorrection();
    const TConfigSettings settings = ChosenSettings();

    // Starts from Damaged, so seeing Done proves that ReadPreset set it.
    TPresetResult result = TPresetResult::Damaged;
    const auto preset = Read(Written(settings, collection, correction.get()), result);
    ASSERT_TRUE(preset);
    EXPECT_EQ(result, TPresetResult::Done);
    // Compares the whole settings struct byte for byte with the settings that were written.
    EXPECT_EQ(std::memcmp(&preset->Settings, &settings, sizeof(settings)), 0);
    ASSERT_EQ(preset->Collection.Count(), 2);
    EXPECT_EQ(preset->Collection[0]->Color, RGBColor(200, 180, 40));
    EXPECT_EQ(preset->Collection[1]->Comment, "two\nlines");

    ASSERT_TRUE(preset->Correction);
    const TRepeatSlot& read = *preset->Correction;
    // The tone table pointer must lead to the read slot's own list.
    EXPECT_EQ(read.Params.ToneTables, &read.Tables);
    ASSERT_EQ(read.Tables.Count(), 2);
    for (int link = 0; link < 2; ++link)
        EXPECT_EQ(std::memcmp(read.Tables[link], correction->Tables[link], sizeof(TToneTableBlock)), 0);
    EXPECT_TRUE(read.Params.UseBrightnessCurve);
    EXPECT_TRUE(read.Params.UseBackgroundDamping);
    EXPECT_EQ(read.Params.DampedChannel, DampedGreen);
    EXPECT_EQ(read.Params.BrightnessFactors, correction->Params.BrightnessFactors);
    EXPECT_EQ(read.Params.DampingCurve, correction->Params.DampingCurve);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(read.Params.SummaryTables[c], correction->Params.SummaryTables[c]);
    // ChosenCorrection never sets UseMask, so it must come back false.
    EXPECT_FALSE(read.Params.UseMask);

    // Without a correction the preset holds none.
    const auto plain = Read(Written(settings, collection, nullptr), result);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->Correction);
}

// Every damaged file is refused as a whole, with the reason the user is told.
TEST(PresetFile, RefusesDamagedFiles) {
    TPaletteList collection;
    AddColour(collection, RGBColor(1, 2, 3), "x");
    const auto correction = ChosenCorrection();
    // The intact file that every damaged case is made from.
    const Bytes good = Written(ChosenSettings(), collection, correction.get());
    // Where the correction starts: after the header, the parameters and the collection.
    const Bytes withoutCorrection = Written(ChosenSettings(), collection, nullptr);
    // The correction is the last part of the file, so the file without it ends exactly where the
    // correction begins.
    const std::size_t correctionAt = withoutCorrection.size();
    // The correction begins with a flag byte, then the channel as four bytes at +4. The factors
    // follow at +8.
    const std::size_t factorsAt = correctionAt + 8;
    // After the factors come 256 brightness factors and 256 damping values of four bytes each,
    // then three summary tables of 256 bytes: 2048 + 768 = 2816 bytes in all.
    const std::size_t countAt = factorsAt + 2 * 256 * 4 + 3 * 256;

    // Each case copies the good file and changes only one thing in it.
    const auto changed = [&](auto change) {
        Bytes bytes = good;
        change(bytes);
        return bytes;
    };
    // Offset 8 holds the version, where 2 is newer and 0 is damaged. Offset 12 holds the content
    // flag, byte 2 lies in the signature, and byte 20 lies in the parameters. The float cases hit
    // the factor at index 10 and the damping value at index 2.
    const struct {
        const char* Name;
        Bytes File;
        TPresetResult Expected;
    } cases[] = {
        {"empty", {}, TPresetResult::NotPreset},
        {"foreign signature", changed([](Bytes& b) { b[2] = 'X'; }), TPresetResult::NotPreset},
        {"a collection file", Bytes{'H', 'B', 'P', 'A', 'L', 0, 0, 0}, TPresetResult::NotPreset},
        {"newer version", changed([](Bytes& b) { PutUInt32(b, 8, 2); }), TPresetResult::NewerVersion},
        {"version 0", changed([](Bytes& b) { PutUInt32(b, 8, 0); }), TPresetResult::Damaged},
        {"unknown content flag", changed([](Bytes& b) { PutUInt32(b, 12, 3); }), TPresetResult::Damaged},
        {"correction announced, none there", changed([&](Bytes& b) { b.resize(correctionAt); }),
         TPresetResult::Damaged},
        {"damaged parameters", changed([](Bytes& b) { b[20] = 'X'; }), TPresetResult::Damaged},
        {"flag byte 2", changed([&](Bytes& b) { b[correctionAt] = 2; }), TPresetResult::Damaged},
        {"channel 0", changed([&](Bytes& b) { PutUInt32(b, correctionAt + 4, 0); }), TPresetResult::Damaged},
        {"channel 4", changed([&](Bytes& b) { PutUInt32(b, correctionAt + 4, 4); }), TPresetResult::Damaged},
        {"NaN factor",
         changed([&](Bytes& b) { PutFloat(b, factorsAt + 40, std::numeric_limits<float>::quiet_NaN()); }),
         TPresetResult::Damaged},
        {"infinite damping",
         changed([&](Bytes& b) { PutFloat(b, factorsAt + 1024 + 8, std::numeric_limits<float>::infinity()); }),
         TPresetResult::Damaged},
        {"huge factor", changed([&](Bytes& b) { PutFloat(b, factorsAt, 3e30f); }), TPresetResult::Damaged},
        {"no tables", changed([&](Bytes& b) { PutUInt32(b, countAt, 0); }), TPresetResult::Damaged},
        {"more tables than the file holds", changed([&](Bytes& b) { PutUInt32(b, countAt, 3); }),
         TPresetResult::Damaged},
        {"hostile table count", changed([&](Bytes& b) { PutUInt32(b, countAt, 0xFFFFFFFFu); }),
         TPresetResult::Damaged},
        {"trailing byte", changed([](Bytes& b) { b.push_back(0); }), TPresetResult::Damaged},
    };
    // SCOPED_TRACE adds the case name to any failure message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starting from Done shows that the reader sets the result for each refused file.
        TPresetResult result = TPresetResult::Done;
        EXPECT_FALSE(Read(c.File, result));
        EXPECT_EQ(result, c.Expected);
    }
    // Cut anywhere, a file is refused.
    for (std::size_t length = 0; length < good.size(); ++length) {
        TPresetResult result = TPresetResult::Done;
        // Tries every length from 0 up to one byte short of the whole file. ASSERT stops at the
        // first length that fails and prints it.
        ASSERT_FALSE(Read(Bytes(good.begin(), good.begin() + std::ptrdiff_t(length)), result)) << length;
        ASSERT_NE(result, TPresetResult::Done);
    }
}

// Hand-made or damaged parameters reach the correction only within the
// ranges the program's controls allow.
TEST(PresetFile, BringsParametersIntoRange) {
    // A NaN gamma becomes 1.0, 50 becomes 9.99 and -1 becomes 0.01. White levels of 9 and 255
    // become 4, and 0 stays 0.
    const struct {
        float Gamma;
        uint8_t Level;
        float ExpectedGamma;
        uint8_t ExpectedLevel;
    } cases[] = {
        {1.5f, 3, 1.5f, 3},
        {std::numeric_limits<float>::quiet_NaN(), 9, 1.0f, 4},
        {50.0f, 255, 9.99f, 4},
        {-1.0f, 0, 0.01f, 0},
    };
    for (const auto& c : cases) {
        TConfigSettings settings = Defaults();
        settings.Gamma = c.Gamma;
        settings.WhiteLevel = c.Level;
        // In every case FilterPasses 0 must be raised to 1, and the infinite background must
        // become finite.
        settings.FilterPasses = 0;
        settings.SetBackgroundValue(std::numeric_limits<long double>::infinity());
        ClampCorrectionFields(settings);
        EXPECT_EQ(settings.Gamma, c.ExpectedGamma);
        EXPECT_EQ(settings.WhiteLevel, c.ExpectedLevel);
        EXPECT_EQ(settings.FilterPasses, 1);
        EXPECT_TRUE(std::isfinite(settings.BackgroundValue()));
    }

    // Taking a preset's fields leaves the user's windows and habits alone.
    TConfigSettings mine = Defaults();
    // None of these three fields is a correction field.
    mine.ParamsWindowLeft = 77;
    mine.PromptToSave = 0;
    mine.CreateNewWindow = 0;
    // ChosenSettings has ParamsWindowLeft 1234, but mine must keep its 77.
    TakeCorrectionFields(ChosenSettings(), mine);
    EXPECT_EQ(mine.Gamma, 1.25f);
    EXPECT_EQ(mine.WhiteLevel, 4);
    EXPECT_EQ(mine.BackgroundValue(), 2.5L);
    EXPECT_EQ(mine.ParamsWindowLeft, 77);
    EXPECT_EQ(mine.PromptToSave, 0);
    EXPECT_EQ(mine.CreateNewWindow, 0);
}

// A save that cannot be completed leaves the old preset as it was.
TEST(PresetFile, FailedSaveKeepsTheOldFile) {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/preset-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::filesystem::path folder = pattern;
    const std::string path = (folder / "mine.hbp").string();
    TPaletteList collection;
    AddColour(collection, RGBColor(4, 5, 6), "kept");
    // The first save writes a preset without a correction, holding the "kept" colour and gamma
    // 1.25.
    ASSERT_EQ(SavePresetFile(path, ChosenSettings(), collection, nullptr), TPresetResult::Done);

    {
        // The disk fills up halfway through the new file.
        const TFileSizeLimit limit(100);
        // If the limit could not be set, the test stops here.
        ASSERT_TRUE(limit.Active);
        TPaletteList other;
        AddColour(other, RGBColor(7, 8, 9), "lost");
        // The limited save must fail with CannotWrite. The limit object lives only inside this
        // block.
        EXPECT_EQ(SavePresetFile(path, Defaults(), other, ChosenCorrection().get()), TPresetResult::CannotWrite);
    }

    // Starts from Damaged, so a successful load must overwrite it.
    TPresetResult result = TPresetResult::Damaged;
    const auto preset = LoadPresetFile(path, Defaults(), result);
    ASSERT_TRUE(preset);
    ASSERT_EQ(preset->Collection.Count(), 1);
    EXPECT_EQ(preset->Collection[0]->Comment, "kept");
    // Gamma 1.25 comes from ChosenSettings, which shows that the first file is still there.
    EXPECT_EQ(preset->Settings.Gamma, 1.25f);

    // A file that does not exist gives no preset and the CannotOpen result.
    EXPECT_FALSE(LoadPresetFile((folder / "missing.hbp").string(), Defaults(), result));
    EXPECT_EQ(result, TPresetResult::CannotOpen);
    // Removes the temporary folder together with the preset file in it.
    std::filesystem::remove_all(folder);
}
