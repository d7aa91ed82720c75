// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Cameras and phones store a photograph as the sensor saw it and say in its
// EXIF orientation how to turn it for viewing. The program turns it once on
// opening, so that every tool works on the picture as it is meant to be seen.

#include "engine/DIBImageUnit.h"

#include <cstdint>
#include <memory>

// The EXIF orientation values: how the stored rows and columns lie.
enum TExifOrientation : int {
    OrientationNormal = 1,
    OrientationMirrored = 2,       // mirror left to right
    OrientationHalfTurn = 3,       // turn 180 degrees
    OrientationFlipped = 4,        // mirror top to bottom
    OrientationTransposed = 5,     // mirror along the main diagonal
    OrientationClockwise = 6,      // turn 90 degrees clockwise to view
    OrientationTransverse = 7,     // mirror along the other diagonal
    OrientationCounterClockwise = 8 // turn 90 degrees counter-clockwise to view
};

// Whether the picture must be turned for this value (2 to 8).
constexpr bool NeedsTurning(int orientation) {
    return orientation > OrientationNormal && orientation <= OrientationCounterClockwise;
}

// The picture as it is to be viewed, for a 24-bit image stored with the given
// orientation; values 5 to 8 swap the size and the two resolutions. False
// (result empty) for another depth, a value that needs nothing, or when
// memory is short.
[[nodiscard]] bool TurnUpright(const TDIBImage& stored, int orientation, std::unique_ptr<TDIBImage>& result);
