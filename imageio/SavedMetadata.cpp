// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/SavedMetadata.h"

#include "engine/Orientation.h"
#include "imageio/ImageIO.h"
#include "platform/SiblingTemporaryFile.h"
#include "platform/WholeFileWriter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

std::shared_ptr<const platform::TImageMetadata> ReadMetadata(const QString& fileName) {
    // encodeName turns the name into the file system's local 8-bit form before it reaches the
    // platform reader.
    return platform::TImageMetadata::FromFile(QFile::encodeName(fileName).toStdString());
}

void TurnUprightAsStored(std::unique_ptr<TDIBImage>& image, const platform::TImageMetadata* metadata) {
    if (!image || !metadata || !NeedsTurning(metadata->Orientation()))
        return;
    std::unique_ptr<TDIBImage> upright;
    // The image is replaced only when turning succeeds. On failure, upright is dropped and the
    // original stays.
    if (TurnUpright(*image, metadata->Orientation(), upright))
        image = std::move(upright);
}

namespace {

// The file written whole beside the old one and renamed over it.
int32_t WriteWholeFile(const QString& fileName, const std::vector<uint8_t>& bytes, bool syncNewFile) {
    const std::string target = QFile::encodeName(QFileInfo(fileName).absoluteFilePath()).toStdString();
    // Whether a file is being replaced decides below whether the data must be synced.
    const bool replaces = ::access(target.c_str(), F_OK) == 0;
    platform::TSiblingTemporaryFile replacement;
    if (!replacement.CreateReplacement(target))
        return ImageIOCannotCreate;
    const int descriptor = replacement.DuplicateDescriptor();
    if (descriptor < 0)
        return ImageIOCannotCreate;
    // Short-circuiting skips fsync after a failed write. A replacement, or a new file with
    // syncNewFile true, is synced. A new file with syncNewFile false is not.
    const bool complete = platform::WriteWholeContent(descriptor, bytes.data(), bytes.size()) &&
                          (!(replaces || syncNewFile) || ::fsync(descriptor) == 0);
    // The descriptor is closed even after a failed write, and a failing close also counts as a
    // write error.
    const bool closed = ::close(descriptor) == 0;
    // ReplaceTarget runs only when the write, the sync and the close all succeeded.
    if (!complete || !closed || !replacement.ReplaceTarget())
        return ImageIOWriteError;
    return ImageIOOk;
}

} // namespace

int32_t ExportWithMetadata(const TDIBImage& image, const QString& fileName, const TProgressCallback& progress,
                           const TExportOptions& options, const platform::TImageMetadata* metadata,
                           bool syncNewFile, bool& metadataLost) {
    // Cleared first, so every early return reports no loss.
    metadataLost = false;
    const TImageFileFormat format = FileFormatOf(fileName);
    const bool holdsMetadata =
        format == TImageFileFormat::Jpeg || format == TImageFileFormat::Png || format == TImageFileFormat::Tiff;
    const bool embeds = metadata && holdsMetadata;
    // With nothing to embed and a sync wanted, the plain export is enough. A new file without sync
    // still goes through the bytes, so that no fsync is done.
    if (!embeds && syncNewFile)
        return ExportFile(image, fileName, progress, options);
    std::vector<uint8_t> bytes;
    if (const int32_t result = ExportToBytes(image, fileName, progress, options, bytes); result != ImageIOOk)
        return result;
    // EmbedInto leaves the bytes as they were when it fails.
    if (embeds)
        metadataLost = !metadata->EmbedInto(bytes, image.Width(), image.Height());
    // Reached also when no metadata is embedded, for example a PNG saved with syncNewFile false.
    return WriteWholeFile(fileName, bytes, syncNewFile);
}
