// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the preview's JPEG decoder in every output mode. A
// decode must either fail with a message and no pixels, or return a picture
// whose rows all lie in its buffer and whose indices all name a colour.

#include "imageio/JPEGCodec.h"

#include <cstdlib>

namespace {

volatile unsigned Sink;

void Check(const TJPEGDecodedImage& image) {
    if (image.Width <= 0 || image.Height <= 0 || image.Stride % 4 != 0 ||
        image.Bits.size() != std::size_t(image.Stride) * std::size_t(image.Height))
        std::abort();
    const uint64_t rowBits = uint64_t(image.Width) * image.BitCount;
    if ((rowBits + 7) / 8 > image.Stride || (image.BitCount != 24 && image.Colours.empty()))
        std::abort();
    unsigned sum = 0;
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint8_t* row = image.Row(y);
            if (image.BitCount == 24) {
                sum += row[x * 3] + row[x * 3 + 2];
                continue;
            }
            const unsigned index =
                image.BitCount == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
            if (index >= image.Colours.size())
                std::abort();
            sum += image.Colours[index].G;
        }
    Sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first byte picks the mode and the reduction, so that every path is reached.
    const uint8_t choice = data[0];
    TMemoryStream stream(data + 1, size - 1);
    TJPEGStreamDecompressor decompressor(64 + (choice >> 5) * 512);
    decompressor.MemoryLimit = uint64_t(16) << 20;
    decompressor.PreferredMode = static_cast<TJPEGOutputMode>(choice & 3);
    decompressor.ScaleDenominator = 1 << ((choice >> 2) & 3);
    decompressor.TwoPassQuantize = (choice & 16) != 0;
    decompressor.OnComment = [](const std::string& text) { Sink = unsigned(text.size()); };
    decompressor.OnAppMarker = [](int n, const std::vector<uint8_t>& bytes) {
        Sink = unsigned(n) + unsigned(bytes.size());
    };
    TJPEGDecodedImage image;
    if (decompressor.SetStream(stream) != TJPEGResult::Ok) {
        if (decompressor.ErrorMessage().empty())
            std::abort();
        return 0;
    }
    const TJPEGResult result = decompressor.Decompress(image);
    if (result == TJPEGResult::Ok)
        Check(image);
    else if (!image.Bits.empty() || decompressor.ErrorMessage().empty())
        std::abort();
    return 0;
}
