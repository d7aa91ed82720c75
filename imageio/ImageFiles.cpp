// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ImageFiles.h"
#include "imageio/ImagePreview.h"
#include "imageio/SavedMetadata.h"
#include "imageio/StoredPicture.h"

#include "imageio/JPEGOptionsUnit.h"
#include "imageio/PNGOptionsUnit.h"
#include "imageio/TIFFOptionsUnit.h"
#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "platform/FileDialogView.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <QFileInfo>

namespace {

QString T(const TTextId& id) {
    return Language().GetText(id);
}

// The filter used when the language file has none.
constexpr char DefaultImageFilter[] =
    "All formats (*.bmp;*.jpg;*.tif;*.png;*.pcx)|*.bmp;*.jpg;*.tif;*.png;*.pcx|Bitmaps (*.bmp)|*.bmp|"
    "JPEG (*.jpg)|*.jpg|TIFF (*.tif)|*.tif|PNG (*.png)|*.png|PCX (*.pcx)|*.pcx";

// The conversion question when the language file has none: the question,
// then after '|' what the picture has, by TConvertReason from Gray on.
constexpr char DefaultConvertQuestion[] =
    "The image %s has %s. Convert it to 24-bit color for editing?|only shades of gray|only black and white|"
    "a color palette|16 bits per channel|an alpha channel (transparency)";

QString ConvertQuestion(const QString& fileName, TConvertReason reason) {
    constexpr qsizetype parts = qsizetype(TConvertReason::Alpha) + 1;
    QStringList entry = T(text::common::AskConvertTo24Bit).split(QLatin1Char('|'));
    if (entry.size() != parts)
        entry = QString::fromLatin1(DefaultConvertQuestion).split(QLatin1Char('|'));
    return FormatText(entry[0], QFileInfo(fileName).fileName(), entry[qsizetype(reason)]);
}

// Shows a cursor for as long as it lives; the one before comes back after.
class TOverrideCursor {
public:
    explicit TOverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~TOverrideCursor() { Restore(); }
    TOverrideCursor(const TOverrideCursor&) = delete;
    TOverrideCursor& operator=(const TOverrideCursor&) = delete;

    void Change(Qt::CursorShape shape) {
        if (Active)
            QApplication::changeOverrideCursor(shape);
    }
    // Before a message box: the user answers it with the ordinary pointer.
    void Restore() {
        if (Active)
            QApplication::restoreOverrideCursor();
        Active = false;
    }
    // After the box, for the work that follows the answer.
    void Resume(Qt::CursorShape shape) {
        if (Active)
            QApplication::changeOverrideCursor(shape);
        else
            QApplication::setOverrideCursor(shape);
        Active = true;
    }

private:
    bool Active = true;
};

// The host's progress window for as long as it lives.
class TProgressScope {
public:
    TProgressScope(TImageFileHost& host, const QString& caption) : Host(host) {
        Host.ShowProgress(caption, true);
    }
    ~TProgressScope() { Host.HideProgress(); }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

private:
    TImageFileHost& Host;
};

// A wildcard that matches the extension in any letter case: "*.jpg" becomes
// "*.[jJ][pP][gG]". The file dialog matches names case-sensitively on file
// systems that are, and a photo.JPG must still be offered.
QString AnyCasePattern(const QString& pattern) {
    QString result;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            result += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            result += c;
    }
    return result;
}

void SelectRememberedFilter(QFileDialog& dialog, const QStringList& filters, int32_t index) {
    if (index >= 1 && index <= filters.size())
        dialog.selectNameFilter(filters[index - 1]);
}

// The dialog reports the filter as it shows it, without the patterns.
int32_t ChosenFilterIndex(const QFileDialog& dialog, const QStringList& filters) {
    const QString chosen = dialog.selectedNameFilter();
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters[i] == chosen || filters[i].startsWith(chosen + QLatin1String(" (")))
            return int32_t(i + 1);
    return 0;
}

void PrepareDialog(QFileDialog& dialog, const QString& directory, const QStringList& filters) {
    // Qt's own dialog on every platform, so that it looks the same
    // everywhere and tests can drive it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    AttachImagePreview(dialog);
    platform::FitFileDialogColumns(dialog);
    // The preview takes a column of its own; the file list keeps room for
    // its name, size, type and date columns beside it.
    QSize size(1000, 560);
    if (const QScreen* screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size);
    // The language file's descriptions already name the extensions.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    if (!directory.isEmpty())
        dialog.setDirectory(directory);
}

} // namespace

TExportOptions StoredExportOptions(const TLocalSettings& settings) {
    TExportOptions options;
    options.PNGInterlaced = settings.PNGInterlaced != 0;
    options.TIFFCompression = settings.TIFFCompression;
    options.JPEGQuality = settings.JPEGQuality;
    return options;
}

bool ConfirmSaveOptions(QWidget* parent, TImageFileFormat format, TLocalSettings& settings) {
    switch (format) {
    case TImageFileFormat::Jpeg:
        if (settings.ShowJPEGOptions)
            return TJPEGOptions(parent, settings).exec() == QDialog::Accepted;
        return true;
    case TImageFileFormat::Tiff:
        if (settings.ShowTIFFOptions)
            return TTIFFOptions(parent, settings).exec() == QDialog::Accepted;
        return true;
    case TImageFileFormat::Png:
        if (settings.ShowPNGOptions)
            return TPNGOptions(parent, settings).exec() == QDialog::Accepted;
        return true;
    case TImageFileFormat::Bmp:
    case TImageFileFormat::Pcx:
        return true;
    case TImageFileFormat::None:
        break;
    }
    return false;
}

