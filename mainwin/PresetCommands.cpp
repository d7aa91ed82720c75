// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving presets from the File menu: the working parameters,
// the colour collection and the correction "Correct image" last made, in one
// file that the command line's batch correction reads too.

#include "mainwin/MDIParent.h"

#include "imagewin/PalettePanel.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "mainwin/PresetFile.h"
#include "platform/FileDialogFilter.h"
#include "platform/FileDialogView.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

QString T(const TTextId& id) {
    return Language().GetText(id);
}

// Why a preset could not be loaded.
const TTextId& PresetErrorText(TPresetResult result) {
    switch (result) {
    case TPresetResult::NotPreset:
        return text::common::ErrorNotPreset;
    case TPresetResult::NewerVersion:
        return text::common::ErrorPresetVersion;
    default:
        return text::common::ErrorPresetRead;
    }
}

} // namespace

void TfrmMDIParent::CreatePresetCommands() {
    connect(mnLoadPreset, &QAction::triggered, this, &TfrmMDIParent::mnLoadPresetClick);
    connect(mnSavePresetAs, &QAction::triggered, this, &TfrmMDIParent::mnSavePresetAsClick);
    AskPresetFileName = [this](bool save) {
        QFileDialog dialog(this, T(save ? text::main_dialogs::SavePresetTitle : text::main_dialogs::LoadPresetTitle),
                           PresetDirectory.isEmpty() ? PaletteDirectory : PresetDirectory);
        dialog.setNameFilters(platform::FileDialogFilters(T(text::main_dialogs::PresetFilter)));
        dialog.setDefaultSuffix(QStringLiteral("hbp"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        platform::FitFileDialogColumns(dialog);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                         : QString();
    };
}

bool TfrmMDIParent::OpenPresetFile(const QString& fileName) {
    TPresetResult result = TPresetResult::Done;
    const std::unique_ptr<TPreset> preset =
        LoadPresetFile(QFile::encodeName(fileName).toStdString(), DefaultConfigSettings(CurrentPlacement()), result);
    if (!preset) {
        ShowErrorBox(T(PresetErrorText(result)));
        return false;
    }
    // How to correct comes from the preset; where the windows stand and how
    // the program asks and saves stay the user's own.
    TakeCorrectionFields(preset->Settings, ConfigSettings);
    ApplyConfigToControls();

    // The preset's collection belongs to no collection file: it is not saved
    // over the one that was open.
    TMemoryStream stream;
    TPaletteList& colors = cmpPalette->Colors();
    if (!preset->Collection.SaveToStream(stream) || !stream.Seek(0) || !colors.LoadFromStream(stream))
        colors.Clear();
    PaletteFileName.clear();
    cmpPalette->setToolTip(QFileInfo(fileName).fileName());
    cmpPalette->Reset();
    cmpPalette->SetModified(false);
    cmpPaletteColorChanged();

    // Repeat applies the preset's correction as if "Correct image" had just made it.
    if (preset->Correction)
        RepeatSlots[OperationCorrectImage] = std::move(preset->Correction);
    UpdateCommands();
    return true;
}

bool TfrmMDIParent::WritePresetFile(const QString& fileName) {
    const TPresetResult result = SavePresetFile(QFile::encodeName(fileName).toStdString(), ConfigSettings,
                                                cmpPalette->Colors(), RepeatSlots[OperationCorrectImage].get());
    if (result != TPresetResult::Done) {
        ShowErrorBox(T(text::common::ErrorPresetWrite));
        return false;
    }
    return true;
}

void TfrmMDIParent::mnLoadPresetClick() {
    // The collection's changes are offered for saving first, as opening
    // another collection does.
    if (cmpPalette->Modified() && AskYesNo(T(text::common::AskSaveCollection)) && !mnSavePaletteAsClick())
        return;
    const QString fileName = AskPresetFileName(false);
    if (fileName.isEmpty())
        return;
    PresetDirectory = QFileInfo(fileName).absolutePath();
    (void)OpenPresetFile(fileName);
}

void TfrmMDIParent::mnSavePresetAsClick() {
    const QString fileName = AskPresetFileName(true);
    if (fileName.isEmpty())
        return;
    PresetDirectory = QFileInfo(fileName).absolutePath();
    (void)WritePresetFile(fileName);
}
