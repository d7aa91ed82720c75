// SPDX-License-Identifier: GPL-3.0-or-later
// Windows bitmap files: a 14-byte file header, then a packed DIB. Read:
// OS/2 1.x and 2.x headers and Windows headers up to version 5, 1, 4, 8, 16,
// 24 and 32 bits, bottom-up and top-down, uncompressed, with bit-field masks
// or run-length encoded (8 and 4 bits). Written: the image's own DIB behind a
// file header.

#include "platform/codecs/ImageCodecs.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

namespace imagelib {

namespace {

using platform::BITMAPINFOHEADER;
using platform::RGBQUAD;

constexpr uint32_t BiRle8 = 1;
constexpr uint32_t BiRle4 = 2;
constexpr uint32_t BiBitfields = 3;
constexpr uint32_t BiAlphaBitfields = 6;
constexpr std::size_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;
// OS/2 2.x headers run from 16 to 64 bytes: writers may leave out any of the
// fields after the bit count, which then count as 0. The sizes of Windows
// headers in that range (40, 52, 56) are read as Windows headers.
constexpr uint32_t Os2MinHeaderSize = 16;
constexpr uint32_t Os2MaxHeaderSize = 64;

constexpr bool IsWindowsHeaderSize(uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}
constexpr bool IsOs2HeaderSize(uint32_t size) {
    return size >= Os2MinHeaderSize && size <= Os2MaxHeaderSize && !IsWindowsHeaderSize(size);
}

uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}

// One channel of a bit-field pixel: where it lies and how to widen it to 8 bits.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;

    explicit TChannel(uint32_t mask) : Mask(mask) {
        if (mask == 0)
            return;
        Shift = std::countr_zero(mask);
        Bits = std::popcount(mask);
    }
    uint8_t Extract(uint32_t pixel, uint8_t absent) const {
        if (Bits == 0)
            return absent;
        const uint32_t value = (pixel & Mask) >> Shift;
        if (Bits >= 8)
            return uint8_t(value >> (Bits - 8));
        const uint32_t maximum = (1u << Bits) - 1;
        return uint8_t((value * 255 + maximum / 2) / maximum);
    }
};

