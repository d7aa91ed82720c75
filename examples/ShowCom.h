// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Records of the example file format that other windows fill in while an
// example is recorded and read back while it plays.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Twenty bytes of a recorded mouse action that only the panorama window
// writes and reads: byte 0 the kind of anchor the point was measured from,
// bytes 4 to 7 the zoom at recording (32-bit signed, little-endian). The
// other bytes carry no meaning and are written as zero.
struct TPanoramaLocator {
    std::array<uint8_t, 20> Bytes{};

    uint8_t AnchorKind() const { return Bytes[0]; }
    void SetAnchorKind(uint8_t kind) { Bytes[0] = kind; }

    int32_t Zoom() const {
        const uint32_t value = uint32_t(Bytes[4]) | (uint32_t(Bytes[5]) << 8) | (uint32_t(Bytes[6]) << 16) |
                               (uint32_t(Bytes[7]) << 24);
        return static_cast<int32_t>(value);
    }
    void SetZoom(int32_t zoom) {
        const auto value = static_cast<uint32_t>(zoom);
        for (std::size_t i = 0; i < 4; ++i)
            Bytes[4 + i] = uint8_t(value >> (8 * i));
    }

    friend bool operator==(const TPanoramaLocator&, const TPanoramaLocator&) = default;
};
static_assert(sizeof(TPanoramaLocator) == 20);
