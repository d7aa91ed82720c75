// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Geometry.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// A quarter turn reads source rows and writes target columns. It works in
// bands of source rows, each cut into tiles of a few columns: the tile's
// target rows then get long runs of adjacent bytes (BandRows pixels), so
// every target cache line is filled while it is still cached. Measured on a
// 6000 x 4000 image, tall narrow tiles beat square ones.
constexpr int32_t BandRows = 256;
template <int Bpp> constexpr int32_t TileColumns = Bpp == 1 ? 64 : 16;

// Bytes per pixel of the depths whose pixels these kernels move; 0 otherwise.
int BytesPerPixel(uint16_t bitCount) {
    switch (bitCount) {
    case 8:
        return 1;
    case 24:
        return 3;
    default:
        return 0;
    }
}

bool IsReadable(const TDIBImage& image) {
    return image.Info && image.Bits && dib::IsUsableHeader(*image.Info);
}

float Fraction(int32_t done, int32_t total) {
    return float(done) / float(total);
}

// Memory row i, counted from the bottom as stored.
const uint8_t* MemoryRow(const TDIBImage& image, int32_t i) {
    return image.Bits + static_cast<std::size_t>(i) * image.Stride();
}
uint8_t* MemoryRow(TDIBImage& image, int32_t i) {
    return image.Bits + static_cast<std::size_t>(i) * image.Stride();
}

// A new image with the source's header and colour table but another size. The
// header is built from a copy, so the source is never written to. A stored
// image size that is not zero would be stale for the new size and is
// recomputed, so that a reader trusting it cannot run past the pixels.
std::unique_ptr<TDIBImage> MakeTarget(const TDIBImage& source, int32_t width, int32_t height,
                                      bool swapResolution) {
    BITMAPINFOHEADER header = *source.Info;
    header.biWidth = width;
    header.biHeight = height;
    if (swapResolution)
        std::swap(header.biXPelsPerMeter, header.biYPelsPerMeter);
    if (!dib::IsUsableHeader(header))
        return nullptr;
    if (header.biSizeImage != 0)
        header.biSizeImage = static_cast<uint32_t>(dib::ImageSize(header));

    std::unique_ptr<TDIBImage> target(new (std::nothrow) TDIBImage);
    if (!target || !target->Allocate(header))
        return nullptr;
    // Same depth and colour count, so the table has the source's length.
    std::memcpy(reinterpret_cast<uint8_t*>(target->Info) + sizeof header,
                reinterpret_cast<const uint8_t*>(source.Info) + sizeof header,
                target->HeaderSize() - sizeof header);
    // Nothing may show stale memory: a depth whose pixels are not moved gets
    // zero pixels, the others get zero row padding (the kernels write every
    // pixel but never the padding).
    const int bytesPerPixel = BytesPerPixel(header.biBitCount);
    if (bytesPerPixel == 0) {
        std::memset(target->Bits, 0, target->ImageSize());
    } else {
        const std::size_t used = std::size_t(width) * bytesPerPixel;
        const std::size_t padding = target->Stride() - used;
        if (padding != 0)
            for (int32_t i = 0; i < height; ++i)
                std::memset(MemoryRow(*target, i) + used, 0, padding);
    }
    return target;
}

int32_t Finish(int32_t code, std::unique_ptr<TDIBImage> target, std::unique_ptr<TDIBImage>& newImage) {
    // Assigned only at the end: newImage may own the source.
    newImage = code == GeometryDone ? std::move(target) : nullptr;
    return code;
}

// --- Rotation ---------------------------------------------------------------

// Source memory rows rowBegin..rowEnd-1, all columns, into their target places.
// Mode 0: (i, j) -> memory row W-1-j, column i. Mode 2: (i, j) -> memory row
// j, column H-1-i. Within a tile the source is read along its rows; the
// target rows it writes stay cached until the tile is done.
template <int Bpp>
void QuarterTurnBand(const TDIBImage& source, TDIBImage& target, int32_t rowBegin, int32_t rowEnd,
                     bool clockwise) {
    const int32_t width = source.Width();
    const int32_t height = source.Height();
    // Locals, so that the byte stores need not be assumed to change them.
    const uint8_t* const sourceBits = source.Bits;
    uint8_t* const targetBits = target.Bits;
    const std::size_t sourceStride = source.Stride();
    const std::ptrdiff_t targetStride = target.Stride();
    const std::ptrdiff_t targetStep = clockwise ? -targetStride : targetStride;
    for (int32_t columnBegin = 0; columnBegin < width; columnBegin += TileColumns<Bpp>) {
        const int32_t columnEnd = std::min(width, columnBegin + TileColumns<Bpp>);
        const int32_t firstTargetRow = clockwise ? width - 1 - columnBegin : columnBegin;
        // Source rows in the order that fills the target rows forwards.
        for (int32_t k = 0; k < rowEnd - rowBegin; ++k) {
            const int32_t i = clockwise ? rowBegin + k : rowEnd - 1 - k;
            const int32_t targetColumn = clockwise ? i : height - 1 - i;
            const uint8_t* from = sourceBits + i * sourceStride + std::size_t(columnBegin) * Bpp;
            // An offset rather than a pointer: after the last pixel it may
            // point before the first target row.
            std::ptrdiff_t to = firstTargetRow * targetStride + std::ptrdiff_t(targetColumn) * Bpp;
            for (int32_t j = columnBegin; j < columnEnd; ++j) {
                std::memcpy(targetBits + to, from, Bpp);
                from += Bpp;
                to += targetStep;
            }
        }
    }
}

