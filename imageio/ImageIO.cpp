// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ImageIO.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

// The record as both directions fill it: everything zero but the size, the
// callback, the flags, the name and the window.
struct TRecordFields {
    TImageIORecord Record;
    QByteArray FileName;

    TRecordFields(const QString& fileName, uint32_t flags, const TProgressCallback& progress)
        : FileName(QFile::encodeName(QFileInfo(fileName).absoluteFilePath())) {
        Record.Progress = ImageIOProgress;
        Record.ProgressData = reinterpret_cast<intptr_t>(&progress);
        Record.Flags = flags;
        Record.FileName = FileName.constData();
        // The library shows nothing of its own; the window is passed for form,
        // and only by the thread that owns the windows (previews are read on
        // worker threads).
        const QCoreApplication* application = QCoreApplication::instance();
        if (application && QThread::currentThread() == application->thread())
            Record.WindowHandle = reinterpret_cast<uintptr_t>(QApplication::activeWindow());
    }
};

int32_t ProgramResult(int32_t libraryResult) {
    return libraryResult == ImageIOAbandoned ? ImageIOCancelled : libraryResult;
}

} // namespace

TImageFileFormat FileFormatOf(const QString& fileName) {
    // Only the extension counts, and the five are plain ASCII.
    return ImageFileFormatOf(QFileInfo(fileName).fileName().toLower().toStdString());
}

uint32_t ExportFormatFlags(const QString& fileName, const TExportOptions& options) {
    uint32_t flags = ExportFlags;
    switch (FileFormatOf(fileName)) {
    case TImageFileFormat::Jpeg:
        flags |= uint32_t(std::clamp(options.JPEGQuality, 1, 9)) << JPEGQualityShift;
        break;
    case TImageFileFormat::Tiff:
        if (options.TIFFCompression == 0)
            flags |= FlagTIFFUncompressed;
        else if (options.TIFFCompression == 1)
            flags |= FlagTIFFPackbits;
        break;
    case TImageFileFormat::Png:
        if (options.PNGInterlaced)
            flags |= FlagPNGInterlaced;
        break;
    case TImageFileFormat::Bmp:
    case TImageFileFormat::Pcx:
    case TImageFileFormat::None:
        break;
    }
    return flags;
}

int32_t ImportFile(TDIBImage& image, const QString& fileName, const TProgressCallback& progress) {
    TRecordFields fields(fileName, ImportFlags, progress);
    const int32_t result = ipImportInd(&fields.Record);
    if (result != ImageIOOk)
        return ProgramResult(result);
    platform::UniqueMemoryBlock block(fields.Record.Dib);
    if (!image.AttachGlobal(block.get()))
        return ImageIOLibraryError;
    (void)block.release();
    return ImageIOOk;
}

int32_t ImportStoredFile(platform::UniqueMemoryBlock& block, TStoredForm& stored, const QString& fileName,
                         const TProgressCallback& progress) {
    TRecordFields fields(fileName, ImportFlags | FlagImportWideSamples, progress);
    const int32_t result = ipImportInd(&fields.Record);
    if (result != ImageIOOk)
        return ProgramResult(result);
    block.reset(fields.Record.Dib);
    stored = fields.Record.Stored;
    return ImageIOOk;
}

namespace {

// The export record for the image: its packed block, or else its header
// and rows.
void LendPixels(const TDIBImage& image, const TExportOptions& options, TImageIORecord& record) {
    // The library refuses a quality above 100; a damaged setting falls back
    // to the level instead of failing the save.
    if (options.JPEGQualityPercent >= 1 && options.JPEGQualityPercent <= 100)
        record.JPEGQualityPercent = uint8_t(options.JPEGQualityPercent);
    record.Dib = image.MemoryHandle;
    if (!image.MemoryHandle) {
        record.Info = image.Info;
        record.Bits = image.Bits;
    }
}

} // namespace

int32_t ExportFile(const TDIBImage& image, const QString& fileName, const TProgressCallback& progress,
                   const TExportOptions& options) {
    TRecordFields fields(fileName, ExportFormatFlags(fileName, options), progress);
    LendPixels(image, options, fields.Record);
    return ProgramResult(ipExportInd(&fields.Record));
}

int32_t ExportToBytes(const TDIBImage& image, const QString& fileName, const TProgressCallback& progress,
                      const TExportOptions& options, std::vector<uint8_t>& bytes) {
    TRecordFields fields(fileName, ExportFormatFlags(fileName, options), progress);
    LendPixels(image, options, fields.Record);
    return ProgramResult(ipExportToMemory(&fields.Record, bytes));
}

QString IOErrorText(int32_t code) {
    for (const TCodeText& entry : text::input_output::LibraryErrorTexts)
        if (entry.Code == code)
            return Language().GetText(entry.Text);
    return {};
}

int32_t ImageIOProgress(int32_t percent, intptr_t data) {
    const auto* progress = reinterpret_cast<const TProgressCallback*>(data);
    if (!progress)
        return 0;
    return ContinueAfter(*progress, float(percent) * 0.01f) ? 0 : -1;
}
