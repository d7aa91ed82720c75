// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the five codecs of the image library share: the readers' and writers'
// entry points, the limits every reader obeys, progress reporting, the packed
// DIB a reader builds and the view of the DIB a writer reads.
//
// Readers take an open file and its size and return a new packed DIB that
// the caller takes over; writers take an open file and a DIB. Both return a
// TImageIOResult. Files are plain FILE streams so that the fuzzers can hand
// the readers memory through fmemopen.

#include "platform/BitmapHeader.h"
#include "platform/GlobalMemory.h"
#include "platform/ImageLibrary.h"

#include <cstdint>
#include <cstdio>

namespace imagelib {

// A hostile file may announce any size; nothing larger than this is ever
// allocated for its pixels.
struct TImageLimits {
    uint64_t MaxPixelBytes = uint64_t(1) << 31;
    uint32_t MaxSide = 65535;
};
// The fuzzers lower the limits to stay within their memory budget.
TImageLimits& ImageLimits();

// Reports the per cent done to the caller's callback whenever it changes.
class TProgress {
public:
    TProgress() = default;
    TProgress(TImageIOProgressProc proc, intptr_t data) : Proc(proc), Data(data) {}
    // False once the callback has asked to stop; it is not asked again.
    [[nodiscard]] bool Step(uint64_t done, uint64_t total);
    bool Stopped() const { return IsStopped; }

private:
    TImageIOProgressProc Proc = nullptr;
    intptr_t Data = 0;
    int32_t LastPercent = -1;
    bool IsStopped = false;
};

// The packed DIB a reader fills: always bottom-up, BI_RGB, 8 bits with a full
// table of 256 entries, or 24 or 32 bits without a table (48 or 64 for wide
// samples, when asked for).
class TDibBuilder {
public:
    TDibBuilder() = default;
    TDibBuilder(const TDibBuilder&) = delete;
    TDibBuilder& operator=(const TDibBuilder&) = delete;
    ~TDibBuilder();

    // ImageIONoMemory beyond the limits or when memory is short,
    // ImageIONotThisFormat for a side of 0. The table is cleared to black and
    // the padding at the end of each row to 0; the pixels are left undefined.
    [[nodiscard]] int32_t Create(uint32_t width, uint32_t height, uint16_t bitCount);

    platform::BITMAPINFOHEADER& Header() { return *Info; }
    platform::RGBQUAD* Colours() { return reinterpret_cast<platform::RGBQUAD*>(Info + 1); }
    // Row y counted from the top.
    uint8_t* Row(uint32_t y) { return Bits + std::size_t(Height - 1 - y) * Stride; }
    uint32_t RowBytes() const { return RowLength; }
    void SetGrayTable(bool inverted = false);
    // Pixels per metre from dots per inch, when the file gives a resolution.
    void SetResolutionDpi(double x, double y);

    // Hands the finished block over, unlocked.
    [[nodiscard]] platform::HMemoryBlock Release();

private:
    platform::UniqueMemoryBlock Block;
    platform::BITMAPINFOHEADER* Info = nullptr;
    uint8_t* Bits = nullptr;
    uint32_t Height = 0;
    std::size_t Stride = 0;
    uint32_t RowLength = 0;
};

// The image a writer reads. Validated once: every row lies in memory the
// caller vouched for and every colour index has a table entry to go to.
struct TDibView {
    const platform::BITMAPINFOHEADER* Info = nullptr;
    const platform::RGBQUAD* Colours = nullptr;
    uint32_t ColourCount = 0;
    const uint8_t* Bits = nullptr;
    std::size_t Stride = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint16_t BitCount = 0;

