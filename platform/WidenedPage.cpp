// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WidenedPage.h"

#include "platform/BitmapHeader.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// Locks a block for the lifetime of the view.
class TLockedBlock {
public:
    // Bytes stays null when the lock fails, and the destructor then unlocks nothing, so each
    // successful LockBlock gets exactly one UnlockBlock.
    explicit TLockedBlock(HMemoryBlock block) : Block(block), Bytes(static_cast<uint8_t*>(LockBlock(block))) {}
    ~TLockedBlock() {
        if (Bytes)
            UnlockBlock(Block);
    }
    TLockedBlock(const TLockedBlock&) = delete;
    TLockedBlock& operator=(const TLockedBlock&) = delete;

private:
    HMemoryBlock Block;

public:
    uint8_t* Bytes;
};

} // namespace

namespace {

// Null when the page stays as it is: already 24 bits (then already24Bits) or
// not a bitmap this can widen.
UniqueMemoryBlock Widened(HMemoryBlock page, bool& already24Bits) {
    already24Bits = false;
    const std::size_t size = BlockSize(page);
    // A block shorter than the info header cannot even be read as one, so it is left as it is.
    if (size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    TLockedBlock source(page);
    BITMAPINFOHEADER header{};
    std::memcpy(&header, source.Bytes, sizeof header);
    // A 24-bit page is reported before the other checks, so its caller keeps it unchanged and
    // still counts it a success.
    if (header.biBitCount == 24) {
        already24Bits = true;
        return nullptr;
    }
    if ((header.biBitCount != 1 && header.biBitCount != 8) || header.biCompression != BI_RGB ||
        header.biWidth <= 0 || header.biHeight <= 0 || header.biPlanes != 1)
        return nullptr;
    // A zero biClrUsed means a full table: 2 entries for line art and 256 for 8-bit gray.
    const uint32_t tableEntries = header.biClrUsed ? header.biClrUsed : (1u << header.biBitCount);
    // A table longer than the bit depth can index is refused; this also keeps the later copy
    // within the 256-entry local table.
    if (tableEntries > (1u << header.biBitCount))
        return nullptr;
    const auto width = static_cast<uint64_t>(header.biWidth);
    const auto height = static_cast<uint64_t>(header.biHeight);
    const uint64_t sourceStride = DibStride(width, header.biBitCount);
    const uint64_t tableBytes = uint64_t{tableEntries} * sizeof(RGBQUAD);
    // The block must hold the header, the whole table and every source row before any byte past
    // the header is read.
    if (size < sizeof header + tableBytes + sourceStride * height)
        return nullptr;
    const uint64_t stride = DibStride(width, 24);
    const uint64_t pixelBytes = stride * height;
    // biSizeImage is a 32-bit field, so larger pictures are left unwidened.
    if (pixelBytes > UINT32_MAX)
        return nullptr;

    // Indices past a short table show black rather than reading beyond it.
    RGBQUAD table[256]{};
    std::memcpy(table, source.Bytes + sizeof header, tableBytes);
    UniqueMemoryBlock widened(AllocateBlock(sizeof header + pixelBytes, true));
    if (!widened)
        return nullptr;
    {
        TLockedBlock target(widened.get());
        BITMAPINFOHEADER wide = header;
        wide.biBitCount = 24;
        wide.biClrUsed = 0;
        wide.biClrImportant = 0;
        wide.biSizeImage = static_cast<uint32_t>(pixelBytes);
        std::memcpy(target.Bytes, &wide, sizeof wide);
        const uint8_t* rows = source.Bytes + sizeof header + tableBytes;
        uint8_t* out = target.Bytes + sizeof wide;
        for (uint64_t y = 0; y < height; ++y) {
            const uint8_t* in = rows + y * sourceStride;
            uint8_t* pixel = out + y * stride;
            for (uint64_t x = 0; x < width; ++x, pixel += 3) {
                // In 1-bit rows the leftmost pixel is the high bit: x = 10 reads byte 1, shifted
                // right by 5.
                const unsigned index =
                    header.biBitCount == 8 ? in[x] : (in[x / 8] >> (7 - x % 8)) & 1u;
                // DIB pixels store blue, green, red in that order.
                pixel[0] = table[index].rgbBlue;
                pixel[1] = table[index].rgbGreen;
                pixel[2] = table[index].rgbRed;
            }
        }
    }
    return widened;
}

} // namespace

bool WidenPageTo24Bits(UniqueMemoryBlock& page) {
    if (!page)
        return false;
    bool already24Bits = false;
    UniqueMemoryBlock widened = Widened(page.get(), already24Bits);
    if (already24Bits)
        return true;
    if (!widened)
        return false;
    // The page takes the widened block in place of the original.
    page = std::move(widened);
    return true;
}

} // namespace platform