constexpr uint64_t ReversedBytes(uint64_t v) {
    v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
    v = ((v & 0x0000FFFF0000FFFFull) << 16) | ((v >> 16) & 0x0000FFFF0000FFFFull);
    return (v << 32) | (v >> 32);
}

// Pixels of one row in reverse order. Whole words are moved where the layout
// allows; the remainder goes pixel by pixel.
template <int Bpp> void ReverseRow(const uint8_t* from, uint8_t* to, int32_t width) {
    to += std::size_t(width) * Bpp;
    int32_t j = 0;
    if constexpr (Bpp == 1) {
        for (; j + 8 <= width; j += 8) {
            uint64_t word;
            std::memcpy(&word, from, 8);
            word = ReversedBytes(word);
            to -= 8;
            std::memcpy(to, &word, 8);
            from += 8;
        }
    } else if constexpr (Bpp == 3 && std::endian::native == std::endian::little) {
        // Four pixels p0..p3 in 12 bytes come out as p3 p2 p1 p0.
        for (; j + 4 <= width; j += 4) {
            uint64_t low;
            uint32_t high;
            std::memcpy(&low, from, 8);
            std::memcpy(&high, from + 8, 4);
            const uint64_t p0 = low & 0xFFFFFF;
            const uint64_t p1 = (low >> 24) & 0xFFFFFF;
            const uint64_t p2 = (low >> 48) | (uint64_t(high & 0xFF) << 16);
            const uint64_t p3 = high >> 8;
            const uint64_t outLow = p3 | (p2 << 24) | (p1 << 48);
            const uint32_t outHigh = uint32_t(p1 >> 16) | uint32_t(p0 << 8);
            to -= 12;
            std::memcpy(to, &outLow, 8);
            std::memcpy(to + 8, &outHigh, 4);
            from += 12;
        }
    }
    for (; j < width; ++j) {
        to -= Bpp;
        std::memcpy(to, from, Bpp);
        from += Bpp;
    }
}

template <int Bpp>
int32_t RotatePixels(const TDIBImage& source, TDIBImage& target, uint8_t mode,
                     const TProgressCallback& progress) {
    const int32_t width = source.Width();
    const int32_t height = source.Height();
    if (mode == RotateHalfTurn) {
        for (int32_t i = 0; i < height; ++i) {
            ReverseRow<Bpp>(MemoryRow(source, i), MemoryRow(target, height - 1 - i), width);
            if (!ContinueAfter(progress, Fraction(i + 1, height)))
                return GeometryStopped;
        }
        return GeometryDone;
    }
    // A band of source rows is turned as a whole; the progress calls for its
    // rows then follow in order, so the caller sees one call per row with the
    // same fractions, and a stop ends the work at the band's end.
    for (int32_t rowBegin = 0; rowBegin < height; rowBegin += BandRows) {
        const int32_t rowEnd = std::min(height, rowBegin + BandRows);
        QuarterTurnBand<Bpp>(source, target, rowBegin, rowEnd, mode == RotateClockwise);
        for (int32_t i = rowBegin; i < rowEnd; ++i)
            if (!ContinueAfter(progress, Fraction(i + 1, height)))
                return GeometryStopped;
    }
    return GeometryDone;
}

// --- Resizing ---------------------------------------------------------------

// Source index for target index t at scale s: Round(t / s) on the extended
// quotient, limited to last. Comparing before rounding keeps a huge quotient
// from overflowing the integer conversion; it cannot change the result because
// rounding never moves a value below last to above it.
int32_t NearestSource(int32_t t, float scale, int32_t last) {
    const long double quotient = static_cast<long double>(t) / scale;
    if (quotient >= last)
        return last;
    return static_cast<int32_t>(Round(quotient));
}

