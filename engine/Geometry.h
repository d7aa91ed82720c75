// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Geometry kernels: quarter-turn rotation, nearest-neighbour resizing and
// cropping. Each builds a NEW image and never touches the source, so that the
// caller can swap it in and free the old one.
//
// 8- and 24-bit images have their pixels copied (the colour table carries
// over). Any other depth gets a correctly sized image whose pixels are all zero
// and no progress calls: these kernels only know whole-byte pixels.
//
// On GeometryDone newImage holds the result; on any other code it is null.

#include "engine/DIBImageUnit.h"
#include "engine/Types.h"

#include <cstdint>
#include <memory>

inline constexpr int32_t GeometryDone = 0;
// The new image could not be made: memory is short, the source is empty or the
// requested size is not a usable image size.
inline constexpr int32_t GeometryNoMemory = -1;
// The progress callback asked to stop.
inline constexpr int32_t GeometryStopped = -2;

// Quarter-turn rotation modes.
inline constexpr uint8_t RotateClockwise = 0;
inline constexpr uint8_t RotateHalfTurn = 1;
inline constexpr uint8_t RotateCounterClockwise = 2;

// Mode 0 turns 90 degrees clockwise, 1 turns 180 degrees, 2 turns 90 degrees
// counter-clockwise; quarter turns swap the size and the two resolutions.
// Progress gets (rows done) / height after each source row. Any other mode is
// refused with GeometryNoMemory.
[[nodiscard]] int32_t RotateImage(const TDIBImage& source, std::unique_ptr<TDIBImage>& newImage, uint8_t mode,
                                  const TProgressCallback& progress);

// Nearest-neighbour scaling to newWidth x newHeight (both at least 1; anything
// else gives GeometryNoMemory). Rows are matched from the bottom, so any
// rounding drift shows at the top. Progress after each target row.
[[nodiscard]] int32_t ResizeImage(const TDIBImage& source, int32_t newWidth, int32_t newHeight,
                                  const TProgressCallback& progress, std::unique_ptr<TDIBImage>& newImage);

// Copy of the pixels Left <= x < Right, Top <= y < Bottom (y = 0 at the top).
// The rectangle is normalised and clipped to the image; one that is empty
// after clipping gives GeometryNoMemory. Progress after each row.
[[nodiscard]] int32_t CropImage(const TDIBImage& source, const TRect& rect,
                                std::unique_ptr<TDIBImage>& newImage, const TProgressCallback& progress);
