// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's private messages. They travel as Qt events whose type is
// derived from the message number, so that other parts (examples, recorder)
// can name them by number.

#include <QEvent>

#include <cstdint>

enum TPrivateMessage : int {
    MessageSetToolMode = 0x498,    // parameter: a tool mode
    MessageColorTaken = 0x49A,     // parameter: a colour, red in the low byte
    MessageSaveImageWindow = 0x49C, // parameter: the image window to save
    MessageRecorderPopup = 0x4A1,  // an image window's popup command, for the example recorder
    MessageDeferredStart = 0x4A3,  // no parameter: the start-up step after the window is shown
};

constexpr QEvent::Type PrivateEventType(int message) { return QEvent::Type(QEvent::User + message); }

class TPrivateMessageEvent : public QEvent {
public:
    TPrivateMessageEvent(int message, intptr_t parameter)
        : QEvent(PrivateEventType(message)), Message(message), Parameter(parameter) {}
    const int Message;
    const intptr_t Parameter;
};