bool OpenImageFile(TImageFileHost& host, const QString& fileName) {
    if (!QFileInfo(fileName).isFile()) {
        ShowErrorBox(FormatText(T(text::common::ErrorFileNotFound), fileName));
        return false;
    }
    if (FileFormatOf(fileName) == TImageFileFormat::None) {
        ShowErrorBox(T(text::input_output::UnsupportedType));
        return false;
    }
    TOverrideCursor cursor(Qt::BusyCursor);
    TStoredPicture picture;
    int32_t result;
    {
        const TProgressScope progress(
            host, FormatText(T(text::common::ProgressOpening), QFileInfo(fileName).fileName()));
        result = picture.Import(fileName, [&host](float fraction) { return host.ProgressStep(fraction); });
    }
    if (result != ImageIOOk) {
        cursor.Restore();
        // A cancelled open needs no message.
        if (result > 0)
            ShowErrorBox(IOErrorText(result));
        return false;
    }
    const TConvertReason reason = picture.Reason();
    if (reason != TConvertReason::None) {
        cursor.Restore();
        if (!AskYesNo(ConvertQuestion(fileName, reason))) {
            ShowErrorBox(T(text::common::ErrorNot24Bit));
            return false;
        }
        cursor.Resume(Qt::BusyCursor);
    }
    auto image = std::make_unique<TDIBImage>();
    result = picture.MakeImage(*image);
    if (result != ImageIOOk) {
        cursor.Restore();
        ShowErrorBox(IOErrorText(result));
        return false;
    }
    // A camera's picture is shown as the camera meant it, and its metadata
    // goes with it to the file it is saved to.
    std::shared_ptr<const platform::TImageMetadata> metadata = ReadMetadata(fileName);
    TurnUprightAsStored(image, metadata.get());
    cursor.Change(Qt::WaitCursor);
    image->ComputeBlackWhitePoints();
    TfrmMDIChild* window = host.CreateImageWindow(std::move(image), fileName);
    if (!window)
        return false;
    window->Metadata = std::move(metadata);
    // A converted picture is not what the file holds, so closing it asks
    // whether to save; one that opened as it is counts as saved.
    if (reason == TConvertReason::None)
        window->MarkSaved();
    else
        window->Changed();
    return true;
}

bool SaveImageFile(TImageFileHost& host, TfrmMDIChild& window, const QString& fileName) {
    const TImageFileFormat format = FileFormatOf(fileName);
    if (format == TImageFileFormat::None) {
        ShowErrorBox(T(text::input_output::UnsupportedType));
        return false;
    }
    TLocalSettings& settings = host.ImageFileSettings();
    if (!ConfirmSaveOptions(host.DialogParent(), format, settings))
        return false;
    TOverrideCursor cursor(Qt::BusyCursor);
    const TExportOptions options = StoredExportOptions(settings);
    int32_t result;
    {
        const TProgressScope progress(
            host, FormatText(T(text::common::ProgressSaving), QFileInfo(fileName).fileName()));
        // Without its metadata the picture is still saved; formats that
        // cannot hold it simply go without.
        bool metadataLost = false;
        result = ExportWithMetadata(
            window.Image(), fileName, [&host](float fraction) { return host.ProgressStep(fraction); }, options,
            window.Metadata.get(), true, metadataLost);
    }
    cursor.Restore();
    if (result > 0)
        ShowErrorBox(IOErrorText(result));
    if (result != ImageIOOk)
        return false;
    host.SetImageDirectory(QFileInfo(fileName).absolutePath());
    window.SetFileName(fileName);
    window.MarkSaved();
    return true;
}

QStringList ImageNameFilters() {
    QString source = T(text::main_dialogs::ImageFilter);
    QStringList parts = source.split(QLatin1Char('|'));
    if (source.isEmpty() || parts.size() % 2 != 0)
        parts = QString::fromLatin1(DefaultImageFilter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << AnyCasePattern(pattern.trimmed());
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

QString ExecuteOpenImageDialog(QWidget* parent, const QString& directory, TLocalSettings& settings) {
    const QStringList filters = ImageNameFilters();
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenImageDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    PrepareDialog(dialog, directory, filters);
    SelectRememberedFilter(dialog, filters, settings.OpenFilterIndex);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    settings.OpenFilterIndex = ChosenFilterIndex(dialog, filters);
    return dialog.selectedFiles().constFirst();
}

QString ExecuteSaveImageDialog(QWidget* parent, const QString& directory, const QString& fileName,
                               TLocalSettings& settings) {
    const QStringList filters = ImageNameFilters();
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveImageDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    PrepareDialog(dialog, directory, filters);
    SelectRememberedFilter(dialog, filters, settings.SaveFilterIndex);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    settings.SaveFilterIndex = ChosenFilterIndex(dialog, filters);
    return dialog.selectedFiles().constFirst();
}