bool IsContiguous(uint32_t mask) {
    if (mask == 0)
        return true;
    const uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

// The header fields the reader needs, from any of the header versions.
struct TBmpHeader {
    uint32_t HeaderSize = 0;
    int64_t Width = 0;
    int64_t Height = 0;
    uint16_t BitCount = 0;
    uint32_t Compression = 0;
    uint32_t ColoursUsed = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    uint32_t Masks[4] = {}; // red, green, blue, alpha
    bool HasMasks = false;

    // Colour table entries: blue, green, red, and a fourth byte except in
    // OS/2 1.x files.
    std::size_t EntrySize() const { return HeaderSize == CoreHeaderSize ? 3 : 4; }
};

int32_t ReadHeader(std::FILE* file, TBmpHeader& header) {
    uint8_t bytes[124] = {};
    if (!ReadExactly(file, bytes, 4))
        return ImageIOReadError;
    header.HeaderSize = Le32(bytes);
    if (header.HeaderSize != CoreHeaderSize && !IsWindowsHeaderSize(header.HeaderSize) &&
        !IsOs2HeaderSize(header.HeaderSize))
        return ImageIONotThisFormat;
    if (!ReadExactly(file, bytes + 4, header.HeaderSize - 4))
        return ImageIOReadError;
    if (header.HeaderSize == CoreHeaderSize) {
        header.Width = Le16(bytes + 4);
        header.Height = Le16(bytes + 6);
        header.BitCount = Le16(bytes + 10);
        return ImageIOOk;
    }
    header.Width = int32_t(Le32(bytes + 4));
    header.Height = int32_t(Le32(bytes + 8));
    header.BitCount = Le16(bytes + 14);
    header.Compression = Le32(bytes + 16);
    header.XPelsPerMeter = int32_t(Le32(bytes + 24));
    header.YPelsPerMeter = int32_t(Le32(bytes + 28));
    header.ColoursUsed = Le32(bytes + 32);
    // OS/2 2.x headers lay out their first 40 bytes as Windows does. Their
    // compressions 1 and 2 are the same run-length codes; 3 (Huffman) and 4
    // (24-bit runs) are not read, and there are no bit-field masks.
    if (IsOs2HeaderSize(header.HeaderSize))
        return header.Compression <= BiRle4 ? ImageIOOk : ImageIOUnsupportedVariant;
    if (header.Compression == BiBitfields || header.Compression == BiAlphaBitfields) {
        header.HasMasks = true;
        if (header.HeaderSize >= 52) {
            for (int i = 0; i < 3; ++i)
                header.Masks[i] = Le32(bytes + 40 + 4 * i);
            if (header.HeaderSize >= 56)
                header.Masks[3] = Le32(bytes + 52);
        } else {
            // A plain info header keeps its masks right after it.
            const int count = header.Compression == BiAlphaBitfields ? 4 : 3;
            uint8_t masks[16];
            if (!ReadExactly(file, masks, std::size_t(count) * 4))
                return ImageIOReadError;
            for (int i = 0; i < count; ++i)
                header.Masks[i] = Le32(masks + 4 * i);
        }
    } else if (header.HeaderSize >= 56) {
        // Version 3 and later headers may name an alpha channel even for
        // plain 32-bit pixels.
        header.Masks[3] = Le32(bytes + 52);
    }
    return ImageIOOk;
}

int32_t ReadPixels(std::FILE* file, const TBmpHeader& header, TProgress& progress, TDibBuilder& dib,
                   uint16_t outBits) {
    const auto width = uint32_t(header.Width);
    const auto height = uint32_t(header.Height < 0 ? -header.Height : header.Height);
    const bool topDown = header.Height < 0;
    const std::size_t fileStride = DibStride(width, header.BitCount);
    const bool direct = header.BitCount == outBits && !header.HasMasks;
    std::vector<uint8_t> row(direct ? 0 : fileStride);
    const TChannel red(header.Masks[0]), green(header.Masks[1]), blue(header.Masks[2]),
        alpha(header.Masks[3]);
    for (uint32_t i = 0; i < height; ++i) {
        uint8_t* out = dib.Row(topDown ? i : height - 1 - i);
        if (direct) {
            if (!ReadExactly(file, out, fileStride))
                return ImageIOReadError;
            std::memset(out + dib.RowBytes(), 0, fileStride - dib.RowBytes());
        } else {
            if (!ReadExactly(file, row.data(), fileStride))
                return ImageIOReadError;
            const uint8_t* in = row.data();
            switch (header.BitCount) {
            case 1:
                for (uint32_t x = 0; x < width; ++x)
                    out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
                break;
            case 4:
                for (uint32_t x = 0; x < width; ++x)
                    out[x] = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
                break;
            default: {
                const int bytes = header.BitCount / 8;
                const int outBytes = outBits / 8;
                for (uint32_t x = 0; x < width; ++x, in += bytes, out += outBytes) {
                    const uint32_t pixel = bytes == 2 ? Le16(in) : Le32(in);
                    out[0] = blue.Extract(pixel, 0);
                    out[1] = green.Extract(pixel, 0);
                    out[2] = red.Extract(pixel, 0);
                    if (outBytes == 4)
                        out[3] = alpha.Extract(pixel, 255);
                }
            }
            }
        }
        if (!progress.Step(i + 1, height))
            return ImageIOAbandoned;
    }
    return ImageIOOk;
}

// The bytes of run-length encoded pixels, taken from the file in pieces: the
// data's length is known only once its end-of-bitmap code is reached.
class TByteSource {
public:
    TByteSource(std::FILE* file, uint64_t available) : File(file), Available(available) {}

    // False at the end of the file.
    [[nodiscard]] bool Next(uint8_t& byte) {
        if (Position == Count) {
            const std::size_t wanted = std::size_t(std::min<uint64_t>(sizeof Buffer, Available));
            Count = wanted == 0 ? 0 : std::fread(Buffer, 1, wanted, File);
            Available -= Count;
            Position = 0;
            if (Count == 0)
                return false;
        }
        byte = Buffer[Position++];
        return true;
    }

private:
    std::FILE* File;
    uint64_t Available;
    uint8_t Buffer[4096] = {};
    std::size_t Position = 0;
    std::size_t Count = 0;
};

// Run-length encoded 8 or 4-bit pixels, as indices into an 8-bit DIB. The
// data is pairs: a count and an index (two indices taking turns in 4 bits)
// to repeat, or after a count of 0 an escape: end of row, end of bitmap, a
// jump right and up, or a run of indices given one by one, padded to an
// even number of bytes. Pixels the data jumps over, or leaves out by ending
// a row or the bitmap early, keep index 0, the table's first colour, as most
// readers show them. A run past the end of its row or a jump out of the
// picture is damage; data that ends before the end of the bitmap is cut off.
int32_t ReadRunLength(std::FILE* file, uint64_t dataBytes, const TBmpHeader& header, TProgress& progress,
                      TDibBuilder& dib) {
    const auto width = uint32_t(header.Width);
    const auto height = uint32_t(header.Height < 0 ? -header.Height : header.Height);
    const bool topDown = header.Height < 0;
    const bool fourBits = header.BitCount == 4;
    for (uint32_t y = 0; y < height; ++y)
        std::memset(dib.Row(y), 0, dib.RowBytes());
    TByteSource data(file, dataBytes);
    // x and y count pixels and rows in the order the file stores them.
    uint32_t x = 0, y = 0;
    const auto here = [&] { return dib.Row(topDown ? y : height - 1 - y) + x; };
    for (;;) {
        uint8_t count = 0, value = 0;
        if (!data.Next(count) || !data.Next(value))
            return ImageIOReadError;
        if (count > 0) {
            if (count > width - x)
                return ImageIODamagedData;
            uint8_t* out = here();
            for (uint32_t i = 0; i < count; ++i)
                out[i] = fourBits ? uint8_t(i % 2 ? value & 15 : value >> 4) : value;
            x += count;
            continue;
        }
        switch (value) {
        case 0: // end of row
            x = 0;
            if (!progress.Step(++y, height))
                return ImageIOAbandoned;
            if (y == height)
                return ImageIOOk;
            break;
        case 1: // end of bitmap
            return progress.Step(height, height) ? ImageIOOk : ImageIOAbandoned;
        case 2: { // jump
            uint8_t right = 0, up = 0;
            if (!data.Next(right) || !data.Next(up))
                return ImageIOReadError;
            if (right > width - x || up >= height - y)
                return ImageIODamagedData;
            x += right;
            y += up;
            if (up > 0 && !progress.Step(y, height))
                return ImageIOAbandoned;
            break;
        }
        default: { // indices one by one
            const uint32_t length = value;
            if (length > width - x)
                return ImageIODamagedData;
            const uint32_t bytes = fourBits ? (length + 1) / 2 : length;
            uint8_t* out = here();
            uint8_t byte = 0;
            for (uint32_t i = 0; i < bytes; ++i) {
                if (!data.Next(byte))
                    return ImageIOReadError;
                if (!fourBits) {
                    out[i] = byte;
                } else {
                    out[2 * i] = byte >> 4;
                    // The low half of an odd run's last byte is padding.
                    if (2 * i + 1 < length)
                        out[2 * i + 1] = byte & 15;
                }
            }
            if (bytes % 2 != 0 && !data.Next(byte))
                return ImageIOReadError;
            x += length;
        }
        }
    }
}

} // namespace

