// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the metadata reader as the content of a photo
// file. Whatever it finds must answer its questions without harm, and
// putting it into the same bytes must either succeed with a file whose
// metadata can be read again or leave the bytes as they were.

#include "platform/ImageMetadata.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto metadata = platform::TImageMetadata::FromBytes(data, size);
    if (!metadata)
        return 0;
    (void)metadata->Orientation();
    (void)metadata->CameraSummary();
    std::vector<uint8_t> bytes(data, data + size);
    if (!metadata->EmbedInto(bytes, 640, 480)) {
        if (bytes != std::vector<uint8_t>(data, data + size))
            std::abort();
        return 0;
    }
    const auto again = platform::TImageMetadata::FromBytes(bytes.data(), bytes.size());
    if (metadata->HasExif() && (!again || again->Orientation() != 1))
        std::abort();
    return 0;
}
