// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The example editor: lists the commands of a recorded example, deletes and
// reorders them, adds, inserts and changes notes and delays, measures
// durations with a stopwatch and manages the example's languages. It edits a
// private copy, so that the main window's example changes only when the user
// confirms with "OK".

#include "examples/ShowCom.h"

#include <QDialog>
#include <QElapsedTimer>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

class TMasterEditForm final : public QDialog {
    Q_OBJECT

public:
    // shared is the main window's example; it is read now and written only
    // by "OK".
    TMasterEditForm(QWidget* parent, TShowList& shared);

    // The example as edited so far.
    TShowList& Copy() { return WorkingCopy; }

    QListWidget* lstCommands = nullptr;
    QToolButton* btMoveUp = nullptr;
    QToolButton* btMoveDown = nullptr;

    QSpinBox* edtDelay = nullptr;
    QPushButton* btDelayTimer = nullptr;
    QPushButton* btAddDelay = nullptr;
    QPushButton* btInsertDelay = nullptr;
    QPushButton* btModifyDelay = nullptr;

    QPlainTextEdit* memNote = nullptr;
    QSpinBox* edtNoteTime = nullptr;
    QPushButton* btNoteTimer = nullptr;
    QPushButton* btAddNote = nullptr;
    QPushButton* btInsertNote = nullptr;
    QPushButton* btModifyNote = nullptr;

    QPushButton* btDeleteCommands = nullptr;

    QLineEdit* edtLanguage = nullptr;
    QPushButton* btAddLanguage = nullptr;
    QListWidget* lstLanguage = nullptr;
    QPushButton* btRenameLanguage = nullptr;
    QPushButton* btDeleteLanguage = nullptr;

    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    // The list line of a command, with a note's text in the current language.
    QString CommandLine(const TShowCommand& command) const;

private:
    void UpdateButtons();

    // The index of the one selected command; -1 when none or several are
    // selected.
    int SingleSelectedCommand() const;
    // Where "Insert" puts a new command: before the topmost selected one.
    int FirstSelectedCommand() const;
    void SelectOnlyCommand(int row);
    void FillCommands();
    void RewriteNoteLines();
    void FillFromSelectedCommand();

    void lstCommandsSelectionChanged();
    void btAddNoteClick(bool insert);
    void btModifyNoteClick();
    void btAddDelayClick(bool insert);
    void btModifyDelayClick();
    void btDeleteCommandsClick();
    void MoveCommand(int step);
    void TimerToggled(QPushButton* button, QSpinBox* target, QElapsedTimer& stopwatch, bool running);

    void btAddLanguageClick();
    void lstLanguageRowChanged(int row);
    void btRenameLanguageClick();
    void btDeleteLanguageClick();

    void btOKClick();

    TShowList& Shared;
    TShowList WorkingCopy;
    // Off while the controls are built and filled, so that no handler acts on
    // a half-made dialog.
    bool Ready = false;
    // Set when the user changed the note text since it was last filled in;
    // decides, with the display time, whether "Modify note" would change
    // anything.
    bool NoteEdited = false;
    // Monotonic, so that a change of the clock or midnight cannot make a
    // measured duration wrong.
    QElapsedTimer DelayStopwatch;
    QElapsedTimer NoteStopwatch;
};
