// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The panorama's model: the open images placed on one canvas, each trimmed to
// a frame, and the composition of their framed parts into one new image.
//
// Canvas coordinates are image pixels with the origin at the canvas's
// top-left corner; every image lies at a non-negative position. Overlapping
// parts are not blended: the record nearer the front of the stacking order
// covers the ones behind it.

#include "engine/DIBImageUnit.h"
#include "engine/Types.h"

#include <QString>

#include <algorithm>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// One source image on the canvas. The header (with its colour table) and the
// pixel rows are borrowed from the image window for the composer's life and
// only read.
struct TImagePanoramaData {
    QString Name;
    const BITMAPINFOHEADER* Header = nullptr;
    // Bottom-up rows, as in the source image.
    const uint8_t* Bits = nullptr;
    // The image's top-left corner on the canvas; never negative.
    int32_t Left = 0;
    int32_t Top = 0;
    // The kept part, in the image's own pixels, right and bottom exclusive.
    TRect Frame;
    bool Included = true;
    // The position in the input order and in the image list; never changes.
    int32_t Index = 0;

    int32_t Width() const { return Header ? Header->biWidth : 0; }
    int32_t Height() const { return Header ? Header->biHeight : 0; }
    TRect PlacedFrame() const { return TRect{Left + Frame.Left, Top + Frame.Top, Left + Frame.Right, Top + Frame.Bottom}; }
    TRect PlacedImage() const { return TRect{Left, Top, Left + Width(), Top + Height()}; }
    // The placed frame cut to the image: the part that has pixels behind it;
    // empty for a frame trimmed away entirely.
    TRect PlacedPixels() const {
        const TRect frame{std::max(Frame.Left, 0), std::max(Frame.Top, 0), std::min(Frame.Right, Width()),
                          std::min(Frame.Bottom, Height())};
        return TRect{Left + frame.Left, Top + frame.Top, Left + frame.Right, Top + frame.Bottom};
    }
};

// One open image handed to the composer.
struct TPanoramaInput {
    QString Name;
    const BITMAPINFOHEADER* Header = nullptr;
    const uint8_t* Bits = nullptr;
};

inline constexpr int32_t PanoramaDone = 0;
// The new image could not be made.
inline constexpr int32_t PanoramaNoMemory = -1;
// Nothing is included, so there is nothing to compose.
inline constexpr int32_t PanoramaNothingIncluded = -2;

// Zoom z > 0 shows the canvas magnified z:1, z <= -2 reduced 1:|z|.
inline constexpr int MinPanoramaZoom = -16;
inline constexpr int MaxPanoramaZoom = 16;

// Clamps to the limits; 0 and -1 mean 1:1 and are stored as 1.
int NormalizePanoramaZoom(int zoom);
int PanoramaZoomIn(int zoom);
// From 1:1 the next step out is 1:2.
int PanoramaZoomOut(int zoom);

// A canvas length in window pixels and back, without scrolling: times z, or
// divided by |z| (truncated) for reductions.
int32_t ScaleToWindow(int32_t length, int zoom);
int32_t ScaleToCanvas(int32_t length, int zoom);
// Canvas point p to window point p * z - scroll, or p / |z| - scroll; window
// point w back to (w + scroll) / z, or (w + scroll) * |z|. Divisions truncate
// toward zero, so at 1:3 canvas x 10 shows at window x 3, and window x 3
// stands for canvas x 9.
int32_t CanvasToWindow(int32_t point, int zoom, int32_t scroll);
int32_t WindowToCanvas(int32_t point, int zoom, int32_t scroll);
// Rectangles map corner by corner.
TRect CanvasToWindow(const TRect& rect, int zoom, TPoint scroll);
TRect WindowToCanvas(const TRect& rect, int zoom, TPoint scroll);

bool IsEmptyPanoramaRect(const TRect& rect);

class TPanoramaComposer {
public:
    // One record per input, in the input order: record i lies at (20 i, 20 i),
    // keeps the whole image and is included. The first is the front one.
    explicit TPanoramaComposer(std::span<const TPanoramaInput> inputs);

    // Stacking order: element 0 is the front image and the current one.
    std::vector<TImagePanoramaData> Records;
    int Zoom = 1;
    // In canvas pixels; empty when not set.
    TRect GlobalFrame;

    TImagePanoramaData* Current() { return Records.empty() ? nullptr : &Records.front(); }
    const TImagePanoramaData* Current() const { return Records.empty() ? nullptr : &Records.front(); }
    // The stacking position of the record with that input index; -1 if none.
    int Find(int32_t index) const;

    // The union of the included records' placed images, and of their placed
    // frames; empty when nothing is included. A record whose frame has been
    // trimmed away entirely (its edges crossed) adds nothing to the framed
    // extent and nothing to the result.
    TRect Extent() const;
    TRect FramedExtent() const;

    void SetZoom(int zoom) { Zoom = NormalizePanoramaZoom(zoom); }

    // The global frame, first set to the framed extent when it is empty.
    const TRect& ReadGlobalFrame();
    // Moves every edge of an included record's placed frame that lies outside
    // the global frame onto it, then empties the global frame.
    void ApplyGlobalFrame();

    // Moves the record at that stacking position to the front.
    void BringToFront(int position);
    // Stores the mark; an included record moves to the front, an excluded one
    // to the back.
    void SetIncluded(int position, bool included);

    // The framed parts of all included records, unscaled, in one new image as
    // large as the framed extent; canvas that no frame covers stays black.
    // The header and colour table are the front record's. PanoramaDone with
    // the image, or PanoramaNothingIncluded / PanoramaNoMemory and no image.
    [[nodiscard]] int32_t Compose(std::unique_ptr<TDIBImage>& result) const;
};

// A small picture of an image for lists. Alignments: 0 left/top, 1
// right/bottom, 2 centre. With fit the whole image is scaled to fit the
// target and the rest of the bitmap stays black; without it the image is
// stretched over the whole target.
struct TThumbnail {
    std::unique_ptr<TDIBImage> Bitmap;
    // Where the image lies in the bitmap.
    TRect Drawn;
};

inline constexpr int ThumbnailAlignStart = 0;
inline constexpr int ThumbnailAlignEnd = 1;
inline constexpr int ThumbnailAlignCentre = 2;

// False (no thumbnail) when the image cannot be scaled, for example when it
// would shrink to no pixels at all, or memory is short. The bitmap is 24-bit.
[[nodiscard]] bool MakeThumbnail(const BITMAPINFOHEADER* header, const uint8_t* bits, int32_t targetWidth,
                                 int32_t targetHeight, int horizontalAlign, int verticalAlign, bool fit,
                                 TThumbnail& thumbnail);
