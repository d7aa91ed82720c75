// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Plays a recorded example inside the running program: glides the real
// pointer to points worked out from the recorded controls, presses and
// releases buttons through the synthetic pointer, drags image windows, opens
// images, waits and shows each note beside the pointer. The program's own
// controls react as to a user. While an example plays the user's clicks and
// keys are swallowed, except the keys that stop it or change its speed.
//
// One command runs per tick of the click timer; a glide or a window drag
// moves the pointer one step per tick of the move timer and hands back to
// the click timer when the pointer has arrived. Notes and delays wait on a
// timer, so that the windows keep painting while the user's input stays
// swallowed.

#include "engine/Types.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <cstdint>

class QLabel;
class QMdiArea;
class QWidget;
class TShowList;
class TfrmMDIChild;
struct TShowCmdMouse;

// What playback asks of the main window.
class TPlaybackHost {
public:
    virtual ~TPlaybackHost() = default;

    virtual QWidget* PlaybackWindow() = 0;
    // A processing command is running: playback waits.
    virtual bool PlaybackBusy() const = 0;
    // 1 to 20; kept with the local settings.
    virtual int& PlaybackSpeed() = 0;
    // The two controls whose sizes recorded offsets are scaled by: the left
    // of the information button within its tool bar, the height of the
    // lower panel.
    virtual int HorizontalReference() const = 0;
    virtual int VerticalReference() const = 0;
    // The control a recorded identifier from 9 to 44 names; null for others.
    virtual QWidget* ExampleControl(int controlId) const = 0;
    virtual QList<TfrmMDIChild*> PlaybackImageWindows() const = 0;
    virtual TfrmMDIChild* PlaybackActiveImageWindow() const = 0;
    virtual QMdiArea* PlaybackMdiArea() const = 0;
    // Opens an image file as the Open command does; false when it failed
    // (the user has been told).
    virtual bool PlaybackOpenImageFile(const QString& fileName) = 0;
    // Takes over the example's recorded working state and closes all image
    // windows without asking.
    virtual void PreparePlayback(const TShowList& example) = 0;
    // Closes all image windows without the question about saving.
    virtual void CloseImageWindowsWithoutAsking() = 0;
    // The caption while playing (the example's bare file name) and after.
    virtual void SetPlaybackCaption(const QString& exampleName) = 0;
    virtual void RestoreCaption() = 0;
    // Every end of playback; commandIndex is the last command executed when
    // the user aborted with Ctrl+Break, else -1.
    virtual void PlaybackEnded(bool aborted, int lastCommand) = 0;
};

class TPlaybackEngine final : public QObject {
    Q_OBJECT

public:
    TPlaybackEngine(TPlaybackHost& host, TShowList& example, QObject* parent = nullptr);
    ~TPlaybackEngine() override;

    bool Playing = false;
    int CommandIndex = 0;
    QPoint MoveTarget;
    bool DraggingWindow = false;
    QPoint DragOffset;
    bool StartedFromMenu = false;
    QTimer TimerClick;
    QTimer TimerMove;
    // The longest a note stays, in milliseconds; below zero each stays as
    // long as its example says. A quick run through an example (a check of
    // all the built-in ones) shortens the reading time and nothing else.
    int LongestNote = -1;

    // Loads "Example<n>" from the folder of built-in examples and plays it.
    void PlayBuiltInExample(const QString& imagesFolder, const QString& name);
    // Plays the example as it stands; fromMenu: the final message is shown
    // when it ends. False when the user declined or nothing could play.
    bool StartPlayback(bool fromMenu);
    // Stops; with ask the user may choose to go on instead.
    void StopPlayback(bool aborted, bool askFirst);
    // Ctrl+Break: stops at once.
    void AbortPlayback();
    // The screen point of the mouse command at index.
    QPoint ResolvePoint(int index);

    // The playback part of the program's event filter: true when the event is
    // swallowed.
    bool FilterEvent(QObject* watched, QEvent* event);

    // The note window, for tests and for the recorder.
    QLabel* NoteWindow() const { return Note; }

private:
    void TimerClickTick();
    void TimerMoveTick();
    // Presses and releases at the point, as the recorded event says.
    void ExecuteButtons(uint8_t event, QPoint point);
    // Stops the timers and the note, lets go of held buttons, restores the caption.
    void EndSession();
    void MakeImageTargetVisible(const TShowCmdMouse& command);
    void StartGlide(QPoint target);
    void StartWindowDrag(QPoint target);
    // Waits, then goes on with the next command.
    void WaitThenContinue(int milliseconds);
    void ShowNote(const QString& text, int milliseconds);
    void ContinueAfterWait();
    TfrmMDIChild* ImageWindowByNumber(int number) const;
    QPoint ImagePointOnScreen(TfrmMDIChild* window, QPoint imagePoint) const;
    QPoint ResolveOffsets(const TShowCmdMouse& command, int index);
    void ChangeSpeed(int delta);
    bool ApplicationActive() const;

    TPlaybackHost& Host;
    TShowList& Example;
    // From the start of playback to its end; Playing is false meanwhile only
    // while the user is asked whether to stop.
    bool Session = false;
    bool Asking = false;
    QLabel* Note = nullptr;
    QTimer WaitTimer;
};
