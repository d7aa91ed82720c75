// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Orientation.h"

#include <cstring>
#include <utility>

namespace {

// Where the viewed pixel (x, y) lies in the stored picture of size w x h.
std::pair<int32_t, int32_t> StoredPixel(int orientation, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Maps a viewed position back to its stored one. Example for OrientationClockwise with a
    // stored picture 4 wide and 3 high: the viewed picture is 3 wide and 4 high, viewed (0, 0)
    // reads stored (0, 2) and viewed (2, 3) reads stored (3, 0).
    switch (orientation) {
    case OrientationMirrored:
        return {w - 1 - x, y};
    case OrientationHalfTurn:
        return {w - 1 - x, h - 1 - y};
    case OrientationFlipped:
        return {x, h - 1 - y};
    case OrientationTransposed:
        return {y, x};
    case OrientationClockwise:
        return {y, h - 1 - x};
    case OrientationTransverse:
        return {w - 1 - y, h - 1 - x};
    case OrientationCounterClockwise:
        return {w - 1 - y, x};
    default:
        return {x, y};
    }
}

} // namespace

bool TurnUpright(const TDIBImage& stored, int orientation, std::unique_ptr<TDIBImage>& result) {
    result.reset();
    if (!NeedsTurning(orientation) || stored.IsEmpty() || stored.BitCount() != 24)
        return false;
    // Relies on the enum order: only values 5 to 8 exchange rows and columns, so only they swap
    // the size and the two resolutions.
    const bool swaps = orientation >= OrientationTransposed;
    BITMAPINFOHEADER header = *stored.Info;
    if (swaps) {
        std::swap(header.biWidth, header.biHeight);
        std::swap(header.biXPelsPerMeter, header.biYPelsPerMeter);
    }
    header.biSizeImage = 0;
    auto turned = std::make_unique<TDIBImage>();
    // On failure result stays reset from the start, as on every early return.
    if (!turned->Allocate(header))
        return false;
    // The loop below writes only 3 * width bytes of each row, so the padding after them is cleared
    // here.
    turned->ClearRowPadding();
    turned->Corrected = stored.Corrected;
    turned->WhitePoint = stored.WhitePoint;
    turned->BlackPoint = stored.BlackPoint;
    const int32_t w = stored.Width(), h = stored.Height();
    const int32_t width = turned->Width();
    for (int32_t y = 0; y < turned->Height(); ++y) {
        uint8_t* out = turned->Row(y);
        for (int32_t x = 0; x < width; ++x, out += 3) {
            const auto [sx, sy] = StoredPixel(orientation, x, y, w, h);
            std::memcpy(out, stored.Row(sy) + 3 * sx, 3);
        }
    }
    result = std::move(turned);
    return true;
}
