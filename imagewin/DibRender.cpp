// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagewin/DibRender.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Packs a colour the way QImage's Format_RGB32 expects it: the top byte forced to 0xFF, then red,
// green and blue from the high byte down to the low byte.
constexpr uint32_t Rgb32(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// Widens a 5-bit channel to 8 bits by copying its top three bits into the low three. 0 gives 0, 16
// gives 132 and 31 gives 255, so full intensity stays full.
constexpr uint8_t Expand5(uint32_t v) {
    return uint8_t((v << 3) | (v >> 2));
}

// Reads pixels of any depth a TDIBImage may hold; the colour table is turned
// into ready RGB32 values once.
class TPixelReader {
public:
    explicit TPixelReader(const TDIBImage& image) : Depth(image.BitCount()) {
        if (Depth <= 8) {
            // At most 256 entries are converted, the most an 8-bit index can reach. The table
            // starts right after the BITMAPINFOHEADER.
            const uint32_t count = std::min<uint32_t>(dib::ColourCount(*image.Info), 256);
            const auto* table = reinterpret_cast<const platform::RGBQUAD*>(
                reinterpret_cast<const uint8_t*>(image.Info) + sizeof(BITMAPINFOHEADER));
            for (uint32_t i = 0; i < count; ++i)
                Palette[i] = Rgb32(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
        }
    }

    bool Readable() const {
        switch (Depth) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
        }
    }

    // row is the start of one image row; x must lie inside that row, as nothing here checks it.
    uint32_t At(const uint8_t* row, int32_t x) const {
        switch (Depth) {
        case 1:
            // The leftmost pixel sits in the high bit: x = 10 reads byte 1, shifted right by 5.
            return Palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
        case 4:
            // An even x takes the high nibble, an odd x the low one.
            return Palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        case 8:
            return Palette[row[x]];
        case 16: {
            // Two bytes, low byte first. Blue is in bits 0-4, green in 5-9 and red in 10-14; bit
            // 15 is ignored.
            const uint32_t v = uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8);
            return Rgb32(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
        }
        case 24:
            // Pixels are stored blue, green, red; at 32 bits the fourth byte of each pixel is
            // skipped.
            return Rgb32(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        case 32:
            return Rgb32(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        default:
            return Rgb32(0, 0, 0);
        }
    }

private:
    const uint16_t Depth;
    // Indices beyond the table show black.
    std::array<uint32_t, 256> Palette{};
};

// One output row from 24-bit pixels: the common case, kept free of per-pixel
// branches on depth. vx0 is the canvas view coordinate of the first output
// pixel and originX the image's place on the canvas.
void Row24(const uint8_t* src, int zoom, int32_t vx0, int32_t originX, int32_t width, uint32_t* dst) {
    if (zoom == 1) {
        // At 1:1 the source starts at the image column under vx0 and advances one pixel per output
        // pixel.
        const uint8_t* p = src + 3 * std::size_t(vx0 - originX);
        for (int32_t x = 0; x < width; ++x, p += 3)
            dst[x] = Rgb32(p[2], p[1], p[0]);
    } else if (zoom > 1) {
        // Runs of n equal pixels; the first and last may be cut by the rect.
        int32_t ix = vx0 / zoom - originX;
        // run is how many output pixels the first image pixel still covers. For example, zoom 3
        // and vx0 = 7 give ix = 2 - originX and run = 2, so output pixels 0 and 1 show it and
        // every later image pixel fills three.
        int32_t run = zoom - vx0 % zoom;
        int32_t x = 0;
        while (x < width) {
            const uint8_t* p = src + 3 * std::size_t(ix);
            const uint32_t value = Rgb32(p[2], p[1], p[0]);
            const int32_t end = std::min(width, x + run);
            std::fill(dst + x, dst + end, value);
            x = end;
            ++ix;
            run = zoom;
        }
    } else {
        // At a reduction each output pixel takes the first of its |zoom| source pixels, so the
        // pointer jumps 3 * |zoom| bytes per pixel. The starting column is worked out in 64 bits.
        const std::size_t step = 3 * std::size_t(-zoom);
        const uint8_t* p = src + 3 * std::size_t(int64_t(vx0) * -zoom - originX);
        for (int32_t x = 0; x < width; ++x, p += step)
            dst[x] = Rgb32(p[2], p[1], p[0]);
    }
}

} // namespace

bool ReadDibPixel(const TDIBImage& image, int32_t x, int32_t y, TColorTriple& color) {
    if (image.IsEmpty() || x < 0 || y < 0 || x >= image.Width() || y >= image.Height())
        return false;
    // The reader, and with it the converted palette, is built anew on every call.
    const TPixelReader reader(image);
    if (!reader.Readable())
        return false;
    const uint32_t value = reader.At(image.Row(y), x);
    color = ColorTriple(uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value));
    return true;
}

void RenderView(const TDIBImage& image, int zoom, const QRect& viewRect, QImage& target) {
    RenderPlacedView(image, zoom, QPoint(0, 0), viewRect, target);
}

void RenderPlacedView(const TDIBImage& image, int zoom, QPoint origin, const QRect& viewRect, QImage& target) {
    if (image.IsEmpty() || viewRect.isEmpty() || zoom == 0)
        return;
    // Only as much as both the requested rectangle and the target buffer allow is written.
    const int32_t width = std::min(viewRect.width(), target.width());
    const int32_t height = std::min(viewRect.height(), target.height());
    const int32_t lastX = image.Width() - 1;
    const int32_t lastY = image.Height() - 1;
    const bool is24 = image.BitCount() == 24;
    const TPixelReader reader(image);
    int32_t previousY = -1;
    uint32_t* previousRow = nullptr;
    for (int32_t dy = 0; dy < height; ++dy) {
        auto* dst = reinterpret_cast<uint32_t*>(target.scanLine(dy));
        // Rows outside the image are clamped to its first or last row.
        const int32_t iy = std::clamp(ViewToImage(viewRect.top() + dy, zoom) - origin.y(), 0, lastY);
        // Magnified rows repeat: convert once, copy the rest.
        if (iy == previousY) {
            std::memcpy(dst, previousRow, std::size_t(width) * sizeof(uint32_t));
            continue;
        }
        const uint8_t* src = image.Row(iy);
        if (is24) {
            // 24-bit rows go through Row24, which works out its own columns. Other depths clamp
            // each column to the image and read it through the reader; an unreadable depth comes
            // out black.
            Row24(src, zoom, viewRect.left(), origin.x(), width, dst);
        } else {
            for (int32_t x = 0; x < width; ++x)
                dst[x] = reader.At(src, std::clamp(ViewToImage(viewRect.left() + x, zoom) - origin.x(), 0, lastX));
        }
        // Remembers this converted scanline, so later output rows that show the same image row are
        // copied from it.
        previousY = iy;
        previousRow = dst;
    }
}
