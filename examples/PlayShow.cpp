// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/PlayShow.h"

#include "examples/ExampleText.h"
#include "examples/Glide.h"
#include "examples/ShowCom.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "platform/FileDialogFilter.h"
#include "platform/FileDialogView.h"
#include "platform/Help.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Looks the text up in the language table that is loaded at the time of the call, so the texts
// follow the current language.
QString T(const TTextId& id) {
    return Language().GetText(id);
}

// The example's own load reports every failure but a file it could not open,
// which it leaves to the caller; without this a vanished or unreadable file
// would drop out of the list, or fail to play, without a word.
void ReportUnopenedFile(const TShowList& example, const QString& fileName) {
    if (example.LastLoadResult() == TShowLoadResult::OpenFailed)
        ShowErrorBox(FormatText(T(text::common::ErrorLoadExample), QDir::toNativeSeparators(fileName)));
}

} // namespace

// Builds the file list, the speed and keys groups, the cyclic check box and the button row. It
// sets every text through TranslateControls before any signal is connected. A speed edit writes
// straight into the referenced setting.
TPlayShowDlg::TPlayShowDlg(QWidget* parent, TShowList& example, int& speed)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), Example(example), Speed(speed) {
    setObjectName(QStringLiteral("PlayShowDlg"));
    setWhatsThis(QString::number(platform::help_topic::ExamplePlayer));

    auto* layout = new QVBoxLayout(this);
    lbListOfExamples = new QLabel(this);
    layout->addWidget(lbListOfExamples);
    lstFileNames = new QListWidget(this);
    lstFileNames->setMinimumSize(360, 140);
    layout->addWidget(lstFileNames, 1);

    auto* row = new QHBoxLayout;
    grbSpeed = new QGroupBox(this);
    edtSpeed = new QSpinBox(grbSpeed);
    edtSpeed->setRange(MinPlaybackSpeed, MaxPlaybackSpeed);
    edtSpeed->setToolTip(QStringLiteral("1..20"));
    (new QVBoxLayout(grbSpeed))->addWidget(edtSpeed);
    row->addWidget(grbSpeed);
    grbKeys = new QGroupBox(this);
    auto* keys = new QVBoxLayout(grbKeys);
    for (QLabel*& label : lbKeys) {
        label = new QLabel(grbKeys);
        keys->addWidget(label);
    }
    row->addWidget(grbKeys, 1);
    layout->addLayout(row);
    chbCyclic = new QCheckBox(this);
    layout->addWidget(chbCyclic);

    auto* buttons = new QHBoxLayout;
    btOpen = new QPushButton(this);
    btPlayOne = new QPushButton(this);
    btPlayAll = new QPushButton(this);
    btHelp = new QPushButton(this);
    btClose = new QPushButton(this);
    for (QPushButton* button : {btOpen, btPlayOne, btPlayAll, btHelp, btClose})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    TranslateControls();

    // Writes the caller's speed setting at once, with no confirmation step.
    connect(edtSpeed, &QSpinBox::valueChanged, this, [this](int value) { Speed = value; });
    connect(lstFileNames, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // Goes through the button, so a double-click does nothing while "Play one" is disabled.
    connect(lstFileNames, &QListWidget::itemDoubleClicked, this, [this] { btPlayOne->click(); });
    connect(btOpen, &QPushButton::clicked, this, &TPlayShowDlg::btOpenClick);
    connect(btPlayOne, &QPushButton::clicked, this, [this] {
        PlayAllMode = false;
        // currentRow is -1 when nothing is selected, and PlayFile ignores an index out of range.
        PlayFile(lstFileNames->currentRow());
    });
    connect(btPlayAll, &QPushButton::clicked, this, [this] {
        // "Play all" always starts from the first file, whatever row is selected.
        PlayPosition = 0;
        PlayAllMode = true;
        PlayFile(0);
    });
    connect(btHelp, &QPushButton::clicked, this,
            [] { (void)platform::ShowHelpTopic(platform::help_topic::ExamplePlayer); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::hide);

    // Single-shot, so each pause leads to exactly one file. The slot reads PlayPosition when the
    // timer fires, not when it starts.
    NextFileTimer.setSingleShot(true);
    connect(&NextFileTimer, &QTimer::timeout, this, [this] { PlayFile(PlayPosition); });

    AskFileNames = [this] {
        QFileDialog dialog(this, T(text::play_example::Caption), ExamplesFolder);
        dialog.setNameFilters(platform::FileDialogFilters(QStringLiteral("Example (*.shw)|*.shw")));
        dialog.setDefaultSuffix(QStringLiteral("shw"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        platform::FitFileDialogColumns(dialog);
        // A cancelled dialog gives an empty list, which btOpenClick treats as keeping the current
        // files.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };
    UpdateButtons();
}

void TPlayShowDlg::TranslateControls() {
    using namespace text::play_example;
    setWindowTitle(T(Caption));
    lbListOfExamples->setText(T(ListOfExamples));
    grbSpeed->setTitle(T(text::play_example::Speed));
    grbKeys->setTitle(T(Keys));
    lbKeys[0]->setText(T(KeyEscape));
    lbKeys[1]->setText(T(KeyPageUp));
    lbKeys[2]->setText(T(KeyPageDown));
    chbCyclic->setText(T(PlayCyclically));
    btOpen->setText(T(OpenExamples));
    btPlayOne->setText(T(PlayOne));
    btPlayAll->setText(T(PlayAll));
    btHelp->setText(T(text::common::Help));
    btClose->setText(T(Close));
}

void TPlayShowDlg::showEvent(QShowEvent* event) {
    // Blocked because the spin box clamps to 1..20. Without the blocker, a stored speed outside
    // that range would be overwritten by the clamped value just by showing the dialog; with it,
    // only a user edit changes the setting.
    const QSignalBlocker blocker(edtSpeed);
    edtSpeed->setValue(Speed);
    UpdateButtons();
    QDialog::showEvent(event);
    // Centres the dialog on the primary screen's free area on every show, after the base class has
    // handled the event.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TPlayShowDlg::UpdateButtons() {
    // The buttons depend only on whether a row is current.
    const bool selected = lstFileNames->currentRow() >= 0;
    btPlayOne->setEnabled(selected);
    btPlayAll->setEnabled(selected);
    // Enter plays the example chosen in the list, or asks for examples while
    // there are none to play.
    btPlayOne->setDefault(selected);
    btOpen->setDefault(!selected);
}

void TPlayShowDlg::btOpenClick() {
    const QStringList chosen = AskFileNames ? AskFileNames() : QStringList();
    // Cancelling keeps the files already listed.
    if (chosen.isEmpty())
        return;
    SetFiles(chosen);
}

void TPlayShowDlg::SetFiles(const QStringList& fileNames) {
    // The new choice replaces the old list rather than adding to it.
    FileNames.clear();
    lstFileNames->clear();
    for (const QString& fileName : fileNames) {
        // A file that is no example has shown its error and is left out.
        if (!Example.LoadHeaderFromFile(QFile::encodeName(fileName).toStdString())) {
            ReportUnopenedFile(Example, fileName);
            continue;
        }
        FileNames.append(fileName);
        // For example, a.shw with the title Tour is listed as "a.shw - Tour", and a.shw with no
        // title as "a.shw". FileNames and the list rows stay index for index.
        const QString title = DecodeExampleText(Example.Header.TitleText());
        const QString name = QFileInfo(fileName).fileName();
        lstFileNames->addItem(title.isEmpty() ? name : name + QStringLiteral(" - ") + title);
    }
    // Clears what the header loads left in the shared example.
    Example.ClearShow();
    if (lstFileNames->count() > 0) {
        lstFileNames->setCurrentRow(0);
        // Enter then plays the first example rather than asking for files again.
        lstFileNames->setFocus();
    }
    UpdateButtons();
}

void TPlayShowDlg::PlayFile(int index) {
    // Guards against -1 from an empty selection and against a PlayPosition past the last file.
    if (index < 0 || index >= FileNames.size())
        return;
    if (OnPlay) {
        const bool loaded = Example.LoadFromFile(QFile::encodeName(FileNames[index]).toStdString());
        if (!loaded)
            ReportUnopenedFile(Example, FileNames[index]);
        if (!loaded || !OnPlay()) {
            // Nothing plays, so no end of playback will come: a sequence
            // stops here, or the end of some other playback would carry it
            // on, and a dialog hidden since the previous file comes back
            // rather than leave the user with neither.
            PlayAllMode = false;
            show();
            return;
        }
    }
    // StartedHere marks this playback as this dialog's, so PlaybackEnded acts on its end.
    hide();
    StartedHere = true;
}

void TPlayShowDlg::PlaybackEnded(bool aborted) {
    // Ends of playbacks this dialog did not start are ignored. PlayAllMode keeps the dialog
    // listening across the pause between files.
    if (!StartedHere && !PlayAllMode)
        return;
    // The example played is dropped from the shared list once it ends.
    Example.ClearShow();
    if (!PlayAllMode || aborted) {
        show();
    } else {
        // With three files and cyclic play on, ending file 2 makes PlayPosition 3, which equals
        // the count and wraps to 0. With cyclic play off, 3 is past the end, so the dialog shows.
        ++PlayPosition;
        if (chbCyclic->isChecked() && PlayPosition == FileNames.size())
            PlayPosition = 0;
        // The pause before the next file keeps the windows painting.
        if (PlayPosition < FileNames.size())
            NextFileTimer.start(PauseBetweenFiles);
        else
            show();
    }
    // A visible dialog means the sequence is over. While the timer waits for the next file, the
    // dialog stays hidden and Play All mode stays on.
    if (isVisible())
        PlayAllMode = false;
    // Reset so that a later end that this dialog did not start is not taken as its own.
    StartedHere = false;
}
