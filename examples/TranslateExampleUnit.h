// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The translation window: a translator opens an example file, adds a
// language to it and writes each note in that language while reading it in
// another one. It works on an example of its own, apart from the main
// window's.

#include "examples/ShowCom.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

class TTranslateExampleForm final : public QDialog {
    Q_OBJECT

public:
    // examplesFolder is the folder "Images" beside the program;
    // writableExamplesFolder is the same folder when it can be written, else
    // a folder of the user's where examples from it are saved instead.
    TTranslateExampleForm(QWidget* parent, const QString& examplesFolder,
                          const QString& writableExamplesFolder);

    // Asks for an example file to open, or to save to when save is set (the
    // save dialog asks before it replaces a file); empty when cancelled.
    std::function<QString(bool save, const QString& startFolder)> AskFileName;
    // When set, the window asks for a file as soon as it is first shown.
    bool OpenAtStart = true;

    QToolButton* tbOpen = nullptr;
    QToolButton* tbSave = nullptr;
    QToolButton* tbSaveAs = nullptr;
    QToolButton* tbHelp = nullptr;

    QListWidget* lstNotes = nullptr;

    QComboBox* cmbFirstLanguage = nullptr;
    QLabel* lbDisplayTime1 = nullptr;
    QPlainTextEdit* memFirstNote = nullptr; // read-only

    QComboBox* cmbSecondLanguage = nullptr;
    QPlainTextEdit* memSecondNote = nullptr;
    QSpinBox* edtDisplayTime2 = nullptr;
    QPushButton* btModify = nullptr;

    QLineEdit* edtLanguage = nullptr;
    QPushButton* btAddLanguage = nullptr;
    QListWidget* lstLanguage = nullptr;
    QPushButton* btRenameLanguage = nullptr;
    QPushButton* btDeleteLanguage = nullptr;

    QPushButton* btExit = nullptr;

    // The example as translated so far.
    const TShowList& Example() const { return Show; }
    // The command positions of the example's notes, in command order.
    const std::vector<int>& NotePositions() const { return Notes; }
    // Changed since it was opened or saved.
    bool Modified = false;

    // Asks for a file and loads it; unsaved changes are offered for saving
    // first.
    void Open();
    // Each returns true when the example was written.
    bool Save();
    bool SaveAs();

    // Closing goes through here, by "Exit", Escape and the window's close
    // button alike: unsaved changes are offered for saving first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateButtons();
    void LoadFile(const QString& fileName);
    bool SaveTo(const QString& fileName);
    // Yes and a successful save, or No: the changes may go. Cancel, or a
    // save that did not happen: they stay.
    bool MayDropChanges();
    bool FolderIsReadOnly(const QString& folder) const;
    void SetCaption();
    void ClearView();

    // The item of note number noteNumber (from 0) in a language; an empty
    // item when either is out of range.
    TNoteItem NoteIn(int noteNumber, int language);
    void WriteNoteLines();
    void ShowSelectedNote();
    // The selected note in the first language; its item.
    TNoteItem ShowFirstLanguage();
    void RefillLanguageChoices(int languageCountBefore);

    void btModifyClick();
    void btAddLanguageClick();
    void btRenameLanguageClick();
    void btDeleteLanguageClick();
    void lstLanguageRowChanged(int row);

    QString ExamplesFolder;
    QString WritableExamplesFolder;
    TShowList Show;
    std::vector<int> Notes;
    // Off while the controls are built and filled, so that no handler acts
    // on a half-made window.
    bool Ready = false;
    bool Opened = false;
};
