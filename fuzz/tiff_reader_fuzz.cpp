// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the TIFF reader of the image library.

#include "fuzz/ImageReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return fuzzing::FuzzReader(data, size, imagelib::ReadTiff, imagelib::WriteTiff, true);
}
