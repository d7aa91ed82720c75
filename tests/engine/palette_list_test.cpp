// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PaletteList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// The reader must never size anything by a stored count or length before the
// stream has shown that it holds the bytes, so the test watches the largest
// single allocation while a hostile file is read.
#include "ReplacedAllocation.h"

namespace {

// Builds a file byte by byte with chained calls, each returning the same builder.
struct FileBytes {
    std::vector<uint8_t> Data;

    FileBytes& Text(const std::string& text) {
        Data.insert(Data.end(), text.begin(), text.end());
        return *this;
    }
    // Writes the value least significant byte first: 0x1E140A becomes 0A 14 1E 00.
    FileBytes& U32(uint32_t value) {
        for (int i = 0; i < 4; ++i)
            Data.push_back(uint8_t(value >> (8 * i)));
        return *this;
    }
    FileBytes& Fill(std::size_t count, uint8_t value = 0) {
        Data.insert(Data.end(), count, value);
        return *this;
    }
    // A header is 32 bytes: the five-byte signature, three zero bytes, the version word and 20
    // reserved bytes all set to reserved.
    FileBytes& Header(uint32_t version, uint8_t reserved = 0) {
        return Text("HBPAL").Fill(3).U32(version).Fill(20, reserved);
    }
    // Drops count bytes from the end to make a truncated file; count must not exceed the size.
    FileBytes& Cut(std::size_t count) {
        Data.resize(Data.size() - count);
        return *this;
    }
};

// The EXPECT records a failed save, but the bytes written so far are still returned.
std::vector<uint8_t> Save(TPaletteList& list) {
    TMemoryStream stream;
    EXPECT_TRUE(list.SaveToStream(stream));
    return stream.Data();
}

bool Load(TPaletteList& list, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream(bytes);
    return list.LoadFromStream(stream);
}

TPaletteColor* AddColor(TPaletteList& list, TColorRef color, const std::string& comment) {
    auto item = std::make_unique<TPaletteColor>();
    item->Color = color;
    // Color2 flips the lowest bit of each channel so it differs from Color, and the first and last
    // reserved bytes are marked so their places in the item can be checked.
    item->Color2 = color ^ 0x010101;
    item->Reserved[0] = 0xAB;
    item->Reserved[15] = 0xCD;
    item->Comment = comment;
    return list.Add(std::move(item));
}

TEST(PaletteList, EmptyCollectionIsHeaderAndZeroCount) {
    TPaletteList list;
    // An empty list saves as the 32-byte version-2 header followed by a count of zero.
    EXPECT_EQ(Save(list), FileBytes().Header(2).U32(0).Data);
    EXPECT_EQ(list.ErrorCode, TPaletteList::ErrorNone);
}

TEST(PaletteList, ItemLayoutAndRoundTrip) {
    TPaletteList list;
    AddColor(list, RGBColor(10, 20, 30), "sky\r\nat noon");
    AddColor(list, RGBColor(255, 0, 128), "");
    const std::vector<uint8_t> saved = Save(list);

    FileBytes expected;
    expected.Header(2).U32(2);
    // A version-2 item: kind 0, which AddColor does not set, then color, color2, the 16 reserved
    // bytes with 0xAB first and 0xCD last, then the comment length.
    expected.U32(0).U32(0x1E140A).U32(0x1E140A ^ 0x010101).Fill(1, 0xAB).Fill(14).Fill(1, 0xCD);
    // The comment keeps its CR LF pair as two bytes, so its length is 12.
    expected.U32(12).Text("sky\r\nat noon");
    // An empty comment is its length word alone.
    expected.U32(0).U32(0x8000FF).U32(0x8000FF ^ 0x010101).Fill(1, 0xAB).Fill(14).Fill(1, 0xCD).U32(0);
    EXPECT_EQ(saved, expected.Data);

    TPaletteList loaded;
    ASSERT_TRUE(Load(loaded, saved));
    EXPECT_EQ(loaded.ErrorCode, TPaletteList::ErrorNone);
    ASSERT_EQ(loaded.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded[i]->Kind, list[i]->Kind);
        EXPECT_EQ(loaded[i]->Color, list[i]->Color);
        EXPECT_EQ(loaded[i]->Color2, list[i]->Color2);
        EXPECT_EQ(loaded[i]->Reserved, list[i]->Reserved);
        EXPECT_EQ(loaded[i]->Comment, list[i]->Comment);
    }
    EXPECT_EQ(Save(loaded), saved);
}

