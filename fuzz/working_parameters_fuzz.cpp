// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the readers of the stored working parameters and of
// the gamma list. The first byte chooses the reader, the rest is its input.
// A read that fails must leave its target as it was; a read that succeeds
// must write out again and read back to the same record or list.

#include "mainwin/GammaList.h"
#include "mainwin/WorkingParameters.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool SameBytes(const TConfigSettings& a, const TConfigSettings& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

void FuzzWorkingParameters(const uint8_t* data, std::size_t size) {
    const TWindowPlacement placement{44, 0, 1, {0, 0}, {-8, -8}, {10, 20, 810, 620}};
    const TConfigSettings defaults = DefaultConfigSettings(placement);
    TConfigSettings before;
    std::memset(&before, 0xA5, sizeof(before));

    TMemoryStream input(data, size);
    TConfigSettings settings = before;
    if (!ReadWorkingParameters(input, settings, defaults)) {
        if (!SameBytes(settings, before))
            std::abort();
        return;
    }
    TMemoryStream output;
    if (!WriteWorkingParameters(output, settings) || output.Data().size() != WorkingParametersStreamSize)
        std::abort();
    TMemoryStream reread(output.Data());
    TConfigSettings again = before;
    if (!ReadWorkingParameters(reread, again, before) || reread.Remaining() != 0 ||
        !SameBytes(again, settings))
        std::abort();
}

void FuzzGammaList(const uint8_t* data, std::size_t size) {
    const TGammaValues kept{3.0L};
    TGammaValues values = kept;
    if (ParseGammaBuffer(data, size, values)) {
        // A buffer that is taken holds nothing beyond the list.
        if (GammaBuffer(values) != std::vector<uint8_t>(data, data + size))
            std::abort();
        for (long double value : values)
            if (GammaText(value).isEmpty())
                std::abort();
    } else if (values != kept) {
        std::abort();
    }

    TMemoryStream input(data, size);
    TGammaValues streamValues = kept;
    if (!ReadGammaList(input, streamValues)) {
        if (streamValues != kept)
            std::abort();
        return;
    }
    TMemoryStream output;
    if (!WriteGammaList(output, streamValues) || output.Size() != input.Position() ||
        std::memcmp(output.Data().data(), data, output.Data().size()) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    if (data[0] & 1)
        FuzzGammaList(data + 1, size - 1);
    else
        FuzzWorkingParameters(data + 1, size - 1);
    return 0;
}
