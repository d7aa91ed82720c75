// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's side of the image file library: an image is read from a file
// or written to one through one call of the library, with the library's
// result codes turned into the program's and into message texts.

#include "engine/DIBImageUnit.h"
#include "engine/Types.h"
#include "platform/ImageLibrary.h"

#include <QString>

#include <cstdint>
#include <vector>

// The save options of the three formats that have any, read only for the
// matching format.
struct TExportOptions {
    bool PNGInterlaced = false;
    int32_t TIFFCompression = 0;    // 0 uncompressed, 1 PackBits; other values add nothing
    int32_t JPEGQuality = 8;        // level 1 to 9, level n being n x 10 per cent
    int32_t JPEGQualityPercent = 0; // 1 to 100 overrides JPEGQuality
};

// ImportFile and ExportFile give 0 for success, this when the user stopped
// the operation through the progress callback, and the library's own code
// (a positive number) for anything else.
inline constexpr int32_t ImageIOCancelled = -1;

// The format the file name's extension names, compared after lower-casing:
// photo.JPG is a JPEG, photo.jpeg nothing.
TImageFileFormat FileFormatOf(const QString& fileName);

// The library's operation flags for saving under this name: the fixed export
// word and the bits of the extension's format. A JPEG level outside 1 to 9 is
// taken as the nearest of them, so that a damaged setting cannot set foreign
// bits.
uint32_t ExportFormatFlags(const QString& fileName, const TExportOptions& options);

// Reads the file into image, which takes over the library's block and
// releases what it held before; on failure the image is left as it was.
[[nodiscard]] int32_t ImportFile(TDIBImage& image, const QString& fileName,
                                 const TProgressCallback& progress);
// Reads the file as ImportFile does, with samples of 16 bits kept (see
// FlagImportWideSamples), so that the block need not be a DIB; block takes
// it over and stored tells how the file stores its pixels. Both are left as
// they were on failure.
[[nodiscard]] int32_t ImportStoredFile(platform::UniqueMemoryBlock& block, TStoredForm& stored,
                                       const QString& fileName, const TProgressCallback& progress);
// Writes the image, which only lends its pixels; a packed image hands over
// its block, any other its header and rows. A JPEGQualityPercent outside 1
// to 100 leaves the quality to the level, as 0 does.
[[nodiscard]] int32_t ExportFile(const TDIBImage& image, const QString& fileName,
                                 const TProgressCallback& progress, const TExportOptions& options);

// Codes the image as ExportFile would save it under fileName (whose
// extension chooses the format) into bytes instead of a file.
[[nodiscard]] int32_t ExportToBytes(const TDIBImage& image, const QString& fileName,
                                    const TProgressCallback& progress, const TExportOptions& options,
                                    std::vector<uint8_t>& bytes);

// The message for a positive result code; empty for any other code and for
// codes that have no message.
QString IOErrorText(int32_t code);

// The callback the library calls with the per cent done; data is the
// TProgressCallback the import or export was given. Returns 0 to go on and
// -1 once the callback answers stop.
int32_t ImageIOProgress(int32_t percent, intptr_t data);