TEST(PaletteList, VersionOneLoadsAndResavesAsVersionTwo) {
    // A version-1 item is kind, color, comment length and comment, with no color2 and no reserved
    // bytes.
    const std::vector<uint8_t> oldFile = FileBytes()
                                             .Header(1, 0x5A)
                                             .U32(2)
                                             .U32(7)
                                             .U32(0x332211)
                                             .U32(2)
                                             .Text("ab")
                                             .U32(0)
                                             .U32(0x665544)
                                             .U32(0)
                                             .Data;
    TPaletteList list;
    ASSERT_TRUE(Load(list, oldFile));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->Kind, 7);
    // A version-1 item's Color2 takes its Color.
    EXPECT_EQ(list[0]->Color2, 0x332211u);
    EXPECT_EQ(list[1]->Color2, 0x665544u);
    EXPECT_EQ(list[0]->Reserved, (std::array<uint8_t, 16>{}));
    EXPECT_EQ(list[0]->Comment, "ab");

    // The reserved header bytes of the file read are written back.
    FileBytes expected;
    expected.Header(2, 0x5A).U32(2);
    // Resaved items gain the version-2 fields: color2 equal to color and 16 zero reserved bytes.
    expected.U32(7).U32(0x332211).U32(0x332211).Fill(16).U32(2).Text("ab");
    expected.U32(0).U32(0x665544).U32(0x665544).Fill(16).U32(0);
    EXPECT_EQ(Save(list), expected.Data);
}

struct RejectedFile {
    const char* Name;
    std::vector<uint8_t> Bytes;
    uint8_t ErrorCode;
};

class PaletteListRejects : public testing::TestWithParam<RejectedFile> {};

// The list already holds an item, so the empty Count afterwards shows that a failed load clears
// what was there. Only allocations made inside Load are watched, and none may reach 4096 bytes,
// which sizing by any of the hostile counts or lengths would exceed.
TEST_P(PaletteListRejects, WithItsCodeAndAnEmptyList) {
    TPaletteList list;
    AddColor(list, 1, "left over from before");
    testallocation::Largest = 0;
    testallocation::Watch = true;
    const bool loaded = Load(list, GetParam().Bytes);
    testallocation::Watch = false;
    EXPECT_FALSE(loaded);
    EXPECT_EQ(list.ErrorCode, GetParam().ErrorCode);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_LT(testallocation::Largest, 4096u);
}

// OneItem is 71 bytes: header, count 1, then a 35-byte item of 32 fixed bytes and the comment abc,
// so cutting 10 bytes stops inside the fixed fields and cutting 1 inside the comment. In
// CountBeyondItems 66 bytes follow the count, but the second item stops one byte short of its 32
// fixed bytes. In the comment-length cases only five comment bytes follow a length of 0xFFFFFFFF
// or 6.
const FileBytes OneItem = FileBytes().Header(2).U32(1).U32(0).U32(1).U32(1).Fill(16).U32(3).Text("abc");

