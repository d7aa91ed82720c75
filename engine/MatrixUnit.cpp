// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/MatrixUnit.h"

#include <cstring>
#include <new>

bool TMatrix::SetSize(uint32_t width, int32_t height) {
    // Emptying the matrix first means each failure path below leaves it empty.
    Rows.clear();
    Block.reset();
    Width = 0;
    Height = 0;
    if (height < 0)
        return false;
    const std::size_t rowSize = RowSizeFor(width);
    const std::size_t blockSize = rowSize * static_cast<std::size_t>(height);
    // Height 0 allocates nothing, so HasRows stays false while Width is still recorded.
    if (height > 0) {
        // The trailing () zero-fills the block; width 0 still allocates one byte, so Rows gets
        // non-null pointers and HasRows is true.
        Block.reset(new (std::nothrow) uint8_t[blockSize ? blockSize : 1]());
        if (!Block)
            return false;
        try {
            Rows.resize(static_cast<std::size_t>(height));
        } catch (const std::bad_alloc&) {
            Block.reset();
            return false;
        }
        // Bottom-up memory order: the top row is the last one of the block.
        for (int32_t y = 0; y < height; ++y)
            Rows[static_cast<std::size_t>(y)] = Block.get() + static_cast<std::size_t>(height - 1 - y) * rowSize;
    }
    Width = width;
    Height = height;
    return true;
}

void TMatrix::SetRect(const TRect* rect, bool value) {
    if (!HasRows())
        return;
    const TRect r = VisitedRect(rect, static_cast<int32_t>(Width), Height);
    if (r.Left >= r.Right)
        return;
    const uint32_t left = static_cast<uint32_t>(r.Left);
    const uint32_t right = static_cast<uint32_t>(r.Right);
    // firstFull is the first byte lying wholly at or to the right of left, and lastFull is the
    // byte that holds right. With left 3 and right 30: bits 3–7 are set one by one, bytes 1–2
    // (pixels 8–23) by memset, then bits 24–29 one by one. With left 3 and right 10 there is no
    // whole byte, so the row goes bit by bit.
    const uint32_t firstFull = (left + 7) / 8;
    const uint32_t lastFull = right / 8; // exclusive
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        uint8_t* row = Rows[static_cast<std::size_t>(y)];
        if (firstFull < lastFull) {
            for (uint32_t x = left; x < firstFull * 8; ++x)
                SetBit(x, y, value);
            std::memset(row + firstFull, value ? 0xFF : 0x00, lastFull - firstFull);
            for (uint32_t x = lastFull * 8; x < right; ++x)
                SetBit(x, y, value);
        } else {
            for (uint32_t x = left; x < right; ++x)
                SetBit(x, y, value);
        }
    }
}

void TMatrix::ClearRuns(const TRect* rect, int argument) {
    if (!HasRows() || argument < 0)
        return;
    const TRect r = VisitedRect(rect, static_cast<int32_t>(Width), Height);
    // argument 0 makes runLength 1, so every set pixel of the rectangle is cleared; with argument
    // 2, a run of 7 set pixels loses two runs of 3 and keeps its last pixel.
    const int64_t runLength = int64_t(argument) + 1;
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        const uint8_t* row = Rows[static_cast<std::size_t>(y)];
        int64_t x = r.Left;
        while (x < r.Right) {
            // Whole empty bytes cannot start a run.
            if ((x & 7) == 0 && row[x >> 3] == 0) {
                x += 8;
                continue;
            }
            if (!Bit(static_cast<uint32_t>(x), y)) {
                ++x;
                continue;
            }
            int64_t end = x;
            while (end < r.Right && end - x < runLength && Bit(static_cast<uint32_t>(end), y))
                ++end;
            if (end - x == runLength) {
                for (int64_t i = x; i < end; ++i)
                    SetBit(static_cast<uint32_t>(i), y, false);
            }
            // Resuming at end means a cleared run is not scanned again and the pixels of a short
            // run are passed over.
            x = end;
        }
    }
}
