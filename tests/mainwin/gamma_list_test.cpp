// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/GammaList.h"
#include "platform/Registry.h"

#include "mainwin/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the gamma list's text form, its binary buffer, reading it from a stream and keeping it in
// the settings store. BufferBuilder writes buffers by hand: a four-byte little-endian count, then
// ten bytes per value. Each value is copied from a long double or assembled from mantissa and
// sign-exponent words, so non-finite and malformed values can be made. GarbageBuffers feeds both
// the parser test and the store test. Every failing parse must leave the caller's list unchanged,
// and the GammaStore fixture resets the settings store before each of its tests.
struct BufferBuilder {
    Bytes Data;

    // Writes the least significant byte first, so -1 becomes four 0xFF bytes.
    BufferBuilder& Count(int32_t count) {
        for (int i = 0; i < 4; ++i)
            Data.push_back(uint8_t(uint32_t(count) >> (8 * i)));
        return *this;
    }
    // Mantissa with explicit integer bit, then sign and exponent.
    BufferBuilder& Extended(uint64_t mantissa, uint16_t signAndExponent) {
        for (int i = 0; i < 8; ++i)
            Data.push_back(uint8_t(mantissa >> (8 * i)));
        Data.push_back(uint8_t(signAndExponent));
        Data.push_back(uint8_t(signAndExponent >> 8));
        return *this;
    }
    // Removes one byte to make a value that is cut short.
    BufferBuilder& DropLast() {
        Data.pop_back();
        return *this;
    }
    // Copies the first ten bytes of the value as it lies in memory.
    BufferBuilder& Value(long double value) {
        uint8_t bytes[10];
        std::memcpy(bytes, &value, 10);
        Data.insert(Data.end(), bytes, bytes + 10);
        return *this;
    }
};

// This bit is set in every normal extended value. Clearing it with a nonzero exponent makes the
// unnormal case.
constexpr uint64_t IntegerBit = uint64_t(1) << 63;

TEST(GammaList, TextHasTwoDecimalsAndAPoint) {
    // 1.55f is a float just below 1.55, and 0.004 rounds down. These cases check rounding to two
    // decimals, not copying of the literal text.
    const struct {
        long double Value;
        const char* Text;
    } cases[] = {
        {1.4L, "1.40"},   {0.5L, "0.50"},   {1.55f, "1.55"}, {9.99L, "9.99"},
        {10.0L, "10.00"}, {0.004L, "0.00"}, {2.2L, "2.20"},  {0.01L, "0.01"},
    };
    // A locale with a decimal comma must not leak into the list.
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    // The first locale that exists is taken. When none is installed, the test runs in the current
    // locale.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name))
            break;
    for (const auto& c : cases)
        EXPECT_EQ(GammaText(c.Value).toStdString(), c.Text) << double(c.Value);
    // The old locale is restored so that later tests format with it.
    std::setlocale(LC_ALL, oldLocale.c_str());
}

TEST(GammaList, BufferLayoutAndExactRoundTrip) {
    // One value gives the count 1 and the ten bytes of 1.0, fourteen bytes in all.
    EXPECT_EQ(GammaBuffer({1.0L}), BufferBuilder().Count(1).Extended(IntegerBit, 0x3FFF).Data);
    EXPECT_EQ(GammaBuffer({}), BufferBuilder().Count(0).Data);

    // Neighbours of common values, zero, the smallest denormal and the largest value must come
    // back bit for bit, which no two-decimal text could give.
    const TGammaValues values{1.40L,
                              1.55L,
                              std::nextafter(2.2L, 3.0L),
                              0.0L,
                              std::numeric_limits<long double>::denorm_min(),
                              std::numeric_limits<long double>::max()};
    for (const TGammaValues& list : {values, TGammaValues{}}) {
        SCOPED_TRACE(list.size());
        const Bytes buffer = GammaBuffer(list);
        EXPECT_EQ(buffer.size(), 4 + 10 * list.size());
        // The list starts as the built-in list, so a parse that kept the old contents would show.
        TGammaValues parsed = BuiltInGammaList();
        ASSERT_TRUE(ParseGammaBuffer(buffer.data(), buffer.size(), parsed));
        EXPECT_EQ(parsed, list);

        TMemoryStream stream;
        ASSERT_TRUE(WriteGammaList(stream, list));
        EXPECT_EQ(stream.Data(), buffer);
        // The stream is rewound so that the read starts at the count just written.
        stream.Seek(0);
        TGammaValues read;
        ASSERT_TRUE(ReadGammaList(stream, read));
        EXPECT_EQ(read, list);
    }
}

