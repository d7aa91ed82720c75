// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/SavedMetadata.h"

#include "engine/Orientation.h"
#include "imageio/ImageIO.h"
#include "platform/SiblingTemporaryFile.h"

#include <QFile>

#include <unistd.h>

std::shared_ptr<const platform::TImageMetadata> ReadMetadata(const QString& fileName) {
    return platform::TImageMetadata::FromFile(QFile::encodeName(fileName).toStdString());
}

void TurnUprightAsStored(std::unique_ptr<TDIBImage>& image, const platform::TImageMetadata* metadata) {
    if (!image || !metadata || !NeedsTurning(metadata->Orientation()))
        return;
    std::unique_ptr<TDIBImage> upright;
    if (TurnUpright(*image, metadata->Orientation(), upright))
        image = std::move(upright);
}

bool WriteMetadataInto(const QString& fileName, const platform::TImageMetadata& metadata, int width, int height) {
    const TImageFileFormat format = FileFormatOf(fileName);
    if (format != TImageFileFormat::Jpeg && format != TImageFileFormat::Png && format != TImageFileFormat::Tiff)
        return false;
    QFile saved(fileName);
    if (!saved.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = saved.readAll();
    saved.close();
    std::vector<uint8_t> bytes(content.begin(), content.end());
    if (!metadata.EmbedInto(bytes, width, height))
        return false;
    // The saved file stays whole until the one with its metadata replaces it.
    platform::TSiblingTemporaryFile replacement;
    if (!replacement.CreateReplacement(QFile::encodeName(fileName).toStdString()))
        return false;
    const int descriptor = replacement.DuplicateDescriptor();
    if (descriptor < 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (step <= 0)
            break;
        written += std::size_t(step);
    }
    const bool complete = written == bytes.size() && ::fsync(descriptor) == 0;
    ::close(descriptor);
    return complete && replacement.ReplaceTarget();
}
