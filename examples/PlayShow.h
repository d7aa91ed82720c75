// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The player dialog: the user picks example files, plays one of them, all of
// them in turn, or all of them round and round until Escape, and sets the
// playback speed. A tool window that stays on top; it hides while an example
// plays and comes back when playback ends.

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class TShowList;

class TPlayShowDlg final : public QDialog {
    Q_OBJECT

public:
    // example is the shared one each file is loaded into; speed is the
    // playback speed setting, read and written directly.
    TPlayShowDlg(QWidget* parent, TShowList& example, int& speed);

    // Starts playback of the loaded example on behalf of this dialog; false
    // when nothing plays (the user declined).
    std::function<bool()> OnPlay;
    // Asks for example files; tests replace it.
    std::function<QStringList()> AskFileNames;
    // The folder the open dialog starts in.
    QString ExamplesFolder;

    QStringList FileNames;
    bool PlayAllMode = false;
    int PlayPosition = 0;
    bool StartedHere = false;
    // Between two files of "Play All".
    int PauseBetweenFiles = 5000;

    QListWidget* lstFileNames = nullptr;
    QSpinBox* edtSpeed = nullptr;
    QCheckBox* chbCyclic = nullptr;
    QPushButton* btOpen = nullptr;
    QPushButton* btPlayOne = nullptr;
    QPushButton* btPlayAll = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btClose = nullptr;

    // Takes the texts from the language table; the dialog may be made
    // before the language is loaded.
    void TranslateControls();
    // Lists the chosen files that are examples, with their titles.
    void SetFiles(const QStringList& fileNames);
    void PlayFile(int index);
    // Every end of playback; aborted when the user stopped it.
    void PlaybackEnded(bool aborted);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateButtons();
    void btOpenClick();

    QLabel* lbListOfExamples = nullptr;
    QGroupBox* grbSpeed = nullptr;
    QGroupBox* grbKeys = nullptr;
    std::array<QLabel*, 3> lbKeys{};
    TShowList& Example;
    int& Speed;
    QTimer NextFileTimer;
};
