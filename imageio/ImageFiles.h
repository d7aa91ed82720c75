// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opening an image file into a new image window and saving an image window
// to a file, with their progress, messages, save options and file dialogs.
// What these need from the main window comes through TImageFileHost, so that
// they can run (and be tested) without it.

#include "engine/DIBImageUnit.h"
#include "imageio/ImageIO.h"
#include "mainwin/Settings.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
class TfrmMDIChild;

class TImageFileHost {
public:
    virtual ~TImageFileHost() = default;

    // The stored settings: the save options, whether each options dialog is
    // shown and the file dialogs' remembered filters live there.
    virtual TLocalSettings& ImageFileSettings() = 0;
    // A successful save makes the file's folder the current image folder.
    virtual void SetImageDirectory(const QString& directory) = 0;
    // The progress window; the host is disabled from Show to Hide.
    virtual void ShowProgress(const QString& caption, bool cancelAllowed) = 0;
    [[nodiscard]] virtual bool ProgressStep(float fraction) = 0;
    virtual void HideProgress() = 0;
    // A new image window for a picture just read; null when none was made.
    virtual TfrmMDIChild* CreateImageWindow(std::unique_ptr<TDIBImage> image, const QString& name) = 0;
    // The owner of the options dialogs.
    virtual QWidget* DialogParent() = 0;
};

// Reads the file into a new image window named after it. A 24-bit colour
// picture opens as it is and counts as saved. Any other kind (gray, paletted,
// 1-bit, 16 bits per channel, with opacity) is converted to 24-bit colour if
// the user agrees, and its window counts as changed; if not, the refusal of
// other depths is shown. Every failure is reported to the user. True when a
// window was made.
bool OpenImageFile(TImageFileHost& host, const QString& fileName);

// Writes the window's picture, first showing the format's options dialog
// when its setting says so (cancelling it abandons the save silently).
// Failures are reported and leave the window's name and state alone; on
// success the window takes the new name and counts as saved. True when the
// file was written.
bool SaveImageFile(TImageFileHost& host, TfrmMDIChild& window, const QString& fileName);

// The save options as stored.
TExportOptions StoredExportOptions(const TLocalSettings& settings);

// Shows the format's options dialog when its "show" setting is on; true
// when the save is to go on (the dialog was left with OK, or not shown).
bool ConfirmSaveOptions(QWidget* parent, TImageFileFormat format, TLocalSettings& settings);

// The file dialogs' filters from the language file's image filter, in Qt's
// form: each shows the language file's own description and matches the
// extensions in any letter case.
QStringList ImageNameFilters();

// The image open and save dialogs. They start in directory, open on the
// filter last used (remembered separately for open and save in settings) and
// return the chosen file's full path, or an empty text when cancelled. The
// save dialog adds ".bmp" to a name without extension and asks before
// replacing a file.
QString ExecuteOpenImageDialog(QWidget* parent, const QString& directory, TLocalSettings& settings);
QString ExecuteSaveImageDialog(QWidget* parent, const QString& directory, const QString& fileName,
                               TLocalSettings& settings);
