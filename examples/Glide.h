// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The arithmetic of playback: how the pointer glides, how recorded offsets
// follow the size of the playing program's controls, and where a point that
// fell off the screen is put.

#include <QPoint>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <cstdint>

inline constexpr int MinPlaybackSpeed = 1;
inline constexpr int MaxPlaybackSpeed = 20;
inline constexpr int DefaultPlaybackSpeed = 7;

// Milliseconds between two steps of a glide: slower speeds also tick slower.
constexpr int GlideInterval(int speed) {
    return speed <= 1 ? 3 : speed == 2 ? 2 : 1;
}

// Pixels per step; even the slowest glide moves two.
constexpr int GlideStepLength(int speed) {
    return std::max(speed, 2);
}

// The pointer's next position on a straight line from position to target:
// step pixels along it, or the exact remainder when the target is nearer.
// Both coordinates are truncated toward zero, so the pointer lands exactly on
// the target and never passes it.
inline QPoint NextGlidePoint(QPoint position, QPoint target, int speed) {
    const long double dx = position.x() - target.x();
    const long double dy = position.y() - target.y();
    const long double distance = std::sqrt(dx * dx + dy * dy);
    if (distance == 0)
        return position;
    const long double k = std::min<long double>(GlideStepLength(speed) / distance, 1);
    return QPoint(position.x() - int(std::trunc(k * dx)), position.y() - int(std::trunc(k * dy)));
}

// A recorded offset scaled by how the control it was measured against has
// grown: value * current / reference, rounded half to even; a reference of 0
// leaves the value as it is.
inline int32_t ScaleOffset(int32_t value, int32_t current, int32_t reference) {
    if (reference == 0)
        return value;
    return int32_t(std::nearbyintl(static_cast<long double>(value) * current / reference));
}

// A point kept on a screen of that size.
inline QPoint ClampToScreen(QPoint point, QSize screen) {
    return QPoint(std::clamp(point.x(), 0, std::max(screen.width() - 1, 0)),
                  std::clamp(point.y(), 0, std::max(screen.height() - 1, 0)));
}
