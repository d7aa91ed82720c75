// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a JPEG, PNG or TIFF file was saved, as far as its headers tell, so that
// a corrected copy can be saved the same way. The format is told by the
// file's first bytes, whatever its name says. Only headers are read: a JPEG's
// markers up to its first scan, a PNG's header chunk, a TIFF's first
// directory. Nothing is shared between calls, so several threads may read
// files at once.

#include <string>

namespace platform {

struct TStoredSaveOptions {
    int JPEGQuality = 0;         // estimated libjpeg quality 1..100 of a JPEG; 0 when not a JPEG or unknown
    bool PNGInterlaced = false;  // a PNG stored interlaced (Adam7)
    bool TIFFCompressed = false; // a TIFF whose first image is compressed (any scheme)
};

// Never fails loudly: a file that cannot be read or is damaged gives the
// defaults. Pipes, devices and the kernel's pseudo files are not opened.
//
// The JPEG quality is the libjpeg quality whose tables come closest to the
// file's (the standard's example tables scaled as libjpeg scales them for
// baseline files, the first table compared with the luminance one and the
// second, when there is one, with the chrominance one); a file libjpeg wrote
// at quality q gives exactly q, any other file the nearest such quality.
TStoredSaveOptions ReadStoredSaveOptions(const std::string& path);

} // namespace platform
