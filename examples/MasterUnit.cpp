// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/MasterUnit.h"

#include "examples/MasterEditUnit.h"
#include "examples/ShowCom.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "platform/FileDialogFilter.h"
#include "platform/FileDialogView.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QToolButton>

#include <utility>

namespace {

const QString Caption = QStringLiteral("Example Master");

QString T(const TTextId& id) {
    return Language().GetText(id);
}

QString DecodeFileName(const std::string& fileName) {
    return QFile::decodeName(QByteArray::fromStdString(fileName));
}

std::string EncodeFileName(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

} // namespace

TMasterForm::TMasterForm(QWidget* parent, TShowList& example)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Example(example) {
    setObjectName(QStringLiteral("MasterForm"));
    setWindowTitle(Caption);

    auto* row = new QHBoxLayout(this);
    // The window ends where "Save as..." ends, and no button gives up any of
    // its text to a window too narrow for it.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->setSizeConstraint(QLayout::SetFixedSize);
    const auto newButton = [this, row](const QString& text) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::TabFocus);
        row->addWidget(button);
        return button;
    };
    btRecord = newButton(QStringLiteral("Record"));
    btRecord->setCheckable(true);
    btStop = newButton(QStringLiteral("Stop"));
    btContinue = newButton(QStringLiteral("Continue"));
    btPlay = newButton(QStringLiteral("Play"));
    btEdit = newButton(QStringLiteral("Edit..."));
    btOpen = newButton(QStringLiteral("Open..."));
    btSave = newButton(QStringLiteral("Save"));
    btSaveAs = newButton(QStringLiteral("Save as..."));

    connect(btRecord, &QToolButton::clicked, this, &TMasterForm::btRecordClick);
    connect(btStop, &QToolButton::clicked, this, &TMasterForm::StopClick);
    connect(btContinue, &QToolButton::clicked, this, &TMasterForm::btContinueClick);
    connect(btPlay, &QToolButton::clicked, this, &TMasterForm::btPlayClick);
    connect(btEdit, &QToolButton::clicked, this, &TMasterForm::btEditClick);
    connect(btOpen, &QToolButton::clicked, this, &TMasterForm::btOpenClick);
    connect(btSave, &QToolButton::clicked, this, [this] {
        (void)btSaveClick();
        Refresh();
    });
    connect(btSaveAs, &QToolButton::clicked, this, [this] {
        (void)btSaveAsClick();
        Refresh();
    });

    AskFileName = [this](bool save) {
        QFileDialog dialog(this, save ? QStringLiteral("Save Example") : QStringLiteral("Open Example"),
                           StartFolder ? StartFolder() : QString());
        dialog.setNameFilters(platform::FileDialogFilters(QStringLiteral("Example files (*.shw)|*.shw")));
        dialog.setDefaultSuffix(QStringLiteral("shw"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        platform::FitFileDialogColumns(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().front();
    };
    RunEditor = [this] {
        TMasterEditForm editor(this, Example);
        return editor.exec() == QDialog::Accepted;
    };

    Refresh();
}

bool TMasterForm::HasCommands() const {
    return Example.Count() > 0;
}

void TMasterForm::Refresh() {
    const bool recording = btRecord->isChecked();
    const bool commands = HasCommands();
    btStop->setEnabled(recording);
    btContinue->setEnabled(commands && !recording);
    btPlay->setEnabled(commands && !recording);
    btEdit->setEnabled(recording || commands);
    btOpen->setEnabled(!recording);
    btSave->setEnabled(commands && !recording && Modified);
    btSaveAs->setEnabled(commands && !recording);

    if (!commands) {
        setWindowTitle(Caption);
        return;
    }
    const QString name = Example.FileName.empty() ? QStringLiteral("Untitled")
                                                  : QFileInfo(DecodeFileName(Example.FileName)).fileName();
    setWindowTitle(QStringLiteral("%1: %2").arg(Caption, name));
}

void TMasterForm::btRecordClick() {
    // A click on the button while it is down starts a new recording too, so
    // it stays down either way.
    btRecord->setChecked(true);
    Example.FileName.clear();
    Modified = HasCommands();
    RecorderActive = true;
    // Last: when recording cannot start, the main window presses "Stop"
    // from inside this call.
    if (OnStartRecording)
        OnStartRecording(false);
    Refresh();
}

void TMasterForm::StopClick() {
    if (OnStopRecording)
        OnStopRecording();
    RecorderActive = false;
    btRecord->setChecked(false);
    Modified = HasCommands();
    Refresh();
}

void TMasterForm::btContinueClick() {
    btRecord->setChecked(true);
    Modified = HasCommands();
    RecorderActive = true;
    if (OnStartRecording)
        OnStartRecording(true);
    Refresh();
}

void TMasterForm::btPlayClick() {
    PlayFromRecorder = true;
    hide();
    if (!OnStartPlayback || !OnStartPlayback(this)) {
        // Nothing plays, so no end of playback will bring the window back.
        PlayFromRecorder = false;
        show();
    }
    Refresh();
}

void TMasterForm::btEditClick() {
    const bool wasActive = RecorderActive;
    if (wasActive && OnPauseRecording)
        OnPauseRecording(true);
    const bool accepted = RunEditor && RunEditor();
    if (wasActive && OnPauseRecording)
        OnPauseRecording(false);
    Modified = (accepted || Modified) && HasCommands();
    Refresh();
}

void TMasterForm::btOpenClick() {
    // A recording the user wanted kept but that could not be written is not
    // replaced by another file.
    if (Modified && AskYesNo(T(text::common::AskSaveExample)) && !btSaveClick()) {
        Refresh();
        return;
    }
    const QString fileName = AskFileName ? AskFileName(false) : QString();
    if (fileName.isEmpty()) {
        Refresh();
        return;
    }
    // Read aside, so that a file that turns out not to be an example leaves
    // the example as it was, unsaved changes and all.
    TShowList loaded;
    if (loaded.LoadFromFile(EncodeFileName(fileName))) {
        Example.AssignShow(loaded);
        Example.FileName = loaded.FileName;
        Modified = false;
    } else if (loaded.LastLoadResult() == TShowLoadResult::OpenFailed) {
        // The only failure the example does not report itself.
        ShowErrorBox(FormatText(T(text::common::ErrorLoadExample), QDir::toNativeSeparators(fileName)));
    }
    Refresh();
}

bool TMasterForm::btSaveClick() {
    if (Example.FileName.empty())
        return btSaveAsClick();
    return SaveTo(DecodeFileName(Example.FileName));
}

bool TMasterForm::btSaveAsClick() {
    const QString fileName = AskFileName ? AskFileName(true) : QString();
    return !fileName.isEmpty() && SaveTo(fileName);
}

bool TMasterForm::SaveTo(const QString& fileName) {
    // A failed save has shown its message; the changes are still unsaved.
    if (!Example.SaveToFile(EncodeFileName(fileName)))
        return false;
    Modified = false;
    return true;
}

void TMasterForm::PlaybackEnded(bool aborted, int lastCommand) {
    if (!std::exchange(PlayFromRecorder, false)) {
        Refresh();
        return;
    }
    if (aborted && lastCommand >= 0 &&
        AskYesNo(QStringLiteral("Remove all commands after this point and continue recording?"))) {
        Example.TrimTo(lastCommand);
        show();
        btContinueClick();
        return;
    }
    show();
    Refresh();
}

void TMasterForm::ShowBeside(int mainWindowLeft, int mainClientWidth, int bottomPanelTop) {
    if (isVisible())
        return;
    // The buttons decide the size, and until the window is first shown its
    // layout has not been asked.
    ensurePolished();
    layout()->activate();
    const auto place = [&] {
        const QSize size = frameGeometry().size();
        move(mainWindowLeft + mainClientWidth - size.width() + 2, bottomPanelTop - 2 - size.height());
    };
    place();
    const QSize before = frameGeometry().size();
    show();
    // The outer size counts, and a window that has never been shown gets its
    // frame only now.
    if (frameGeometry().size() != before)
        place();
}

void TMasterForm::closeEvent(QCloseEvent* event) {
    const bool wasRecording = btRecord->isChecked();
    if (OnStopRecording)
        OnStopRecording();
    RecorderActive = false;
    btRecord->setChecked(false);
    if (wasRecording)
        Modified = HasCommands();
    // Yes and a save that did not happen (it failed, or the user cancelled
    // the save dialog) keep the window and the recording rather than lose it.
    if (Modified && AskYesNo(T(text::common::AskSaveExample)) && !btSaveClick()) {
        event->ignore();
        Refresh();
        return;
    }
    Example.ClearShow();
    Example.FileName.clear();
    Modified = false;
    QWidget::closeEvent(event);
}

void TMasterForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window system shows the window again when the main window comes
    // back from being minimised; a recording must go on through that.
    if (event->spontaneous())
        return;
    btRecord->setChecked(false);
    Refresh();
}

void TMasterForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        RecorderActive = false;
}
