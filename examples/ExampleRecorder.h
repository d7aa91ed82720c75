// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Records what the user does in the main window as an example. It watches the
// pointer events that pass the program's event filter and the commands the
// main window reports, and appends mouse commands, delays and open-file
// commands to the shared example. A point is stored relative to what lies
// under it (a named control, an image window's picture or frame, a dialog,
// the panorama, a corner of the main window), so that playback hits the same
// thing when windows have moved.
//
// The program's windows follow a model with a client area and a frame drawn
// by the system. Here the system draws only the top-level frames, which the
// program never sees; what stands for the old frame is:
// - an image window's title bar, its buttons and its borders (the sub-window
//   draws them), and the scroll bars around its picture;
// - the main window's menu bar.
// Presses there start the system's own loops (a window drag, a button, a
// menu), whose releases were never seen: they are not recorded either. A
// caption drag is recorded once, as the window move to where it ends.

#include "examples/ShowCom.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <array>
#include <functional>
#include <cstdint>
#include <vector>

class QComboBox;
class QEvent;
class QWidget;
class TPlaybackEngine;
class TPlaybackHost;
class TfrmMDIChild;

class TExampleRecorder final : public QObject {
    Q_OBJECT

public:
    TExampleRecorder(TPlaybackHost& host, TPlaybackEngine& playback, TShowList& example, QObject* parent = nullptr);

    // Mouse actions are being recorded.
    bool Recording = false;
    // Recording was suspended while the example is edited.
    bool Paused = false;

    // The main window's lower panel: points above its top are measured from
    // the main window's top-left corner, the others from its bottom-left one.
    QPointer<QWidget> BottomPanel;
    // The operation list matches wherever the pointer is while it is open.
    QPointer<QComboBox> OperationList;
    // The recorder's own window: nothing over it is recorded.
    QPointer<QWidget> RecorderWindow;

    // A new recording: empties the example, describes the screen, the two
    // references and the main window's state in the header, keeps the
    // working state, and switches recording on.
    void StartNew(std::vector<uint8_t> stateBlock);

    // The recording part of the program's event filter.
    void FilterEvent(QObject* watched, QEvent* event);
    // A command of the main window's menus, chosen with the pointer or a key.
    void MenuCommand();
    // An item of the main window's menus was highlighted.
    void MenuHighlighted();
    // A command of a popup menu (an image window's, the main window's own or
    // the colour collection's), reported before it runs.
    void PopupCommand();
    // Reports a popup command and runs it; the menu commands it runs in turn
    // are part of it and not recorded again.
    void RunPopupCommand(const std::function<void()>& command);
    // Runs a command that an action already recorded passes on to a menu
    // command: the menu command is not recorded again.
    void RunNested(const std::function<void()>& command);
    // The open command replaces its dialog by one open-file command: the
    // click that invoked it goes before the dialog, and nothing in the
    // dialog is recorded. fileName is empty when the user cancelled.
    void BeforeOpenDialog();
    void AfterOpenDialog(const QString& fileName);

    // What a point is measured from: the widget a pointer event goes to (null
    // for the main window's own commands) and whether it is the frame of an
    // image window or the menu bar.
    struct TPointContext {
        QWidget* Target = nullptr;
        bool Frame = false;
        bool FrameButtonPress = false;
        bool PointerEvent = false;
    };
    // A mouse command for the screen point, without its event; preset is the
    // identifier the caller imposes, or snNone.
    TShowCmdMouse Identify(QPoint point, const TPointContext& context, uint8_t preset) const;

private:
    enum TButton { LeftButton = 0, RightButton = 1 };

    void Press(QWidget* top, QPoint point, TButton button, bool doubleClick);
    void Release(QWidget* top, QPoint point, TButton button);
    void Move(QWidget* top, QPoint point, bool leftHeld);

    TPointContext ContextOf(QWidget* target, QPoint point) const;
    TfrmMDIChild* ImageWindowOf(const QWidget* widget) const;
    bool IsMenuBar(const QWidget* widget) const;
    bool OverRecorderWindow(QPoint point) const;
    void Append(TShowCmdMouse command, uint8_t event);
    void AppendDelay();

    TPlaybackHost& Host;
    TPlaybackEngine& Playback;
    TShowList& Example;

    // Where a recorded press went, so that its release is measured from the
    // same thing even when a popup opened in between.
    std::array<QPointer<QWidget>, 2> PressTarget;
    // A press started one of the system's own loops: its release is not seen.
    std::array<bool, 2> ReleaseUnseen{};
    bool CaptionDragArmed = false;
    QPoint CaptionPressPoint;
    bool OpenDialogRunning = false;
    // The menu bar press that opened the menus of the current choice (the
    // index of its button command), and the click of the last menu command;
    // -1 when none.
    int MenuSessionStart = -1;
    int MenuCommandClick = -1;
    // The menu commands that another recorded action runs are part of it.
    int NestedDepth = 0;
};
