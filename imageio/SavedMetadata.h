// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The photograph's metadata from open to save: read with the picture, and
// written into the file the picture is saved to.

#include "engine/DIBImageUnit.h"
#include "imageio/ImageIO.h"
#include "platform/ImageMetadata.h"

#include <QString>

#include <memory>

// The metadata of the file; null when it has none.
std::shared_ptr<const platform::TImageMetadata> ReadMetadata(const QString& fileName);

// Turns a picture opened from a file upright as its EXIF orientation asks;
// the picture stays as it is when nothing needs turning or memory is short.
void TurnUprightAsStored(std::unique_ptr<TDIBImage>& image, const platform::TImageMetadata* metadata);

// Saves the image as ExportFile does, with the metadata (when given, and the
// format holds any) written into the file before it replaces the old one, so
// that the file is written once and never seen without it. The results are
// ExportFile's; metadataLost says that metadata was given for a format that
// holds it but could not be written (the file is then saved without it).
//
// A file that replaces another always reaches the disk before it takes the
// old one's place. A new file does too unless syncNewFile is false: a batch
// of many new files then leaves them to the system's write-back and flushes
// them all at its end, so that computing and writing overlap.
[[nodiscard]] int32_t ExportWithMetadata(const TDIBImage& image, const QString& fileName,
                                         const TProgressCallback& progress, const TExportOptions& options,
                                         const platform::TImageMetadata* metadata, bool syncNewFile,
                                         bool& metadataLost);
