// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A one-bit-per-pixel mask of an image's size. Row 0 is the top image row; the
// bits lie in one zero-filled block in the memory order of a bottom-up
// monochrome bitmap, so Rows[Height - 1] is the start of the block. Pixel x is
// bit (7 - x mod 8) of byte x / 8; rows are padded to 4 bytes.

#include "engine/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TMatrix {
public:
    TMatrix() = default;
    TMatrix(const TMatrix&) = delete;
    TMatrix& operator=(const TMatrix&) = delete;

    uint32_t Width = 0;
    int32_t Height = 0;
    // Rows[y] is the first byte of mask row y; empty when the matrix has no rows.
    std::vector<uint8_t*> Rows;

    // Replaces the matrix with a cleared one of the given size; false (and an
    // empty matrix) when memory is short.
    [[nodiscard]] bool SetSize(uint32_t width, int32_t height);
    bool HasRows() const { return !Rows.empty(); }
    uint32_t RowSize() const { return RowSizeFor(Width); }
    static uint32_t RowSizeFor(uint32_t width) { return ((width + 31) / 32) * 4; }

    // Sets or clears every bit of the rectangle (clipped to the matrix); null
    // means the whole matrix.
    void SetRect(const TRect* rect, bool value);

    bool Bit(uint32_t x, int32_t y) const { return (Rows[y][x >> 3] & (0x80u >> (x & 7))) != 0; }
    void SetBit(uint32_t x, int32_t y, bool value) {
        const uint8_t bit = uint8_t(0x80u >> (x & 7));
        if (value)
            Rows[y][x >> 3] |= bit;
        else
            Rows[y][x >> 3] &= uint8_t(~bit);
    }

    // Thins the mask: scanning each row of the rectangle (null: the whole
    // matrix) from the left, wherever argument + 1 consecutive set pixels start
    // and lie wholly inside the rectangle, that run is cleared. The result is a
    // subset of the mask; a shorter run or its remainder stays set.
    void ClearRuns(const TRect* rect, int argument);

private:
    std::unique_ptr<uint8_t[]> Block;
};
