// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codecs/ImageCodecs.h"

#include <algorithm>
#include <cstring>

namespace imagelib {

using platform::BITMAPINFOHEADER;
using platform::RGBQUAD;

// A function-local static, so every caller shares one set of limits, built on first use; Create
// reads it on each call, so a change applies from the next picture on.
TImageLimits& ImageLimits() {
    static TImageLimits limits;
    return limits;
}

// Once stopped, every later call returns false without asking the callback again. With no callback
// or a total of 0, every call returns true. The callback is asked only when the whole per cent
// changes: done 3 of total 7 gives 42, and a further step that still rounds down to 42 is not
// reported.
bool TProgress::Step(uint64_t done, uint64_t total) {
    if (IsStopped)
        return false;
    if (!Proc || total == 0)
        return true;
    const auto percent = int32_t(done >= total ? 100 : done * 100 / total);
    if (percent == LastPercent)
        return true;
    LastPercent = percent;
    if (Proc(percent, Data) != 0)
        IsStopped = true;
    return !IsStopped;
}

TDibBuilder::~TDibBuilder() {
    if (Block)
        platform::UnlockBlock(Block.get());
}

// The zero side is checked before the limits, so an empty picture counts as another format rather
// than a shortage of memory. The size is reckoned in 64 bits, so a side of 65535 cannot wrap it.
int32_t TDibBuilder::Create(uint32_t width, uint32_t height, uint16_t bitCount) {
    if (width == 0 || height == 0)
        return ImageIONotThisFormat;
    const TImageLimits& limits = ImageLimits();
    if (width > limits.MaxSide || height > limits.MaxSide)
        return ImageIONoMemory;
    const std::size_t stride = DibStride(width, bitCount);
    const uint64_t pixelBytes = uint64_t(stride) * height;
    if (pixelBytes > limits.MaxPixelBytes)
        return ImageIONoMemory;
    // Every depth up to 8 gets a full table of 256 entries, whatever it can index.
    const uint32_t colours = bitCount <= 8 ? 256 : 0;
    const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
    platform::UniqueMemoryBlock block(platform::AllocateBlock(headerBytes + pixelBytes));
    if (!block)
        return ImageIONoMemory;
    // The old block is given up only after the new one has been allocated, so a failed Create
    // leaves the earlier picture as it was.
    if (Block)
        platform::UnlockBlock(Block.get());
    Block = std::move(block);
    Info = static_cast<BITMAPINFOHEADER*>(platform::LockBlock(Block.get()));
    // This clears the header and the table together, which is what leaves the table black.
    std::memset(Info, 0, headerBytes);
    Info->biSize = sizeof(BITMAPINFOHEADER);
    Info->biWidth = int32_t(width);
    Info->biHeight = int32_t(height);
    Info->biPlanes = 1;
    Info->biBitCount = bitCount;
    Info->biCompression = platform::BI_RGB;
    Info->biSizeImage = uint32_t(pixelBytes);
    Info->biClrUsed = colours;
    Bits = reinterpret_cast<uint8_t*>(Info) + headerBytes;
    Height = height;
    Stride = stride;
    // The bytes a row really uses, rounded up: a width of 5 at 1 bit gives 1 byte.
    RowLength = uint32_t((uint64_t(width) * bitCount + 7) / 8);
    // Padding is saved with the rows by some writers; it must not carry
    // whatever the memory held before.
    if (RowLength < Stride)
        for (uint32_t y = 0; y < height; ++y)
            std::memset(Bits + y * Stride + RowLength, 0, Stride - RowLength);
    return ImageIOOk;
}

// Needs a Create with 8 bits or fewer, since only then is room made for the table. Entry i gets
// gray i, or 255 - i when inverted.
void TDibBuilder::SetGrayTable(bool inverted) {
    RGBQUAD* table = Colours();
    for (int i = 0; i < 256; ++i) {
        const auto v = uint8_t(inverted ? 255 - i : i);
        table[i] = RGBQUAD{v, v, v, 0};
    }
}

// For example, 300 dpi gives 300 / 0.0254 + 0.5, which is 11811 pixels per metre.
void TDibBuilder::SetResolutionDpi(double x, double y) {
    Info->biXPelsPerMeter = DpiToPelsPerMeter(x);
    Info->biYPelsPerMeter = DpiToPelsPerMeter(y);
}

// Info and Bits are cleared, so Header, Colours and Row must not be used after this call.
platform::HMemoryBlock TDibBuilder::Release() {
    if (!Block)
        return nullptr;
    platform::UnlockBlock(Block.get());
    Info = nullptr;
    Bits = nullptr;
    return Block.release();
}

bool TDibView::IsGray() const {
    if (BitCount != 8 || ColourCount != 256)
        return false;
    for (uint32_t i = 0; i < 256; ++i)
        if (Colours[i].rgbBlue != i || Colours[i].rgbGreen != i || Colours[i].rgbRed != i)
            return false;
    return true;
}

// out must hold 3 bytes for each of Width pixels. At depths below 8 bits the leftmost pixel sits
// in the high bits: pixel 10 at 1 bit is bit 5 of byte 1. An unknown depth leaves out untouched.
void TDibView::RowToBgr(uint32_t y, uint8_t* out) const {
    const uint8_t* in = Row(y);
    auto indexed = [&](uint32_t index) {
        if (index < ColourCount) {
            out[0] = Colours[index].rgbBlue;
            out[1] = Colours[index].rgbGreen;
            out[2] = Colours[index].rgbRed;
        } else {
            out[0] = out[1] = out[2] = 0;
        }
        out += 3;
    };
    switch (BitCount) {
    case 1:
        for (uint32_t x = 0; x < Width; ++x)
            indexed((in[x >> 3] >> (7 - (x & 7))) & 1);
        break;
    case 4:
        for (uint32_t x = 0; x < Width; ++x)
            indexed((in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
        break;
    case 8:
        for (uint32_t x = 0; x < Width; ++x)
            indexed(in[x]);
        break;
    case 16:
        for (uint32_t x = 0; x < Width; ++x, in += 2, out += 3) {
            const uint32_t v = uint32_t(in[0]) | uint32_t(in[1]) << 8;
            // Five bits widened to eight to the nearest value, 31 to 255.
            const auto widen = [](uint32_t five) { return uint8_t((five * 255 + 15) / 31); };
            out[0] = widen(v & 31);
            out[1] = widen((v >> 5) & 31);
            out[2] = widen((v >> 10) & 31);
        }
        break;
    case 24:
        std::memcpy(out, in, std::size_t(Width) * 3);
        break;
    case 32:
        for (uint32_t x = 0; x < Width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        break;
    default:
        break;
    }
}

// The view is cleared first, so on any failure the caller holds an empty view. With biClrUsed 0, a
// depth up to 8 takes its full table: 8 bits need the header plus 256 entries within infoBytes.
int32_t MakeDibView(const BITMAPINFOHEADER* info, std::size_t infoBytes, const uint8_t* bits,
                    std::size_t bitsBytes, TDibView& view) {
    view = TDibView{};
    if (!info || !bits || infoBytes < sizeof(BITMAPINFOHEADER) || info->biSize < sizeof(BITMAPINFOHEADER))
        return ImageIOLibraryError;
    if (!platform::IsDibBitCount(info->biBitCount))
        return ImageIOLibraryError;
    // Rows bottom-up without compression: the only layout the program keeps.
    if (info->biWidth <= 0 || info->biHeight <= 0 || info->biCompression != platform::BI_RGB)
        return ImageIOLibraryError;
    const uint32_t maxColours = info->biBitCount <= 8 ? (1u << info->biBitCount) : 0;
    uint32_t colours = info->biClrUsed;
    if (colours == 0 && info->biBitCount <= 8)
        colours = maxColours;
    if (colours > 256)
        return ImageIOLibraryError;
    const uint64_t tableBytes = uint64_t(sizeof(BITMAPINFOHEADER)) + uint64_t(colours) * sizeof(RGBQUAD);
    if (tableBytes > infoBytes)
        return ImageIOLibraryError;
    // Width and height are known to be positive here, so the casts keep their values. The product
    // is taken in 64 bits.
    const std::size_t stride = DibStride(uint64_t(info->biWidth), info->biBitCount);
    if (uint64_t(stride) * uint64_t(info->biHeight) > bitsBytes)
        return ImageIOLibraryError;
    view.Info = info;
    view.Colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + sizeof(*info));
    // A table longer than the depth can index is not an error; its extra
    // entries are simply never used.
    view.ColourCount = std::min(colours, maxColours);
    view.Bits = bits;
    view.Stride = stride;
    view.Width = uint32_t(info->biWidth);
    view.Height = uint32_t(info->biHeight);
    view.BitCount = info->biBitCount;
    return ImageIOOk;
}

} // namespace imagelib
