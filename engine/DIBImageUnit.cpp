// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DIBImageUnit.h"

#include "engine/MathProcs.h"
#include "engine/Measurements.h"
#include "engine/ParallelRows.h"

#include <cstring>
#include <vector>

namespace dib {

// The stated count is taken as it stands whenever it is non-zero. A 24-bit header always returns
// biClrUsed, so it gives 0 when nothing is stated. For example, an 8-bit header with biClrUsed 0
// gives 256 entries and a 4-bit one gives 16.
uint32_t ColourCount(const BITMAPINFOHEADER& header) {
    if (header.biClrUsed != 0 || header.biBitCount == 24)
        return header.biClrUsed;
    // A table of 2^n entries exists only for paletted depths; 16- and 32-bit
    // bitmaps without a stated count have none.
    return header.biBitCount <= 8 ? (1u << header.biBitCount) : 0;
}

uint64_t HeaderSize(const BITMAPINFOHEADER& header) {
    // The header is counted as a fixed 40 bytes whatever biSize says, plus 4 bytes per table
    // entry: an 8-bit image with a full table gives 40 + 1024 = 1064.
    return 40 + 4 * uint64_t(ColourCount(header));
}

uint64_t Stride(const BITMAPINFOHEADER& header) {
    // A negative width yields stride 0, so ImageSize is 0 too and no product is formed from it.
    if (header.biWidth < 0)
        return 0;
    return platform::DibStride(uint64_t(header.biWidth), header.biBitCount);
}

uint64_t ImageSize(const BITMAPINFOHEADER& header) {
    // A negative height, a top-down bitmap, gives 0 here; IsUsableHeader refuses such headers
    // anyway. The product is taken in 64 bits, so a huge header cannot wrap before it is compared
    // with UINT32_MAX.
    return header.biHeight < 0 ? 0 : Stride(header) * uint64_t(header.biHeight);
}

bool IsUsableHeader(const BITMAPINFOHEADER& header) {
    if (!platform::IsDibBitCount(header.biBitCount))
        return false;
    if (header.biWidth < 0 || header.biHeight < 0 || header.biCompression != platform::BI_RGB)
        return false;
    // Capping the table at 256 entries bounds HeaderSize at 1064 bytes, so only ImageSize can push
    // the sum past the limit.
    if (header.biClrUsed > 256)
        return false;
    return HeaderSize(header) + ImageSize(header) <= UINT32_MAX;
}

} // namespace dib

uint32_t TDIBImage::HeaderSize() const {
    // For any header that passed IsUsableHeader these narrowing casts are exact, because header
    // and pixels together fit 32 bits.
    return Info ? static_cast<uint32_t>(dib::HeaderSize(*Info)) : 0;
}
uint32_t TDIBImage::ImageSize() const {
    return Info ? static_cast<uint32_t>(dib::ImageSize(*Info)) : 0;
}
uint32_t TDIBImage::Stride() const {
    return Info ? static_cast<uint32_t>(dib::Stride(*Info)) : 0;
}

void TDIBImage::ReleaseWithoutReset() {
    // Each branch frees by ownership mode. A DIB section owns its pixels, so only Info is freed
    // beside it; in packed mode Info and Bits both point into the one block, which is unlocked
    // before it is freed.
    if (BitmapHandle) {
        platform::DeleteDibSection(BitmapHandle);
        platform::FreePointerBlock(Info);
    } else if (MemoryHandle) {
        platform::UnlockBlock(MemoryHandle);
        platform::FreeBlock(MemoryHandle);
    } else {
        platform::FreePointerBlock(Info);
        platform::FreePointerBlock(Bits);
    }
}

void TDIBImage::Release(bool freeMemory) {
    // Fields are cleared even when nothing is freed; DetachGlobal relies on this after handing the
    // block away.
    if (freeMemory)
        ReleaseWithoutReset();
    BitmapHandle = nullptr;
    MemoryHandle = nullptr;
    Info = nullptr;
    Bits = nullptr;
}

bool TDIBImage::Allocate(const BITMAPINFOHEADER& header) {
    // The header may live inside this image, which Release frees.
    const BITMAPINFOHEADER copy = header;
    // Release comes first, so every failure below leaves the image empty rather than holding its
    // old pixels.
    Release(true);
    if (!dib::IsUsableHeader(copy))
        return false;
    const uint64_t headerSize = dib::HeaderSize(copy);
    platform::HMemoryBlock block = platform::AllocateBlock(headerSize + dib::ImageSize(copy));
    if (!block)
        return false;
    MemoryHandle = block;
    Info = static_cast<BITMAPINFOHEADER*>(platform::LockBlock(block));
    // Pixels start right after the header and colour table, the packed layout that AttachGlobal
    // also assumes.
    Bits = reinterpret_cast<uint8_t*>(Info) + headerSize;
    std::memcpy(Info, &copy, sizeof copy);
    return true;
}

