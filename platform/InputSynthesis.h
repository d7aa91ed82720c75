// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Input that the program makes for itself, as a recorded example plays: the
// real mouse pointer moves on the screen, and button presses and releases
// reach the windows through the same path as the user's own, so that buttons,
// menus, drop-down lists, title bars and modal boxes react as to a person.
//
// Every synthetic event comes from a pointing device of the program's own,
// registered with the window system layer. A filter tells the program's input
// from the user's by that device alone; the user's hand on the mouse never
// carries it.
//
// Events are queued like real input, never delivered on the spot: a click
// that opens a menu or a modal box starts an event loop of its own, and the
// next synthetic event must arrive inside it.

#include <QPoint>

#include <cstdint>

class QEvent;
class QPointingDevice;

namespace platform {

// The tag of synthetic input: the system id of the program's own pointer.
inline constexpr int64_t SyntheticInputTag = 7;

// The program's pointing device; created and registered on first use. Needs
// a GUI application.
const QPointingDevice* SyntheticPointer();

// True for a mouse event (at window or at widget level) from the program's
// own pointer.
bool IsSyntheticInput(const QEvent* event);

// The pointer's position on the screen, in logical pixels.
QPoint CursorPosition();

// Moves the real pointer there; the windows first see the move as a
// synthetic one, with the buttons the program holds down.
void SetCursorPosition(QPoint screenPoint);

enum class TSyntheticButton : uint8_t { LeftDown, LeftUp, RightDown, RightUp };

// Presses or releases a button at the pointer's position.
void SynthesizeMouseButton(TSyntheticButton action);

// Releases whatever the program still holds down, at the pointer's position;
// called when playback ends in the middle of a drag.
void ReleaseSyntheticButtons();

} // namespace platform
