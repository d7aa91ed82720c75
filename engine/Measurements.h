// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Read-only measurements of 24-bit images: histograms, area colours and
// extreme pixels. Each works over a rectangle (normalised) or the whole image
// when the rectangle is null, visiting rows from the top and pixels from the
// left; that order decides ties.

#include "engine/DIBImageUnit.h"
#include "engine/MathProcs.h"
#include "engine/MatrixUnit.h"

// Coarse hue of a pixel, 1..6, from the order of its channels.
uint8_t ChannelOrderClass(uint8_t r, uint8_t g, uint8_t b);

// Adds the channel values of the rectangle's pixels (only those of the most
// frequent channel-order class when dominantOnly) to the histograms. Does
// nothing at all on an image that is not 24 bits per pixel.
void ComputeHistograms(const TDIBImage& image, const TRect* rect, bool dominantOnly, bool clear,
                       THistogram& histR, THistogram& histG, THistogram& histB);

// Mean colour of the pixels of the dominant class.
void AverageAreaColor(const TDIBImage& image, const TRect* rect, TColorTriple& color);

// Kind 1: darkest pixel by channel sum; kind 2: brightest. With exclude, pixels
// with a channel at the clipping end (0 for darkest, 255 for brightest) do not
// qualify. color keeps the start value when no pixel qualifies.
void FindExtremePixel(const TDIBImage& image, const TRect* rect, uint8_t kind, bool exclude,
                      TColorTriple& color);

// The brightCount-th brightest and darkCount-th darkest qualifying pixels
// (counts 1..100), skipping pixels whose mask bit is clear when the mask has
// rows. An output is left unchanged when no pixel reached its list.
void FindExtremeColors(const TDIBImage& image, const TRect* rect, const TMatrix& mask, uint16_t brightCount,
                       uint16_t darkCount, bool skipSaturated, bool skipZero, TColorTriple& white,
                       TColorTriple& black);
