// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DibSection.h"

#include "platform/GlobalMemory.h"

#include <cstdint>
#include <new>

namespace platform {

// Makes and frees the bitmap objects: CreateDibSection checks the header, sizes the pixel rows
// from it and allocates them as one pointer block that only the object keeps; DeleteDibSection
// frees that block, then the object.
struct DibSection {
    void* Bits = nullptr;
};

HDibSection CreateDibSection(const BITMAPINFO* info, void** bits) {
    // Cleared first, so that every failure leaves *bits null.
    if (bits)
        *bits = nullptr;
    if (!info || !bits)
        return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biBitCount == 0 || header.biBitCount > 32)
        return nullptr;
    // A negative height marks top-down rows; only its magnitude counts here.
    const uint64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    const uint64_t stride = DibStride(uint64_t(header.biWidth), header.biBitCount);
    const uint64_t size = stride * height;
    if (size > UINT32_MAX)
        return nullptr;
    auto* section = new (std::nothrow) DibSection;
    if (!section)
        return nullptr;
    section->Bits = AllocatePointerBlock(size, true);
    if (!section->Bits) {
        delete section;
        return nullptr;
    }
    *bits = section->Bits;
    return section;
}

void DeleteDibSection(HDibSection section) {
    if (!section)
        return;
    FreePointerBlock(section->Bits);
    delete section;
}

} // namespace platform
