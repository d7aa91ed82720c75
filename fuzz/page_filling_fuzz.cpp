// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the page memory reader. The file has one form for
// each memory, so bytes that load must save back to exactly themselves; bytes
// that do not load must leave an empty memory and be called damaged.

#include "print/PageFilling.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TPageFilling memory;
    switch (memory.LoadFromBytes(bytes)) {
    case TPageFillingResult::Done:
        if (memory.ToBytes() != bytes)
            std::abort();
        for (const TFilledRect& rect : memory.Rects())
            if (memory.OnSheet(rect.Sheet).empty())
                std::abort();
        break;
    case TPageFillingResult::Damaged:
        if (!memory.Rects().empty())
            std::abort();
        break;
    default:
        std::abort();
    }
    return 0;
}
