// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DIBImageUnit.h"
#include "engine/TestImages.h"

#include <gtest/gtest.h>

using testimages::Header;

// Inputs and expected outputs for one allocation. The first four fields are the header requested;
// the last three are the stride, the pixel bytes and the header-plus-colour-table bytes the image
// must report.
struct LayoutCase {
    int32_t width, height;
    uint16_t bitCount;
    uint32_t colorsUsed;
    uint32_t stride, imageSize, headerSize;
};

TEST(DIBImageLayout, SizesFollowTheHeader) {
    // Rows are padded to a multiple of four bytes, so 5 pixels at 24 bits are 15 bytes, stride 16,
    // and 48 bytes for 3 rows. At 8 bits a colour count of zero means 256 table entries (40 + 256
    // * 4), while 16 colours give 40 + 64 = 104. Thirty-three one-bit pixels fill 5 bytes, padded
    // to 8, with a two-entry table (40 + 8 = 48). At 32 bits there is no table.
    const LayoutCase cases[] = {
        {1, 1, 24, 0, 4, 4, 40},
        {5, 3, 24, 0, 16, 48, 40},
        {4, 2, 24, 0, 12, 24, 40},
        {10, 2, 8, 0, 12, 24, 40 + 1024},
        {10, 2, 8, 16, 12, 24, 104},
        {33, 1, 1, 0, 8, 8, 48},
        {3, 3, 32, 0, 12, 36, 40},
    };
    for (const LayoutCase& c : cases) {
        TDIBImage image;
        ASSERT_TRUE(image.Allocate(Header(c.width, c.height, c.bitCount, c.colorsUsed)));
        EXPECT_EQ(image.Stride(), c.stride) << c.width << "x" << c.height << "@" << c.bitCount;
        EXPECT_EQ(image.ImageSize(), c.imageSize);
        EXPECT_EQ(image.HeaderSize(), c.headerSize);
        // The pixels begin right after the header and colour table, and the block holds exactly
        // those two parts, so the three sizes describe one contiguous block.
        EXPECT_EQ(image.Bits, reinterpret_cast<uint8_t*>(image.Info) + c.headerSize);
        EXPECT_EQ(platform::BlockSize(image.MemoryHandle), std::size_t(c.headerSize) + c.imageSize);
    }
    // An image that was never allocated has no header, and every size it reports is zero.
    TDIBImage empty;
    EXPECT_EQ(empty.Stride(), 0u);
    EXPECT_EQ(empty.ImageSize(), 0u);
    EXPECT_EQ(empty.HeaderSize(), 0u);
}

// Row(0) is the top of the picture but the last row in memory: with 3 rows, Row(2) is the start of
// Bits and Row(0) lies two strides further on.
TEST(DIBImageLayout, RowsAreStoredBottomUp) {
    auto image = testimages::Blank(2, 3);
    EXPECT_EQ(image->Row(2), image->Bits);
    EXPECT_EQ(image->Row(0), image->Bits + 2 * image->Stride());
}

// Each header fails for its own reason. At 24 bits, 70000 x 70000 needs 210000 * 70000 pixel
// bytes, far past 32 bits. The others have a negative height, a depth of 7, a non-zero
// compression, and 0x40000000 colours, whose 4-byte entries would total 2^32 bytes.
TEST(DIBImageAllocate, RefusesHeadersThatCannotBeHeld) {
    BITMAPINFOHEADER huge = Header(70000, 70000);
    BITMAPINFOHEADER topDown = Header(4, -4);
    BITMAPINFOHEADER badDepth = Header(4, 4, 7);
    BITMAPINFOHEADER compressed = Header(4, 4);
    compressed.biCompression = 1;
    BITMAPINFOHEADER hugeTable = Header(4, 4, 8, 0x40000000u);
    for (const BITMAPINFOHEADER& h : {huge, topDown, badDepth, compressed, hugeTable}) {
        TDIBImage image;
        // The image holds pixels before each refused header, so the checks show that a refusal
        // also drops what was there: the image ends empty with no memory handle.
        ASSERT_TRUE(image.Allocate(Header(2, 2)));
        EXPECT_FALSE(image.Allocate(h));
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_EQ(image.MemoryHandle, nullptr);
    }
}