INSTANTIATE_TEST_SUITE_P(
    PaletteList, PaletteListRejects,
    testing::Values(
        RejectedFile{"Empty", {}, TPaletteList::ErrorRead},
        RejectedFile{"OtherSignature", FileBytes().Text("HBPAX").Fill(3).U32(2).Fill(20).U32(0).Data,
                     TPaletteList::ErrorNotCollection},
        RejectedFile{"ShortForeignFile", FileBytes().Text("GIF89a").Data, TPaletteList::ErrorRead},
        RejectedFile{"VersionZero", FileBytes().Header(0).U32(0).Data, TPaletteList::ErrorUnsupportedVersion},
        RejectedFile{"VersionThree", FileBytes().Header(3).U32(0).Data,
                     TPaletteList::ErrorUnsupportedVersion},
        RejectedFile{"CutInHeader", FileBytes().Header(2).Cut(1).Data, TPaletteList::ErrorRead},
        RejectedFile{"NoCount", FileBytes().Header(2).Data, TPaletteList::ErrorRead},
        RejectedFile{"CutInFixedFields", FileBytes(OneItem).Cut(10).Data, TPaletteList::ErrorRead},
        RejectedFile{"CutInComment", FileBytes(OneItem).Cut(1).Data, TPaletteList::ErrorRead},
        RejectedFile{"CutInVersionOneItem", FileBytes().Header(1).U32(1).U32(0).U32(5).Fill(2).Data,
                     TPaletteList::ErrorRead},
        // The second item passes the up-front bound on the count but is cut short.
        RejectedFile{
            "CountBeyondItems",
            FileBytes().Header(2).U32(2).U32(0).U32(1).U32(1).Fill(16).U32(3).Text("abc").Fill(31).Data,
            TPaletteList::ErrorRead},
        RejectedFile{"HostileCount", FileBytes().Header(2).U32(0xFFFFFFFF).Fill(64).Data,
                     TPaletteList::ErrorRead},
        RejectedFile{"HostileVersionOneCount", FileBytes().Header(1).U32(0x7FFFFFFF).Fill(12).Data,
                     TPaletteList::ErrorRead},
        RejectedFile{"HostileCommentLength",
                     FileBytes().Header(2).U32(1).Fill(28).U32(0xFFFFFFFF).Text("short").Data,
                     TPaletteList::ErrorRead},
        RejectedFile{"CommentLengthOneTooMany",
                     FileBytes().Header(2).U32(1).Fill(28).U32(6).Text("short").Data,
                     TPaletteList::ErrorRead}),
    [](const testing::TestParamInfo<RejectedFile>& info) { return info.param.Name; });

// A load that fails, by signature or by version, keeps the reserved header bytes of the last good
// read, so the save writes 0x11 back, not 0xEE or 0x77.
TEST(PaletteList, RejectedFileLeavesHeaderOfLastGoodRead) {
    TPaletteList list;
    ASSERT_TRUE(Load(list, FileBytes().Header(2, 0x11).U32(0).Data));
    EXPECT_FALSE(Load(list, FileBytes().Text("HBPAX").Fill(27, 0xEE).U32(0).Data));
    EXPECT_FALSE(Load(list, FileBytes().Header(9, 0x77).U32(0).Data));
    list.ErrorCode = TPaletteList::ErrorNone;
    EXPECT_EQ(Save(list), FileBytes().Header(2, 0x11).U32(0).Data);
}

// Accepts a fixed number of bytes, then refuses every write.
class TFullStream final : public TStream {
public:
    explicit TFullStream(std::size_t capacity) : Capacity(capacity) {}
    // Reads and seeks always fail; the stream only takes writes.
    bool Read(void*, std::size_t) override { return false; }
    bool Write(const void*, std::size_t count) override {
        // Written never passes Capacity, so the subtraction cannot wrap; a write that would not
        // fit whole is refused and counts nothing.
        if (count > Capacity - Written)
            return false;
        Written += count;
        return true;
    }
    uint64_t Position() const override { return Written; }
    uint64_t Size() const override { return Written; }
    bool Seek(uint64_t) override { return false; }

private:
    std::size_t Capacity;
    std::size_t Written = 0;
};

TEST(PaletteList, WriteFailureAnywhereGivesWriteError) {
    TPaletteList list;
    AddColor(list, 1, "first");
    AddColor(list, 2, "second");
    // The full save is 32 header bytes, 4 count bytes, then each item; capacities 0 and 31 fail
    // inside the header, 34 in the count, 50 in the first item's fixed fields and fullSize - 1 in
    // the last comment.
    const std::size_t fullSize = Save(list).size();
    // In the header, in the count, in an item's fixed fields, in a comment.
    for (std::size_t capacity :
         {std::size_t(0), std::size_t(31), std::size_t(34), std::size_t(50), fullSize - 1}) {
        SCOPED_TRACE(capacity);
        TFullStream stream(capacity);
        EXPECT_FALSE(list.SaveToStream(stream));
        EXPECT_EQ(list.ErrorCode, TPaletteList::ErrorWrite);
    }
    // Exactly the full size is enough, and the successful save leaves ErrorNone after the write
    // errors.
    TFullStream roomy(fullSize);
    EXPECT_TRUE(list.SaveToStream(roomy));
    EXPECT_EQ(list.ErrorCode, TPaletteList::ErrorNone);
}

} // namespace
