// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's part in making examples: the recorder's window and its
// notifications, the commands the recorder hears of, and the translation
// window.

#include "mainwin/MDIParent.h"

#include "examples/MasterUnit.h"
#include "examples/TranslateExampleUnit.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>

namespace {

QString T(const TTextId& id) {
    return Language().GetText(id);
}

bool IsWritableFolder(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

} // namespace

QString TfrmMDIParent::WritableImagesFolder() {
    const QString folder = ImagesFolder();
    if (IsWritableFolder(folder))
        return folder;
    const QString own = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                            .filePath(QStringLiteral("Images"));
    QDir().mkpath(own); // a failure shows when a save into it fails
    return own;
}

void TfrmMDIParent::TrackMenuCommand(QAction* action) {
    connect(action, &QAction::triggered, this, [this, action] {
        // Opening the recorder's own window is no part of an example.
        if (Recorder && action != mnShowMaker)
            Recorder->MenuCommand();
    });
}

void TfrmMDIParent::ForwardCommand(QAction* button, QAction* command) {
    connect(button, &QAction::triggered, this, [this, command] {
        Recorder->RunNested([command] { command->trigger(); });
    });
}

void TfrmMDIParent::RunPopupCommand(QAction* command) {
    Recorder->RunPopupCommand([command] { command->trigger(); });
}

void TfrmMDIParent::CreateRecordingCommands() {
    Recorder = new TExampleRecorder(*this, *Playback, Example, this);
    Recorder->BottomPanel = BottomPanel;
    Recorder->OperationList = cmbImageOperation;

    const std::function<void(QMenu*)> watch = [&](QMenu* menu) {
        connect(menu, &QMenu::hovered, this, [this] { Recorder->MenuHighlighted(); });
        for (const QAction* item : menu->actions())
            if (item->menu())
                watch(item->menu());
    };
    for (const QAction* item : menuBar()->actions())
        if (item->menu())
            watch(item->menu());
    // Passing over the menu bar highlights its items without any menu open;
    // only a change of the open menu is part of choosing a command.
    connect(menuBar(), &QMenuBar::hovered, this, [this] {
        if (qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            Recorder->MenuHighlighted();
    });

    connect(mnShowMaker, &QAction::triggered, this, &TfrmMDIParent::mnShowMakerClick);
    connect(mnTranslateExample, &QAction::triggered, this, &TfrmMDIParent::mnTranslateExampleClick);
}

void TfrmMDIParent::mnShowMakerClick() {
    if (!MasterForm) {
        MasterForm = new TMasterForm(this, Example);
        MasterForm->OnStartRecording = [this](bool continuing) { StartRecording(continuing); };
        MasterForm->OnPauseRecording = [this](bool pause) { PauseRecording(pause); };
        MasterForm->OnStopRecording = [this] { StopRecording(); };
        MasterForm->OnStartPlayback = [this](QWidget*) { return Playback->StartPlayback(false); };
        // The current image folder, unless examples cannot be saved there.
        MasterForm->StartFolder = [this] {
            return IsWritableFolder(ImageDirectory) ? ImageDirectory : WritableImagesFolder();
        };
        Recorder->RecorderWindow = MasterForm;
    }
    MasterForm->ShowBeside(frameGeometry().left(), width(), BottomPanel->mapToGlobal(QPoint(0, 0)).y());
}

void TfrmMDIParent::mnTranslateExampleClick() {
    TTranslateExampleForm form(this, ImagesFolder(), WritableImagesFolder());
    form.exec();
}

void TfrmMDIParent::StartRecording(bool continuing) {
    if (!continuing) {
        // A new example starts from an empty frame.
        mnCloseAllClick();
        if (!ImageWindows().isEmpty()) {
            MasterForm->StopClick();
            ShowWarningBox(T(text::common::WarnCloseImagesToRecord));
            return;
        }
        Recorder->StartNew(ExampleStateBlock());
    }
    Recorder->Recording = true;
    Recorder->Paused = false;
    UpdateCommands();
}

void TfrmMDIParent::PauseRecording(bool pause) {
    Recorder->Recording = !pause;
    Recorder->Paused = pause;
    UpdateCommands();
}

void TfrmMDIParent::StopRecording() {
    if (!Recorder)
        return;
    Recorder->Recording = false;
    Recorder->Paused = false;
    UpdateCommands();
}
