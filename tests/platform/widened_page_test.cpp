// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BitmapHeader.h"
#include "platform/WidenedPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

// A packed DIB of the given depth whose rows hold the given bytes (bottom row
// first, each row padded to four bytes by the caller's data).
UniqueMemoryBlock MakePage(int32_t width, int32_t height, uint16_t bitCount, const std::vector<RGBQUAD>& table,
                           const std::vector<uint8_t>& rows, std::size_t cutShort = 0) {
    // The header, the optional colour table and the rows are laid end to end in one block, as a
    // packed DIB holds them. cutShort drops that many bytes from the end of the rows, so the block
    // ends before the biSizeImage the header still claims.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = BI_RGB;
    // A resolution that is not zero, so the gray test can show that fields other than depth, table
    // and size pass through widening unchanged.
    header.biXPelsPerMeter = 11811;
    header.biYPelsPerMeter = 11811;
    // The table length is taken from biClrUsed, which lets a test give a table longer than the bit
    // depth allows.
    header.biClrUsed = static_cast<uint32_t>(table.size());
    header.biSizeImage = static_cast<uint32_t>(rows.size());
    const std::size_t tableBytes = table.size() * sizeof(RGBQUAD);
    UniqueMemoryBlock page(AllocateBlock(sizeof header + tableBytes + rows.size() - cutShort, true));
    auto* bytes = static_cast<uint8_t*>(LockBlock(page.get()));
    std::memcpy(bytes, &header, sizeof header);
    if (tableBytes)
        std::memcpy(bytes + sizeof header, table.data(), tableBytes);
    std::memcpy(bytes + sizeof header + tableBytes, rows.data(), rows.size() - cutShort);
    UnlockBlock(page.get());
    return page;
}

// Copies the header out, so its fields can be read after the block is unlocked again.
BITMAPINFOHEADER HeaderOf(const UniqueMemoryBlock& page) {
    BITMAPINFOHEADER header{};
    std::memcpy(&header, LockBlock(page.get()), sizeof header);
    UnlockBlock(page.get());
    return header;
}

// Everything after the header: on a widened page with biClrUsed at zero there is no table, so
// these are the rows alone.
std::vector<uint8_t> PixelsOf(const UniqueMemoryBlock& page) {
    const auto* bytes = static_cast<const uint8_t*>(LockBlock(page.get()));
    std::vector<uint8_t> pixels(bytes + sizeof(BITMAPINFOHEADER), bytes + BlockSize(page.get()));
    UnlockBlock(page.get());
    return pixels;
}

} // namespace

TEST(WidenedPage, GrayPageTakesItsTableColours) {
    // Two rows of three pixels; the table need not be a plain ramp.
    std::vector<RGBQUAD> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    table[7] = RGBQUAD{1, 2, 3, 0};
    // Three 8-bit pixels take 3 bytes, padded to 4; the 0xEE padding byte must not appear as a
    // pixel. Widened, each row is 9 bytes padded to 12, so two rows give the 24 bytes checked
    // below.
    UniqueMemoryBlock page = MakePage(3, 2, 8, table, {0, 7, 255, 0xEE, 128, 64, 32, 0xEE});
    ASSERT_TRUE(WidenPageTo24Bits(page));
    const BITMAPINFOHEADER header = HeaderOf(page);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biClrUsed, 0u);
    EXPECT_EQ(header.biSizeImage, 2u * 12);
    EXPECT_EQ(header.biXPelsPerMeter, 11811);
    EXPECT_EQ(BlockSize(page.get()), sizeof header + 24);
    // RGBQUAD and 24-bit pixels both store blue, green, red, so entry 7 comes out as 1, 2, 3 in
    // that order.
    EXPECT_EQ(PixelsOf(page), (std::vector<uint8_t>{0, 0, 0, 1, 2, 3, 255, 255, 255, 0, 0, 0,
                                                    128, 128, 128, 64, 64, 64, 32, 32, 32, 0, 0, 0}));
}

TEST(WidenedPage, LineArtBitsReadFromTheHighestBit) {
    // Ten pixels: a set bit is black in the scanner's table.
    const std::vector<RGBQUAD> table{{255, 255, 255, 0}, {0, 0, 0, 0}};
    // Ten 1-bit pixels take 2 bytes, padded to 4. 0b10100000 sets pixels 0 and 2; in the second
    // byte, bit 6 is pixel 9. Widened, the row is 30 bytes padded to 32.
    UniqueMemoryBlock page = MakePage(10, 1, 1, table, {0b10100000, 0b01000000, 0, 0});
    ASSERT_TRUE(WidenPageTo24Bits(page));
    const std::vector<uint8_t> pixels = PixelsOf(page);
    ASSERT_EQ(pixels.size(), 32u);
    const int black[] = {0, 2, 9};
    for (int x = 0; x < 10; ++x) {
        const bool isBlack = std::find(std::begin(black), std::end(black), x) != std::end(black);
        // Only the blue byte of each pixel is checked; the table's entries are all gray.
        EXPECT_EQ(pixels[3 * x], isBlack ? 0 : 255) << "pixel " << x;
    }
}

TEST(WidenedPage, ColourPagesStayAndBrokenPagesAreRefused) {
    UniqueMemoryBlock colour = MakePage(1, 1, 24, {}, {1, 2, 3, 0});
    const MemoryBlock* before = colour.get();
    EXPECT_TRUE(WidenPageTo24Bits(colour));
    // A page already at 24 bits keeps the very same block.
    EXPECT_EQ(colour.get(), before);

    struct TCase {
        const char* Name;
        UniqueMemoryBlock Page;
    };
    // Each page is refused for one reason: a row byte missing, a depth that is not handled, three
    // table entries where 1 bit allows two, and a width of zero.
    TCase broken[] = {
        {"rows cut short", MakePage(3, 2, 8, std::vector<RGBQUAD>(256), std::vector<uint8_t>(8), 1)},
        {"sixteen bits", MakePage(2, 1, 16, {}, std::vector<uint8_t>(4))},
        {"table longer than the depth allows", MakePage(4, 1, 1, std::vector<RGBQUAD>(3), std::vector<uint8_t>(4))},
        {"no width", MakePage(0, 1, 8, std::vector<RGBQUAD>(256), std::vector<uint8_t>(4))},
    };
    for (TCase& each : broken) {
        const MemoryBlock* original = each.Page.get();
        EXPECT_FALSE(WidenPageTo24Bits(each.Page)) << each.Name;
        // A refused page is left in its original block.
        EXPECT_EQ(each.Page.get(), original) << each.Name;
    }
    // An empty handle is refused too.
    UniqueMemoryBlock none;
    EXPECT_FALSE(WidenPageTo24Bits(none));
}