template <int Bpp>
int32_t ResizePixels(const TDIBImage& source, TDIBImage& target, const TProgressCallback& progress) {
    const int32_t width = source.Width();
    const int32_t height = source.Height();
    const int32_t newWidth = target.Width();
    const int32_t newHeight = target.Height();
    // The scales are stored as 32-bit floats; that rounding is part of which
    // pixel is picked.
    const float scaleX = static_cast<float>(static_cast<long double>(newWidth) / width);
    const float scaleY = static_cast<float>(static_cast<long double>(newHeight) / height);

    // Byte offset of the source pixel of every target column, worked out once.
    std::unique_ptr<uint32_t[]> columnOffsets(new (std::nothrow) uint32_t[std::size_t(newWidth)]);
    if (!columnOffsets)
        return GeometryNoMemory;
    // A plain pointer: the byte stores below could otherwise be taken to change the holder.
    uint32_t* const offsets = columnOffsets.get();
    for (int32_t j = 0; j < newWidth; ++j)
        offsets[j] = static_cast<uint32_t>(NearestSource(j, scaleX, width - 1)) * Bpp;

    const std::size_t rowBytes = std::size_t(newWidth) * Bpp;
    int32_t previousSourceRow = -1;
    for (int32_t i = 0; i < newHeight; ++i) {
        const int32_t sourceRow = NearestSource(i, scaleY, height - 1);
        const uint8_t* from = MemoryRow(source, sourceRow);
        uint8_t* to = MemoryRow(target, i);
        if (sourceRow == previousSourceRow) {
            // Enlarging repeats rows; the previous target row is the same row.
            std::memcpy(to, to - target.Stride(), rowBytes);
        } else if (newWidth == width) {
            // The scale is exactly 1, so every column maps to itself.
            std::memcpy(to, from, rowBytes);
        } else {
            for (int32_t j = 0; j < newWidth; ++j)
                std::memcpy(to + std::size_t(j) * Bpp, from + offsets[j], Bpp);
        }
        previousSourceRow = sourceRow;
        if (!ContinueAfter(progress, Fraction(i + 1, newHeight)))
            return GeometryStopped;
    }
    return GeometryDone;
}

// --- Cropping ---------------------------------------------------------------

int32_t CropPixels(const TDIBImage& source, TDIBImage& target, const TRect& rect, int bytesPerPixel,
                   const TProgressCallback& progress) {
    const int32_t rows = rect.Bottom - rect.Top;
    const std::size_t rowBytes = std::size_t(rect.Right - rect.Left) * bytesPerPixel;
    for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
        std::memcpy(target.Row(y - rect.Top), source.Row(y) + std::size_t(rect.Left) * bytesPerPixel,
                    rowBytes);
        if (!ContinueAfter(progress, Fraction(y - rect.Top + 1, rows)))
            return GeometryStopped;
    }
    return GeometryDone;
}

} // namespace

int32_t RotateImage(const TDIBImage& source, std::unique_ptr<TDIBImage>& newImage, uint8_t mode,
                    const TProgressCallback& progress) {
    if (!IsReadable(source) || mode > RotateCounterClockwise)
        return Finish(GeometryNoMemory, nullptr, newImage);
    const bool quarterTurn = mode != RotateHalfTurn;
    const int32_t width = source.Width();
    const int32_t height = source.Height();
    std::unique_ptr<TDIBImage> target =
        quarterTurn ? MakeTarget(source, height, width, true) : MakeTarget(source, width, height, false);
    if (!target)
        return Finish(GeometryNoMemory, nullptr, newImage);
    int32_t code = GeometryDone;
    switch (BytesPerPixel(source.BitCount())) {
    case 1:
        code = RotatePixels<1>(source, *target, mode, progress);
        break;
    case 3:
        code = RotatePixels<3>(source, *target, mode, progress);
        break;
    default:
        break;
    }
    return Finish(code, std::move(target), newImage);
}

int32_t ResizeImage(const TDIBImage& source, int32_t newWidth, int32_t newHeight,
                    const TProgressCallback& progress, std::unique_ptr<TDIBImage>& newImage) {
    // An empty source has no pixel to pick and would divide by zero.
    if (!IsReadable(source) || source.Width() <= 0 || source.Height() <= 0 || newWidth <= 0 || newHeight <= 0)
        return Finish(GeometryNoMemory, nullptr, newImage);
    std::unique_ptr<TDIBImage> target = MakeTarget(source, newWidth, newHeight, false);
    if (!target)
        return Finish(GeometryNoMemory, nullptr, newImage);
    int32_t code = GeometryDone;
    switch (BytesPerPixel(source.BitCount())) {
    case 1:
        code = ResizePixels<1>(source, *target, progress);
        break;
    case 3:
        code = ResizePixels<3>(source, *target, progress);
        break;
    default:
        break;
    }
    return Finish(code, std::move(target), newImage);
}

int32_t CropImage(const TDIBImage& source, const TRect& rect, std::unique_ptr<TDIBImage>& newImage,
                  const TProgressCallback& progress) {
    if (!IsReadable(source))
        return Finish(GeometryNoMemory, nullptr, newImage);
    const TRect visited = VisitedRect(&rect, source.Width(), source.Height());
    if (visited.Right <= visited.Left || visited.Bottom <= visited.Top)
        return Finish(GeometryNoMemory, nullptr, newImage);
    std::unique_ptr<TDIBImage> target =
        MakeTarget(source, visited.Right - visited.Left, visited.Bottom - visited.Top, false);
    if (!target)
        return Finish(GeometryNoMemory, nullptr, newImage);
    const int bytesPerPixel = BytesPerPixel(source.BitCount());
    const int32_t code =
        bytesPerPixel == 0 ? GeometryDone : CropPixels(source, *target, visited, bytesPerPixel, progress);
    return Finish(code, std::move(target), newImage);
}
