// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The in-memory image: one device-independent bitmap (header, colour table,
// pixel rows). Kernels address the rows directly; rows are stored bottom-up
// and padded to 4 bytes, 24-bit pixels lie as Blue, Green, Red.
//
// Which handles are set tells who owns the memory:
//   DIB section  BitmapHandle set; Info is its own pointer block.
//   packed       MemoryHandle set; one locked block holds header, table, pixels.
//   two blocks   no handle; Info and Bits are two pointer blocks.

#include "engine/Types.h"
#include "platform/BitmapHeader.h"
#include "platform/DibSection.h"
#include "platform/GlobalMemory.h"

#include <cstdint>
#include <cstring>

using platform::BITMAPINFO;
using platform::BITMAPINFOHEADER;

class TDIBImage {
public:
    TDIBImage() = default;
    ~TDIBImage() { Release(true); }
    TDIBImage(const TDIBImage&) = delete;
    TDIBImage& operator=(const TDIBImage&) = delete;

    platform::HDibSection BitmapHandle = nullptr;
    platform::HMemoryBlock MemoryHandle = nullptr;
    BITMAPINFOHEADER* Info = nullptr;
    uint8_t* Bits = nullptr;
    bool Corrected = false;
    TColorTriple WhitePoint = ColorTriple(255, 255, 255);
    TColorTriple BlackPoint = ColorTriple(0, 0, 0);

    // Frees the memory by ownership mode when freeMemory is set; in every case
    // forgets it (with false the ownership has passed elsewhere).
    void Release(bool freeMemory);

    // One packed block sized from the header; the colour table and the pixels
    // are left uninitialised. False (and an empty image) when the header does
    // not describe an image this program can hold or memory is short.
    [[nodiscard]] bool Allocate(const BITMAPINFOHEADER& header);
    // Same header and colour table as source, pixels uninitialised.
    [[nodiscard]] bool CreateLike(const TDIBImage& source);
    // A DIB section for display; info may be null (gives false).
    [[nodiscard]] bool CreateSection(const BITMAPINFO* info);
    // Takes over two pointer blocks.
    void Attach(BITMAPINFOHEADER* info, uint8_t* bits);
    // Takes over a packed DIB handed over by the clipboard, scanner or image
    // library. A block whose header is not usable or that is too small for the
    // pixels its header announces is refused and stays with the caller.
    [[nodiscard]] bool AttachGlobal(platform::HMemoryBlock handle);

    // Hands the packed block over to a new owner and leaves the image empty;
    // null unless the image is in packed mode.
    [[nodiscard]] platform::HMemoryBlock DetachGlobal();

    uint32_t HeaderSize() const;
    uint32_t ImageSize() const;
    uint32_t Stride() const;
    uint16_t BitCount() const { return Info ? Info->biBitCount : 0; }
    int32_t Width() const { return Info ? Info->biWidth : 0; }
    int32_t Height() const { return Info ? Info->biHeight : 0; }
    bool IsEmpty() const { return Info == nullptr; }

    // First byte of image row y, 0 being the top row.
    uint8_t* Row(int32_t y) const { return Bits + static_cast<std::size_t>(Height() - 1 - y) * Stride(); }

    // Zeroes the bytes that pad each row to a multiple of 4. Kernels write
    // pixels only, so an image made with CreateLike whose pixels all come
    // from a kernel gets defined padding this way (and a saved file no stray
    // bytes) without copying the source's pixels first.
    void ClearRowPadding() {
        const std::size_t used = std::size_t(Width()) * (BitCount() / 8u);
        if (!Bits || BitCount() < 8 || Stride() <= used)
            return;
        for (int32_t y = 0; y < Height(); ++y)
            std::memset(Row(y) + used, 0, Stride() - used);
    }

    // The automatic black and white points: per channel the values reached by
    // 50 pixels counted from the dark and from the bright end.
    void ComputeBlackWhitePoints();

private:
    void ReleaseWithoutReset();
};

// Layout rules shared with anything that builds or checks a DIB.
namespace dib {
// Colour-table entries that follow the header.
uint32_t ColourCount(const BITMAPINFOHEADER& header);
uint64_t HeaderSize(const BITMAPINFOHEADER& header);
uint64_t Stride(const BITMAPINFOHEADER& header);
uint64_t ImageSize(const BITMAPINFOHEADER& header);
// True when the header describes an uncompressed bottom-up bitmap whose size
// fits the 32-bit size fields.
bool IsUsableHeader(const BITMAPINFOHEADER& header);
} // namespace dib
