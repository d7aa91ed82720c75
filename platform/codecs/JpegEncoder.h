// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The JPEG writer below WriteJpeg, open to its tests and to the library
// itself for an export at an exact quality.
//
// A large picture is coded as horizontal strips on several threads at once,
// each strip a complete libjpeg stream with a restart marker after every row
// of MCUs. The strips are then joined into one baseline file: the first
// strip's headers with the full height, then every strip's coded data with
// the restart markers numbered on across the joins. Restart markers only
// reset the DC prediction, so the file decodes to exactly the pixels of the
// same picture coded as one stream.

#include "platform/codecs/ImageCodecs.h"

#include <cstdint>
#include <cstdio>

namespace imagelib {

// How many strips WriteJpeg codes a picture of this size in: one (a single
// stream without restart markers) for a small picture or a machine with one
// hardware thread, otherwise four for each thread that codes them.
int JpegStripCount(uint32_t width, uint32_t height);

// Codes image at quality 1 to 100 in the given number of strips (fewer when
// the picture has fewer rows of MCUs; 1 gives a single stream) and writes it
// to file. The strips are shared out among one thread per hardware thread, at
// most four. Progress is reported and the stop request heeded on the calling
// thread only.
[[nodiscard]] int32_t EncodeJpeg(std::FILE* file, const TDibView& image, int quality, int strips,
                                 TProgress& progress);

} // namespace imagelib
