// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one place where the engine's image becomes something Qt can paint. The
// image is never copied whole: each paint converts only the part of the view
// that must be drawn, at the zoom, into a buffer the size of that part.
//
// View coordinates are those of the zoomed picture: with n > 0 (n:1) view
// pixel v shows image pixel v div n; with n < 0 (1:|n|) it shows image pixel
// v * |n|, the first of the |n| pixels it stands for.

#include "engine/DIBImageUnit.h"

#include <QImage>
#include <QRect>

#include <cstdint>

// The image coordinate that view coordinate v (>= 0) shows at zoom n.
constexpr int32_t ViewToImage(int32_t v, int zoom) {
    return zoom > 0 ? v / zoom : v * -zoom;
}
// The view coordinate of image coordinate i; for a reduction the view pixel
// whose block holds it.
constexpr int32_t ImageToView(int32_t i, int zoom) {
    return zoom > 0 ? i * zoom : i / -zoom;
}

// The colour of image pixel (x, y), y = 0 being the top row; paletted pixels
// through the colour table. False outside the image or for a depth that holds
// no readable pixels.
bool ReadDibPixel(const TDIBImage& image, int32_t x, int32_t y, TColorTriple& color);

// Fills the top-left viewRect.size() pixels of target (Format_RGB32, at least
// that large) with the picture at zoom for viewRect, given in view
// coordinates and lying inside the view.
void RenderView(const TDIBImage& image, int zoom, const QRect& viewRect, QImage& target);

// The same for an image placed with its top-left corner at origin on a larger
// canvas, viewRect being in the canvas's view coordinates: view pixel v shows
// image pixel ViewToImage(v, zoom) - origin. At reductions the image's own
// pixel grid need not line up with the canvas's, so this is not RenderView
// shifted. viewRect must only show pixels of the image.
void RenderPlacedView(const TDIBImage& image, int zoom, QPoint origin, const QRect& viewRect, QImage& target);