    // Row y counted from the top.
    const uint8_t* Row(uint32_t y) const { return Bits + std::size_t(Height - 1 - y) * Stride; }
    // True for 8 bits whose table is the 256 grays in order.
    bool IsGray() const;
    // Converts row y to Blue, Green, Red bytes: indices go through the table
    // (indices beyond it give black), 16 bits are 5-5-5, alpha is dropped.
    void RowToBgr(uint32_t y, uint8_t* out) const;
};

// ImageIOLibraryError when the header is not a bitmap this library can write
// or the memory is too small for it.
[[nodiscard]] int32_t MakeDibView(const platform::BITMAPINFOHEADER* info, std::size_t infoBytes,
                                  const uint8_t* bits, std::size_t bitsBytes, TDibView& view);

// Header and colour table: the stated number of entries, or the full table
// of a paletted depth.
constexpr uint64_t DibHeaderBytes(const platform::BITMAPINFOHEADER& info) {
    const uint64_t entries = info.biClrUsed != 0    ? info.biClrUsed
                             : info.biBitCount <= 8 ? 1u << info.biBitCount
                                                    : 0;
    return sizeof(platform::BITMAPINFOHEADER) + entries * sizeof(platform::RGBQUAD);
}

constexpr std::size_t DibStride(uint64_t width, uint16_t bitCount) {
    return std::size_t(platform::DibStride(width, bitCount));
}

constexpr int32_t DpiToPelsPerMeter(double dpi) {
    return dpi > 0 && dpi < 1e6 ? int32_t(dpi / 0.0254 + 0.5) : 0;
}
constexpr double PelsPerMeterToDpi(int32_t pelsPerMeter) {
    return pelsPerMeter > 0 ? pelsPerMeter * 0.0254 : 0;
}

// What a reader is asked for beyond an ordinary DIB.
struct TReadRequest {
    // Samples of 16 bits are kept, in the layout FlagImportWideSamples names.
    bool WideSamples = false;
};

// The entry points, one per format and direction. A reader asked for nothing
// gives an ordinary DIB; given storedForm, it also tells how the file stores
// its pixels (set on success only).
[[nodiscard]] int32_t ReadBmp(std::FILE* file, uint64_t fileSize, TProgress& progress,
                              platform::UniqueMemoryBlock& dib, const TReadRequest& request = {},
                              TStoredForm* storedForm = nullptr);
[[nodiscard]] int32_t ReadPcx(std::FILE* file, uint64_t fileSize, TProgress& progress,
                              platform::UniqueMemoryBlock& dib, const TReadRequest& request = {},
                              TStoredForm* storedForm = nullptr);
[[nodiscard]] int32_t ReadJpeg(std::FILE* file, uint64_t fileSize, TProgress& progress,
                               platform::UniqueMemoryBlock& dib, const TReadRequest& request = {},
                               TStoredForm* storedForm = nullptr);
[[nodiscard]] int32_t ReadPng(std::FILE* file, uint64_t fileSize, TProgress& progress,
                              platform::UniqueMemoryBlock& dib, const TReadRequest& request = {},
                              TStoredForm* storedForm = nullptr);
[[nodiscard]] int32_t ReadTiff(std::FILE* file, uint64_t fileSize, TProgress& progress,
                               platform::UniqueMemoryBlock& dib, const TReadRequest& request = {},
                               TStoredForm* storedForm = nullptr);

[[nodiscard]] int32_t WriteBmp(std::FILE* file, const TDibView& image, uint32_t flags, TProgress& progress);
[[nodiscard]] int32_t WritePcx(std::FILE* file, const TDibView& image, uint32_t flags, TProgress& progress);
[[nodiscard]] int32_t WriteJpeg(std::FILE* file, const TDibView& image, uint32_t flags, TProgress& progress);
[[nodiscard]] int32_t WritePng(std::FILE* file, const TDibView& image, uint32_t flags, TProgress& progress);
[[nodiscard]] int32_t WriteTiff(std::FILE* file, const TDibView& image, uint32_t flags, TProgress& progress);

// A reader or writer picked by format. Default arguments do not pass through
// a pointer: a call through one gives every argument.
using TImageReader = int32_t (*)(std::FILE* file, uint64_t fileSize, TProgress& progress,
                                 platform::UniqueMemoryBlock& dib, const TReadRequest& request,
                                 TStoredForm* storedForm);
using TImageWriter = int32_t (*)(std::FILE* file, const TDibView& image, uint32_t flags, TProgress& progress);

// Reads exactly count bytes; false at the end of the file or on an error.
[[nodiscard]] inline bool ReadExactly(std::FILE* file, void* buffer, std::size_t count) {
    return std::fread(buffer, 1, count, file) == count;
}

} // namespace imagelib
