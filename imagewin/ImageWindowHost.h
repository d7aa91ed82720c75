// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What an image window needs from the window that owns it. The main window
// implements it; tests implement it with a small fake.

#include "engine/Types.h"

#include <QSize>

#include <cstdint>

class QMdiArea;
class THistoryBudget;
class QObject;

class TImageWindowHost {
public:
    virtual ~TImageWindowHost() = default;

    // Receives the private messages (0x49A, 0x49C) as TPrivateMessageEvent.
    virtual QObject* MessageTarget() = 0;
    // The current collection colour: layer areas are drawn with it.
    virtual TColorRef CurrentCollectionColor() const = 0;
    // Ask before closing an image that was changed and not saved.
    virtual bool PromptToSaveImages() const = 0;
    // Resize the window to the picture after a zoom.
    virtual bool AdjustWindowSizeOnZoom() const = 0;
    // True while an example is being recorded (running or paused).
    virtual bool RecordingExample() const = 0;
    // Tells the example recorder about a popup command of an image window.
    virtual void NotifyRecorder(int message) = 0;
    // The area new image windows must fit into (the MDI client area).
    virtual QSize ClientAreaSize() const = 0;
    // The MDI area image windows join when they are created.
    virtual QMdiArea* MdiArea() = 0;
    // The memory all image windows' undo histories share.
    virtual THistoryBudget& HistoryBudget() = 0;
};