// The header passed in lies inside the memory that Allocate replaces, so it has to be read before
// the old block goes; the sizes afterwards show it was.
TEST(DIBImageAllocate, MayReallocateFromItsOwnHeader) {
    TDIBImage image;
    ASSERT_TRUE(image.Allocate(Header(7, 5)));
    ASSERT_TRUE(image.Allocate(*image.Info));
    EXPECT_EQ(image.Width(), 7);
    EXPECT_EQ(image.Height(), 5);
}

TEST(DIBImageCreateLike, CopiesHeaderAndColourTable) {
    TDIBImage source;
    // Four colours at 8 bits make a 40-byte header and a 16-byte table, which Info + 1 points at.
    ASSERT_TRUE(source.Allocate(Header(3, 2, 8, 4)));
    auto* table = reinterpret_cast<platform::RGBQUAD*>(source.Info + 1);
    // The entries are all different, so a copy that dropped or reordered the table would fail the
    // byte comparison below.
    for (int i = 0; i < 4; ++i)
        table[i] = {uint8_t(i), uint8_t(10 * i), uint8_t(20 * i), 0};
    TDIBImage copy;
    ASSERT_TRUE(copy.CreateLike(source));
    EXPECT_EQ(std::memcmp(copy.Info, source.Info, source.HeaderSize()), 0);
    // The header bytes match, but the copy has pixel memory of its own.
    EXPECT_NE(copy.Bits, source.Bits);
    TDIBImage empty;
    // Copying the layout of an empty image fails and also leaves the target empty rather than
    // holding its earlier pixels.
    EXPECT_FALSE(copy.CreateLike(empty));
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(DIBImageOwnership, PackedBlockIsTakenOverAndHandedOn) {
    const BITMAPINFOHEADER h = Header(3, 2);
    // The block holds 40 header bytes plus two rows of 3 pixels at 24 bits, 9 bytes padded to 12.
    platform::HMemoryBlock block = platform::AllocateBlock(40 + 12 * 2, true);
    std::memcpy(platform::LockBlock(block), &h, sizeof h);
    platform::UnlockBlock(block);

    TDIBImage image;
    ASSERT_TRUE(image.AttachGlobal(block));
    EXPECT_EQ(image.MemoryHandle, block);
    // While attached, the image keeps the block locked once. DetachGlobal unlocks it and hands it
    // back, so freeing it falls to the caller again.
    EXPECT_EQ(platform::BlockLockCount(block), 1);
    EXPECT_EQ(image.Bits, reinterpret_cast<uint8_t*>(image.Info) + 40);

    platform::HMemoryBlock handedOn = image.DetachGlobal();
    EXPECT_EQ(handedOn, block);
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(platform::BlockLockCount(block), 0);
    platform::FreeBlock(handedOn);
}

TEST(DIBImageOwnership, ShortOrBrokenBlocksStayWithTheCaller) {
    BITMAPINFOHEADER h = Header(100, 100);
    // The header asks for 100 x 100 at 24 bits, 300 * 100 = 30000 pixel bytes, but the block has
    // 140 bytes. The 12-byte block cannot even hold a 40-byte header.
    platform::HMemoryBlock shortBlock = platform::AllocateBlock(40 + 100, true);
    std::memcpy(platform::LockBlock(shortBlock), &h, sizeof h);
    platform::UnlockBlock(shortBlock);
    platform::HMemoryBlock tinyBlock = platform::AllocateBlock(12, true);

    TDIBImage image;
    ASSERT_TRUE(image.Allocate(Header(1, 1)));
    EXPECT_FALSE(image.AttachGlobal(shortBlock));
    EXPECT_FALSE(image.AttachGlobal(tinyBlock));
    EXPECT_FALSE(image.AttachGlobal(nullptr));
    EXPECT_FALSE(image.IsEmpty()) << "a refused block must not cost the image its pixels";
    // A refused block is left unlocked and still belongs to the caller, who frees it here.
    EXPECT_EQ(platform::BlockLockCount(shortBlock), 0);
    platform::FreeBlock(shortBlock);
    platform::FreeBlock(tinyBlock);
}

TEST(DIBImageOwnership, SectionAndTwoBlockModesReleaseTheirMemory) {
    // A header followed by two table entries, the layout CreateSection reads through the
    // BITMAPINFO pointer.
    struct {
        BITMAPINFOHEADER header;
        platform::RGBQUAD table[2];
    } info{Header(9, 4), {}};
    TDIBImage section;
    ASSERT_TRUE(section.CreateSection(reinterpret_cast<const BITMAPINFO*>(&info)));
    // A section is held through a bitmap handle, not a memory block.
    EXPECT_NE(section.BitmapHandle, nullptr);
    EXPECT_EQ(section.MemoryHandle, nullptr);
    // Nine pixels at 24 bits are 27 bytes, so index 26 is in range, and Row(3) of a 4-row image is
    // the top one.
    section.Row(3)[26] = 7; // last byte of the top row
    // A failed CreateSection still lets go of the section the image held.
    EXPECT_FALSE(section.CreateSection(nullptr));
    EXPECT_TRUE(section.IsEmpty());

    TDIBImage twoBlocks;
    auto* header = static_cast<BITMAPINFOHEADER*>(platform::AllocatePointerBlock(sizeof(BITMAPINFOHEADER)));
    *header = Header(2, 2);
    auto* bits = static_cast<uint8_t*>(platform::AllocatePointerBlock(16, true));
    // Header and pixels sit in two separate blocks. Two pixels at 24 bits are 6 bytes, padded to
    // 8, so the 16-byte block holds both rows.
    twoBlocks.Attach(header, bits);
    EXPECT_EQ(twoBlocks.Stride(), 8u);
    twoBlocks.Release(true);
    EXPECT_TRUE(twoBlocks.IsEmpty());
}

// Before any computation the points span the full range, and nothing is marked corrected.
TEST(DIBImagePoints, StartWhiteAndBlack) {
    TDIBImage image;
    EXPECT_EQ(image.WhitePoint, ColorTriple(255, 255, 255));
    EXPECT_EQ(image.BlackPoint, ColorTriple(0, 0, 0));
    EXPECT_FALSE(image.Corrected);
}

TEST(DIBImagePoints, FiftyPixelsFromEachEndDecide) {
    // 100 pixels: red runs 0..99, green is 7 everywhere, blue 200 for ten pixels.
    auto image = testimages::Blank(10, 10);
    // Red takes each value 0..99 once, so counting up from 0, the 50th pixel is red 49, and
    // counting down from 99, the 50th is red 50.
    for (int i = 0; i < 100; ++i)
        testimages::SetPixel(*image, i % 10, i / 10, ColorTriple(uint8_t(i), 7, i < 10 ? 200 : 0));
    image->Corrected = true;
    // Blue is 0 for 90 pixels and 200 for only 10, so both counts settle on 0.
    image->ComputeBlackWhitePoints();
    EXPECT_EQ(image->BlackPoint, ColorTriple(49, 7, 0));
    EXPECT_EQ(image->WhitePoint, ColorTriple(50, 7, 0));
    // Computing the points does not clear a Corrected flag set earlier.
    EXPECT_TRUE(image->Corrected);

    auto gray = testimages::Blank(10, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            testimages::SetPixel(*gray, x, y, ColorTriple(128, 128, 128));
    gray->ComputeBlackWhitePoints();
    // With all 50 pixels at 128, both counts reach 50 on the same value.
    EXPECT_EQ(gray->BlackPoint, ColorTriple(128, 128, 128));
    EXPECT_EQ(gray->WhitePoint, ColorTriple(128, 128, 128));

    auto small = testimages::Blank(7, 7); // 49 pixels never reach 50
    small->ComputeBlackWhitePoints();
    // Neither count can reach 50, so both points keep their starting values.
    EXPECT_EQ(small->BlackPoint, ColorTriple(0, 0, 0));
    EXPECT_EQ(small->WhitePoint, ColorTriple(255, 255, 255));
}
