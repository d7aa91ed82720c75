// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The recorder window: one row of buttons that treats the main window's
// example as a document. It starts, stops and continues recording, plays the
// example back, opens the editor, and opens and saves example files. The
// recording itself happens in the main window, which this window drives
// through its notifications.

#include <QWidget>

#include <functional>

class QToolButton;
class TShowList;

class TMasterForm final : public QWidget {
    Q_OBJECT

public:
    // example is the main window's shared example.
    TMasterForm(QWidget* parent, TShowList& example);

    // The notifications to the main window, set by it.
    std::function<void(bool continuing)> OnStartRecording;
    std::function<void(bool pause)> OnPauseRecording;
    std::function<void()> OnStopRecording;
    // Starts playback of the shared example; false when it did not start.
    std::function<bool(QWidget* sender)> OnStartPlayback;
    // The folder both file dialogs start in.
    std::function<QString()> StartFolder;
    // Asks for an example file to open, or to save to when save is set (the
    // save dialog asks before it replaces a file); empty when cancelled.
    std::function<QString(bool save)> AskFileName;
    // Runs the editor modally on the shared example; true when it was closed
    // with "OK".
    std::function<bool()> RunEditor;

    QToolButton* btRecord = nullptr; // stays down while recording
    QToolButton* btStop = nullptr;
    QToolButton* btContinue = nullptr;
    QToolButton* btPlay = nullptr;
    QToolButton* btEdit = nullptr;
    QToolButton* btOpen = nullptr;
    QToolButton* btSave = nullptr;
    QToolButton* btSaveAs = nullptr;

    // The user pressed "Record" or "Continue" and has not stopped since.
    bool RecorderActive = false;
    // The example has changes not in its file; never set without commands.
    bool Modified = false;
    // The playback running now was started by "Play".
    bool PlayFromRecorder = false;

    // Enables the buttons and sets the caption for the example as it is.
    void Refresh();
    // What "Stop" does; the main window calls it when recording cannot start.
    void StopClick();
    // Every end of playback. lastCommand is the index of the last command
    // executed when the user broke off with Ctrl+Break, else -1.
    void PlaybackEnded(bool aborted, int lastCommand);
    // Shows the window above the main window's bottom panel, its right edge
    // at the main window's right. All three are screen coordinates; nothing
    // happens while the window is visible.
    void ShowBeside(int mainWindowLeft, int mainClientWidth, int bottomPanelTop);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void btRecordClick();
    void btContinueClick();
    void btPlayClick();
    void btEditClick();
    void btOpenClick();
    // Each returns true when the example was written.
    bool btSaveClick();
    bool btSaveAsClick();
    bool SaveTo(const QString& fileName);
    bool HasCommands() const;

    TShowList& Example;
};