int32_t ReadBmp(std::FILE* file, uint64_t fileSize, TProgress& progress, platform::UniqueMemoryBlock& dib,
                const TReadRequest& /*request*/, TStoredForm* storedForm) {
    uint8_t fileHeader[FileHeaderSize];
    const std::size_t got = std::fread(fileHeader, 1, sizeof fileHeader, file);
    if (got < 2 || fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return ImageIONotThisFormat;
    if (got < sizeof fileHeader)
        return ImageIOReadError;
    const uint32_t pixelOffset = Le32(fileHeader + 10);

    TBmpHeader header;
    if (const int32_t result = ReadHeader(file, header); result != ImageIOOk)
        return result;
    if (header.Width <= 0 || header.Height == 0 || header.Height == INT32_MIN)
        return ImageIONotThisFormat;

    uint16_t outBits = 0;
    const bool runLength = (header.Compression == BiRle8 && header.BitCount == 8) ||
                           (header.Compression == BiRle4 && header.BitCount == 4);
    switch (header.BitCount) {
    case 1:
    case 4:
    case 8:
        if (header.Compression != platform::BI_RGB && !runLength)
            return ImageIOUnsupportedVariant;
        outBits = 8;
        break;
    case 16:
    case 32:
        if (header.Compression != platform::BI_RGB && !header.HasMasks)
            return ImageIOUnsupportedVariant;
        if (!header.HasMasks) {
            if (header.BitCount == 16) {
                header.HasMasks = true;
                header.Masks[0] = 0x7C00;
                header.Masks[1] = 0x03E0;
                header.Masks[2] = 0x001F;
                header.Masks[3] = 0;
                outBits = 24;
            } else {
                // Plain 32-bit pixels carry their fourth byte as it is.
                outBits = 32;
            }
            break;
        }
        for (uint32_t mask : header.Masks)
            if (!IsContiguous(mask) || (header.BitCount == 16 && mask > 0xFFFF))
                return ImageIONotThisFormat;
        if (header.BitCount == 32 && header.Masks[0] == 0x00FF0000 && header.Masks[1] == 0x0000FF00 &&
            header.Masks[2] == 0x000000FF && (header.Masks[3] == 0 || header.Masks[3] == 0xFF000000)) {
            // The DIB's own layout: copied as it lies when the fourth byte is
            // alpha, through the masks to 24 bits when it means nothing.
            header.HasMasks = header.Masks[3] == 0;
            outBits = header.HasMasks ? 24 : 32;
            break;
        }
        outBits = header.Masks[3] != 0 ? 32 : 24;
        break;
    case 24:
        if (header.Compression != platform::BI_RGB)
            return ImageIOUnsupportedVariant;
        outBits = 24;
        break;
    case 0:
    case 2:
        return ImageIOUnsupportedVariant; // embedded JPEG or PNG, or 2-bit Windows CE files
    default:
        return ImageIONotThisFormat;
    }
    // The colour table follows the header (and its masks).
    std::vector<uint8_t> palette;
    uint32_t entries = 0;
    if (header.BitCount <= 8) {
        const uint32_t maxEntries = 1u << header.BitCount;
        entries = header.ColoursUsed == 0 ? maxEntries : header.ColoursUsed;
        if (header.HeaderSize != CoreHeaderSize && header.ColoursUsed > 256)
            return ImageIONotThisFormat;
        palette.resize(entries * header.EntrySize());
        if (!ReadExactly(file, palette.data(), palette.size()))
            return ImageIOReadError;
        entries = std::min(entries, maxEntries);
    }

    const auto width = uint32_t(header.Width);
    const auto height = uint32_t(header.Height < 0 ? -header.Height : header.Height);
    const uint64_t pixelBytes = uint64_t(DibStride(width, header.BitCount)) * height;
    if (pixelOffset < FileHeaderSize + header.HeaderSize)
        return ImageIONotThisFormat;
    // Run-length data has no size to check beforehand; its reader stops
    // where the file does.
    if (pixelOffset > fileSize || (!runLength && fileSize - pixelOffset < pixelBytes))
        return ImageIOReadError;

    TDibBuilder builder;
    if (const int32_t result = builder.Create(width, height, outBits); result != ImageIOOk)
        return result;
    if (outBits == 8) {
        const std::size_t entrySize = header.EntrySize();
        RGBQUAD* table = builder.Colours();
        for (uint32_t i = 0; i < entries; ++i)
            table[i] =
                RGBQUAD{palette[i * entrySize], palette[i * entrySize + 1], palette[i * entrySize + 2], 0};
    }
    builder.Header().biXPelsPerMeter = std::max(header.XPelsPerMeter, 0);
    builder.Header().biYPelsPerMeter = std::max(header.YPelsPerMeter, 0);
    if (fseeko(file, off_t(pixelOffset), SEEK_SET) != 0)
        return ImageIOReadError;
    if (const int32_t result = runLength
                                   ? ReadRunLength(file, fileSize - pixelOffset, header, progress, builder)
                                   : ReadPixels(file, header, progress, builder, outBits);
        result != ImageIOOk)
        return result;
    TStoredForm form;
    if (header.BitCount <= 8) {
        form.Colour = TStoredColour::Palette;
        form.BitsPerSample = uint8_t(header.BitCount);
    }
    // A fourth byte is opacity only where a mask names it; in plain 32-bit
    // pixels it is unused.
    form.Alpha = outBits == 32 && header.Masks[3] != 0;
    if (storedForm)
        *storedForm = form;
    dib.reset(builder.Release());
    return ImageIOOk;
}

int32_t WriteBmp(std::FILE* file, const TDibView& image, uint32_t /*flags*/, TProgress& progress) {
    const uint32_t entries = image.ColourCount;
    const uint64_t headerBytes =
        FileHeaderSize + sizeof(BITMAPINFOHEADER) + uint64_t(entries) * sizeof(RGBQUAD);
    const uint64_t pixelBytes = uint64_t(image.Stride) * image.Height;
    if (headerBytes + pixelBytes > UINT32_MAX)
        return ImageIOCannotStore;

    uint8_t fileHeader[FileHeaderSize] = {'B', 'M'};
    PutLe32(fileHeader + 2, uint32_t(headerBytes + pixelBytes));
    PutLe32(fileHeader + 10, uint32_t(headerBytes));
    BITMAPINFOHEADER info = *image.Info;
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biCompression = platform::BI_RGB;
    info.biSizeImage = uint32_t(pixelBytes);
    info.biClrUsed = entries;
    info.biClrImportant = 0;
    if (std::fwrite(fileHeader, 1, sizeof fileHeader, file) != sizeof fileHeader ||
        std::fwrite(&info, 1, sizeof info, file) != sizeof info ||
        std::fwrite(image.Colours, sizeof(RGBQUAD), entries, file) != entries)
        return ImageIOWriteError;

    // Rows go out bottom-up as they lie; the padding is written as zeros so
    // that no stale memory ends up in the file.
    const std::size_t rowBytes = (std::size_t(image.Width) * image.BitCount + 7) / 8;
    const uint8_t zeros[4] = {};
    for (uint32_t i = 0; i < image.Height; ++i) {
        const uint8_t* row = image.Bits + std::size_t(i) * image.Stride;
        if (std::fwrite(row, 1, rowBytes, file) != rowBytes ||
            std::fwrite(zeros, 1, image.Stride - rowBytes, file) != image.Stride - rowBytes)
            return ImageIOWriteError;
        if (!progress.Step(i + 1, image.Height))
            return ImageIOAbandoned;
    }
    return std::ferror(file) ? ImageIOWriteError : ImageIOOk;
}

} // namespace imagelib