// Each buffer is malformed in one way. It may be too short, or its count may be negative,
// mismatched or too large for the bytes given. Or one value may be NaN, infinite, negative,
// negative zero, or unnormal.
const struct GarbageCase {
    const char* Name;
    Bytes Buffer;
} GarbageBuffers[] = {
    {"empty", {}},
    {"cut count", {1, 0, 0}},
    {"negative count", BufferBuilder().Count(-1).Data},
    {"count too small", BufferBuilder().Count(1).Value(1.4L).Value(1.7L).Data},
    {"count too large", BufferBuilder().Count(3).Value(1.4L).Value(1.7L).Data},
    {"huge count", BufferBuilder().Count(INT32_MAX).Value(1.4L).Data},
    {"cut value", BufferBuilder().Count(1).Value(1.4L).DropLast().Data},
    {"NaN", BufferBuilder().Count(2).Value(1.4L).Extended(IntegerBit | 1, 0x7FFF).Data},
    {"infinity", BufferBuilder().Count(1).Extended(IntegerBit, 0x7FFF).Data},
    {"negative infinity", BufferBuilder().Count(1).Extended(IntegerBit, 0xFFFF).Data},
    {"negative", BufferBuilder().Count(1).Value(-1.4L).Data},
    {"negative zero", BufferBuilder().Count(1).Value(-0.0L).Data},
    {"unnormal", BufferBuilder().Count(1).Extended(IntegerBit >> 1, 0x3FFF).Data},
};

TEST(GammaList, GarbageBuffersKeepTheList) {
    for (const GarbageCase& c : GarbageBuffers) {
        SCOPED_TRACE(c.Name);
        // The list is not empty before the call, which shows that the parser neither clears nor
        // fills it on failure.
        TGammaValues values{3.0L};
        EXPECT_FALSE(ParseGammaBuffer(c.Buffer.data(), c.Buffer.size(), values));
        EXPECT_EQ(values, TGammaValues{3.0L});
    }
}

// A stream may go on after the list, so only the count bounds the read, and
// a count beyond what the stream holds fails before anything is sized by it.
TEST(GammaList, StreamReadIsBoundedByTheStream) {
    // A second count of 77 follows the list, and its four bytes remain after the two values are
    // read.
    Bytes data = BufferBuilder().Count(2).Value(1.4L).Value(1.7L).Count(77).Data;
    TMemoryStream stream(data);
    TGammaValues values;
    ASSERT_TRUE(ReadGammaList(stream, values));
    EXPECT_EQ(values, (TGammaValues{1.4L, 1.7L}));
    EXPECT_EQ(stream.Remaining(), 4u);

    for (int32_t count : {3, INT32_MAX, -1}) {
        SCOPED_TRACE(count);
        // Each count asks for more values than the two held, or is negative.
        TMemoryStream shortStream(BufferBuilder().Count(count).Value(1.4L).Value(1.7L).Data);
        TGammaValues kept{3.0L};
        EXPECT_FALSE(ReadGammaList(shortStream, kept));
        EXPECT_EQ(kept, TGammaValues{3.0L});
    }
}

class GammaStore : public testing::Test {
protected:
    // Clears the stored settings before each test.
    void SetUp() override { ResetSettingsStore(); }
};

TEST_F(GammaStore, RoundTripsThroughTheStore) {
    TGammaValues values{TGammaValues{}};
    // Nothing is stored, so loading fails and the empty list is replaced by the built-in one.
    EXPECT_FALSE(LoadGammaList(values));
    EXPECT_EQ(values, (TGammaValues{1.40L, 1.70L, 2.20L}));

    for (const TGammaValues& list :
         {TGammaValues{0.45L, 1.55L, std::nextafter(1.8L, 0.0L)}, TGammaValues{}}) {
        SCOPED_TRACE(list.size());
        ASSERT_TRUE(SaveGammaList(list));
        ReloadSettingsFromDisk();
        // The size entry written with the buffer equals its byte length: 34 for three values, 4
        // for none.
        EXPECT_EQ(platform::ReadRegInteger(QString(), "GammasBufSize", 0), int(4 + 10 * list.size()));
        TGammaValues loaded = BuiltInGammaList();
        EXPECT_TRUE(LoadGammaList(loaded));
        EXPECT_EQ(loaded, list);
    }
}

TEST_F(GammaStore, UnusableStoredListGivesTheBuiltInList) {
    const Bytes good = GammaBuffer({1.1L, 1.2L});
    for (const GarbageCase& c : GarbageBuffers) {
        SCOPED_TRACE(c.Name);
        ResetSettingsStore();
        ASSERT_TRUE(platform::WriteRegInteger(QString(), "GammasBufSize", int(c.Buffer.size())));
        ASSERT_TRUE(platform::WriteRegBinary(QString(), "GammasBuffer", c.Buffer.data(), c.Buffer.size()));
        TGammaValues values{3.0L};
        EXPECT_FALSE(LoadGammaList(values));
        EXPECT_EQ(values, BuiltInGammaList());
    }
    // The stored size must equal the buffer's length exactly. Zero, one short and one long all
    // fall back to the built-in list.
    const struct {
        const char* Name;
        int Size;
    } sizes[] = {
        {"size zero", 0}, {"size one short", int(good.size()) - 1}, {"size one long", int(good.size()) + 1}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.Name);
        ResetSettingsStore();
        ASSERT_TRUE(platform::WriteRegInteger(QString(), "GammasBufSize", c.Size));
        ASSERT_TRUE(platform::WriteRegBinary(QString(), "GammasBuffer", good.data(), good.size()));
        TGammaValues values{3.0L};
        EXPECT_FALSE(LoadGammaList(values));
        EXPECT_EQ(values, BuiltInGammaList());
    }
}

} // namespace
