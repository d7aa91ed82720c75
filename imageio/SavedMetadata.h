// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The photograph's metadata from open to save: read with the picture, and
// written into the file the picture is saved to.

#include "engine/DIBImageUnit.h"
#include "platform/ImageMetadata.h"

#include <QString>

#include <memory>

// The metadata of the file; null when it has none.
std::shared_ptr<const platform::TImageMetadata> ReadMetadata(const QString& fileName);

// Turns a picture opened from a file upright as its EXIF orientation asks;
// the picture stays as it is when nothing needs turning or memory is short.
void TurnUprightAsStored(std::unique_ptr<TDIBImage>& image, const platform::TImageMetadata* metadata);

// Writes the metadata into the file just saved, a picture width x height,
// replacing the file in one step; false when the format holds none or
// writing failed (the file then stays as saved, without it).
bool WriteMetadataInto(const QString& fileName, const platform::TImageMetadata& metadata, int width, int height);