bool TDIBImage::CreateLike(const TDIBImage& source) {
    if (&source == this || !source.Info) {
        Release(true);
        return false;
    }
    if (!Allocate(*source.Info))
        return false;
    // HeaderSize now reads the new Info, a copy of source's header, so it covers the same colour
    // table.
    std::memcpy(Info, source.Info, HeaderSize());
    return true;
}

bool TDIBImage::CreateSection(const BITMAPINFO* info) {
    Release(true);
    if (!info || !dib::IsUsableHeader(info->bmiHeader))
        return false;
    const uint64_t headerSize = dib::HeaderSize(info->bmiHeader);
    auto* header = static_cast<BITMAPINFOHEADER*>(platform::AllocatePointerBlock(headerSize));
    if (!header)
        return false;
    // The header and table are copied into this image's own block, so info need not outlive the
    // call.
    std::memcpy(header, info, headerSize);
    void* bits = nullptr;
    platform::HDibSection section =
        platform::CreateDibSection(reinterpret_cast<const BITMAPINFO*>(header), &bits);
    if (!section) {
        platform::FreePointerBlock(header);
        return false;
    }
    BitmapHandle = section;
    Info = header;
    Bits = static_cast<uint8_t*>(bits);
    return true;
}

void TDIBImage::Attach(BITMAPINFOHEADER* info, uint8_t* bits) {
    Release(true);
    Info = info;
    Bits = bits;
}

bool TDIBImage::AttachGlobal(platform::HMemoryBlock handle) {
    const std::size_t size = platform::BlockSize(handle);
    // All checks run before Release, so a refused block leaves the current image untouched.
    if (!handle || size < sizeof(BITMAPINFOHEADER))
        return false;
    auto* header = static_cast<BITMAPINFOHEADER*>(platform::LockBlock(handle));
    if (header->biSize < sizeof(BITMAPINFOHEADER) || !dib::IsUsableHeader(*header) ||
        dib::HeaderSize(*header) + dib::ImageSize(*header) > size) {
        platform::UnlockBlock(handle);
        return false;
    }
    Release(true);
    MemoryHandle = handle;
    Info = header;
    Bits = reinterpret_cast<uint8_t*>(header) + dib::HeaderSize(*header);
    return true;
}

platform::HMemoryBlock TDIBImage::DetachGlobal() {
    if (!MemoryHandle)
        return nullptr;
    platform::HMemoryBlock block = MemoryHandle;
    // The block goes to its new owner unlocked, and Release(false) forgets it without freeing it.
    platform::UnlockBlock(block);
    Release(false);
    return block;
}

namespace {

// The histograms of a large image, counted band by band on several threads
// and added up; counts add, so the sums are the whole image's counts.
void ComputeHistogramsInBands(const TDIBImage& image, int threads, THistogram& histR, THistogram& histG,
                              THistogram& histB) {
    struct TBandHistograms {
        THistogram R, G, B;
    };
    const parallelrows::TRowBlocks blocks = parallelrows::CutRows(0, image.Height(), threads);
    // Each block counts into its own histograms, so threads never write shared counters; the sums
    // are formed only after ForEachBlock returns.
    std::vector<TBandHistograms> bands(static_cast<std::size_t>(blocks.Count));
    parallelrows::ForEachBlock(blocks.Count, threads, [&](int block) {
        const TRect band{0, blocks.First(block), image.Width(), blocks.First(block + 1)};
        TBandHistograms& counts = bands[static_cast<std::size_t>(block)];
        ComputeHistograms(image, &band, false, true, counts.R, counts.G, counts.B);
    });
    // The totals start from zero and receive every band; the band histograms themselves are filled
    // by ComputeHistograms.
    histR.fill(0);
    histG.fill(0);
    histB.fill(0);
    for (const TBandHistograms& counts : bands)
        for (int v = 0; v < 256; ++v) {
            histR[v] += counts.R[v];
            histG[v] += counts.G[v];
            histB[v] += counts.B[v];
        }
}

} // namespace

void TDIBImage::ComputeBlackWhitePoints() {
    THistogram histR, histG, histB;
    // Only 24-bit images are split into bands; other depths count on one thread and then keep
    // their current points.
    const int threads = BitCount() == 24 ? parallelrows::ThreadCount(int64_t(Width()) * Height()) : 1;
    if (threads > 1)
        ComputeHistogramsInBands(*this, threads, histR, histG, histB);
    else
        ComputeHistograms(*this, nullptr, false, true, histR, histG, histB);
    if (BitCount() != 24)
        return;
    // The histograms are listed Blue, Green, Red to line up with the black and white pointers
    // below.
    const THistogram* channels[3] = {&histB, &histG, &histR};
    uint8_t* black[3] = {&BlackPoint.B, &BlackPoint.G, &BlackPoint.R};
    uint8_t* white[3] = {&WhitePoint.B, &WhitePoint.G, &WhitePoint.R};
    for (int c = 0; c < 3; ++c) {
        *black[c] = HistogramThreshold(*channels[c], 50, 1);
        *white[c] = HistogramThreshold(*channels[c], 50, 2);
    }
}
