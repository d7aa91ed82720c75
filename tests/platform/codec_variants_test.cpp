// SPDX-License-Identifier: GPL-3.0-or-later
// The TIFF and bitmap readers on the variants of their formats: TIFF layouts
// that must all give the same pixels, alpha stored premultiplied, damaged
// strips and tiles; run-length encoded bitmaps, OS/2 headers and runs that
// lead out of the picture.

#include "platform/codecs/ImageCodecs.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------ files in memory

struct TColour {
    // Fields run blue, green, red, alpha, the byte order of 24- and 32-bit DIB rows that At reads,
    // so four-value braces are given in that order.
    uint8_t B = 0, G = 0, R = 0, A = 255;
    friend bool operator==(const TColour&, const TColour&) = default;
    // Printed red first so that failure messages read in the usual order even though the fields
    // are stored blue first.
    friend std::ostream& operator<<(std::ostream& out, const TColour& c) {
        return out << "(R " << int(c.R) << ", G " << int(c.G) << ", B " << int(c.B) << ", A " << int(c.A)
                   << ")";
    }
};

// A reader's result for bytes handed over as a file, and the picture made.
class TDecoded {
public:
    // Hands the reader the bytes as a read-only memory stream together with their size. On success
    // the DIB stays locked, because View points into it, and the destructor unlocks it.
    TDecoded(imagelib::TImageReader reader, const std::vector<uint8_t>& bytes) {
        std::FILE* file = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
        if (!file) {
            ADD_FAILURE() << "no memory file";
            return;
        }
        imagelib::TProgress progress;
        Result = reader(file, bytes.size(), progress, Dib, {}, nullptr);
        std::fclose(file);
        // A failed read must also leave Dib empty.
        if (Result != ImageIOOk) {
            EXPECT_FALSE(Dib) << "a failed read returned a picture";
            return;
        }
        const auto* info = static_cast<const platform::BITMAPINFOHEADER*>(platform::LockBlock(Dib.get()));
        const uint64_t headerBytes = imagelib::DibHeaderBytes(*info);
        const std::size_t size = platform::BlockSize(Dib.get());
        // The header size is checked against the block before the subtraction, so that size -
        // headerBytes cannot wrap around.
        if (headerBytes > size ||
            imagelib::MakeDibView(info, headerBytes, reinterpret_cast<const uint8_t*>(info) + headerBytes,
                                  size - headerBytes, View) != ImageIOOk)
            ADD_FAILURE() << "the picture is not a sound DIB";
    }
    ~TDecoded() {
        if (Dib)
            platform::UnlockBlock(Dib.get());
    }
    TDecoded(const TDecoded&) = delete;
    TDecoded& operator=(const TDecoded&) = delete;

    // x and y are not checked against the view. An 8-bit pixel is looked up in the colour table,
    // and 24-bit pixels are opaque. Any other depth is read as 32-bit BGRA.
    TColour At(uint32_t x, uint32_t y) const {
        const uint8_t* row = View.Row(y);
        switch (View.BitCount) {
        case 8: {
            const platform::RGBQUAD& entry = View.Colours[row[x]];
            return TColour{entry.rgbBlue, entry.rgbGreen, entry.rgbRed, 255};
        }
        case 24:
            return TColour{row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
        default:
            return TColour{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
        }
    }
    // The colour indices of an 8-bit picture, top row first.
    std::vector<std::vector<int>> Indices() const {
        // One byte per pixel, so this is meaningful only for 8-bit pictures; each row gives Width
        // indices.
        std::vector<std::vector<int>> rows;
        for (uint32_t y = 0; y < View.Height; ++y)
            rows.emplace_back(View.Row(y), View.Row(y) + View.Width);
        return rows;
    }

    // Starts as a failure so that a memory file that could not be opened reads as a failed decode.
    int32_t Result = ImageIOLibraryError;
    platform::UniqueMemoryBlock Dib;
    imagelib::TDibView View;
};

// A path that cannot be opened gives an empty vector, which later reads then run past.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Little-endian with no bounds check; at + 1 must lie inside bytes.
uint32_t Get16(const std::vector<uint8_t>& bytes, std::size_t at) {
    return bytes[at] | uint32_t(bytes[at + 1]) << 8;
}
// Built from two little-endian halves, e.g. bytes 78 56 34 12 give 0x12345678.
uint32_t Get32(const std::vector<uint8_t>& bytes, std::size_t at) {
    return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}
// Writes the low byte first and drops anything above 16 bits; the vector must already reach at +
// 1.
void Put16(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}
// Writes the low half first, so that the four bytes stay little-endian.
void Put32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    Put16(bytes, at, value);
    Put16(bytes, at + 2, value >> 16);
}

// ------------------------------------------------------------------ TIFF

constexpr int NoAlpha = -1;

// One layout to write and read back. With 37 by 21, tiles of 16 give 3 by 2 tiles whose last
// column holds 5 pixels and whose last row holds 5 rows. Strips of 4 rows give 6 strips, the last
// one only 1 row high (21 = 5 × 4 + 1).
struct TTiffCase {
    std::string Name;
    uint16_t Photometric = PHOTOMETRIC_RGB; // RGB, MINISBLACK or PALETTE
    uint16_t Bits = 8;
    int Alpha = NoAlpha; // or the kind of extra sample
    bool Tiled = false;
    bool Separate = false;
    uint16_t Orientation = ORIENTATION_TOPLEFT;
    uint16_t Compression = COMPRESSION_NONE;
    uint32_t Width = 37; // partial tiles and a short last strip
    uint32_t Height = 21;

    // Gray and paletted pictures have one channel, and Samples adds one for alpha.
    uint16_t Channels() const { return Photometric == PHOTOMETRIC_RGB ? 3 : 1; }
    uint16_t Samples() const { return Channels() + (Alpha == NoAlpha ? 0 : 1); }
};

// Lets gtest print a case by its name.
void PrintTo(const TTiffCase& c, std::ostream* out) {
    *out << c.Name;
}

// The samples stored for the pixel shown at (x, y), in the file's order and
// at the file's depth.
using TStoredPixel = std::function<std::vector<uint32_t>(uint32_t x, uint32_t y)>;

// A colour map whose 256 entries all differ.
TColour PaletteColour(uint32_t index) {
    // Fields go blue, green, red: blue is 7i, green is 255 - i and red is 13i + 5, all wrapped to
    // a byte. Green alone already differs for each of the 256 indices.
    return TColour{uint8_t(index * 7), uint8_t(255 - index), uint8_t(index * 13 + 5), 255};
}

// One strip or tile of one plane as the file stores it; the part of a tile
// beyond the picture is left 0.
std::vector<uint8_t> BlockBytes(const TTiffCase& c, const TStoredPixel& stored, uint16_t plane, uint32_t left,
                                uint32_t top, uint32_t blockWidth, uint32_t rows) {
    // The file stores columns right to left for the right-hand orientations and rows bottom up for
    // the bottom ones. Position (column, row) in the file is therefore asked for as the pixel
    // shown at the mirrored spot; with a mirrored width of 37, file column 0 holds shown x 36.
    const bool mirrored = c.Orientation == ORIENTATION_TOPRIGHT || c.Orientation == ORIENTATION_BOTRIGHT;
    const bool upsideDown = c.Orientation == ORIENTATION_BOTRIGHT || c.Orientation == ORIENTATION_BOTLEFT;
    // Contiguous blocks interleave every sample of a pixel, while separate planes hold one sample,
    // chosen by plane.
    const uint16_t perPixel = c.Separate ? 1 : c.Samples();
    // Only 8 and 16 bits are handled, giving 1 or 2 bytes a sample.
    const std::size_t sampleBytes = c.Bits / 8;
    // Sized for the whole block even where it passes the picture's edge, e.g. a 16 × 16 RGB tile
    // with alpha at 8 bits takes 16 × 16 × 4 = 1024 bytes.
    std::vector<uint8_t> block(std::size_t(blockWidth) * rows * perPixel * sampleBytes);
    for (uint32_t i = 0; i < rows && top + i < c.Height; ++i)
        for (uint32_t j = 0; j < blockWidth && left + j < c.Width; ++j) {
            const uint32_t row = top + i, column = left + j;
            const std::vector<uint32_t> samples =
                stored(mirrored ? c.Width - 1 - column : column, upsideDown ? c.Height - 1 - row : row);
            for (uint16_t s = 0; s < perPixel; ++s) {
                const uint32_t value = samples[c.Separate ? plane : s];
                // For row i = 1, column j = 2 of a 16-wide block, 4 samples a pixel, sample 3 at 1
                // byte: ((1 × 16 + 2) × 4 + 3) × 1 = 75.
                const std::size_t at = ((std::size_t(i) * blockWidth + j) * perPixel + s) * sampleBytes;
                if (sampleBytes == 1) {
                    block[at] = uint8_t(value);
                } else {
                    // 16-bit samples are copied in the machine's byte order, which is the order
                    // libtiff's encoded-write calls take their data in.
                    const auto wide = uint16_t(value);
                    std::memcpy(&block[at], &wide, sizeof wide);
                }
            }
        }
    return block;
}

// Writes a TIFF through libtiff: strips of 4 rows or tiles of 16 x 16, the
// rows and columns stored in the order the orientation names.
std::vector<uint8_t> WriteTiffFile(const TTiffCase& c, const TStoredPixel& stored) {
    // mkstemp creates the file and so claims the name; its descriptor is closed because libtiff
    // reopens the file by path.
    std::string path = (fs::temp_directory_path() / "codec-variants-XXXXXX").string();
    const int descriptor = mkstemp(path.data());
    if (descriptor < 0) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    close(descriptor);
    {
        TIFF* t = TIFFOpen(path.c_str(), "w");
        if (!t) {
            ADD_FAILURE() << "libtiff cannot write";
            return {};
        }
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, c.Width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, c.Height);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.Samples());
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.Bits);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.Photometric);
        TIFFSetField(t, TIFFTAG_COMPRESSION, c.Compression);
        TIFFSetField(t, TIFFTAG_ORIENTATION, c.Orientation);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, c.Separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        // One extra sample, so the kind array has a single entry.
        if (c.Alpha != NoAlpha) {
            const uint16_t kinds[] = {uint16_t(c.Alpha)};
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, kinds);
        }
        // libtiff colour maps hold 16-bit levels. Multiplying by 257 spreads 0..255 over 0..65535,
        // e.g. 255 becomes 65535 and 1 becomes 257, with the high byte equal to the 8-bit value.
        std::vector<uint16_t> map(3 * 256);
        if (c.Photometric == PHOTOMETRIC_PALETTE) {
            for (uint32_t i = 0; i < 256; ++i) {
                const TColour colour = PaletteColour(i);
                map[i] = uint16_t(colour.R * 257);
                map[256 + i] = uint16_t(colour.G * 257);
                map[512 + i] = uint16_t(colour.B * 257);
            }
            TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
        }
        // Tiles are 16 × 16, while strips span the full width and are 4 rows high.
        const uint32_t blockWidth = c.Tiled ? 16 : c.Width;
        const uint32_t blockHeight = c.Tiled ? 16 : 4;
        if (c.Tiled) {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, blockWidth);
            TIFFSetField(t, TIFFTAG_TILELENGTH, blockHeight);
        } else {
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, blockHeight);
        }
        // With separate planes every sample gets its own full set of strips or tiles, and the
        // plane index chooses among them.
        const uint16_t planes = c.Separate ? c.Samples() : 1;
        for (uint16_t plane = 0; plane < planes; ++plane)
            for (uint32_t top = 0; top < c.Height; top += blockHeight)
                for (uint32_t left = 0; left < c.Width; left += blockWidth) {
                    // Tiles are always written whole, their overhang being zero, while the last
                    // strip is cut to the rows left, e.g. top 20 of 21 rows gives 1.
                    const uint32_t rows = c.Tiled ? blockHeight : std::min(blockHeight, c.Height - top);
                    std::vector<uint8_t> block = BlockBytes(c, stored, plane, left, top, blockWidth, rows);
                    // TIFFComputeTile and TIFFComputeStrip turn a position and plane into a block
                    // number. A negative count marks a failed write, which is counted as a test
                    // failure while writing goes on.
                    const tmsize_t written =
                        c.Tiled ? TIFFWriteEncodedTile(t, TIFFComputeTile(t, left, top, 0, plane),
                                                       block.data(), tmsize_t(block.size()))
                                : TIFFWriteEncodedStrip(t, TIFFComputeStrip(t, top, plane), block.data(),
                                                        tmsize_t(block.size()));
                    EXPECT_GE(written, 0);
                }
        // Closing writes the directory and flushes, so it must come before the file is read back.
        TIFFClose(t);
    }
    std::vector<uint8_t> bytes = ReadBytes(path);
    fs::remove(path);
    return bytes;
}

// The test picture. Colour samples are multiples of 15 and alpha levels
// divide 255, so that premultiplying is exact and every layout, with either
// kind of alpha, must give back exactly these pixels.
TColour SourceColour(uint32_t x, uint32_t y) {
    // The alpha levels 255, 85, 51 and 17 are 255 divided by 1, 3, 5 and 15, and every colour
    // sample is 15 times 0..17. The product c × a / 255 is therefore a whole number, e.g. 30 × 85
    // / 255 = 10.
    static constexpr uint8_t alphas[] = {255, 85, 51, 17};
    return TColour{uint8_t(15 * ((x + 2 * y) % 18)), uint8_t(15 * ((3 * x + y) % 18)),
                   uint8_t(15 * ((x * y + 1) % 18)), alphas[(x + y) % 4]};
}

// Exceeds 255 inside a 37 × 21 picture (36 × 5 + 20 × 11 = 400), so the modulo wraps and many
// table entries are used.
uint32_t PaletteIndex(uint32_t x, uint32_t y) {
    return (x * 5 + y * 11) % 256;
}

// Gray pictures take the red sample as their level. Associated alpha multiplies each colour sample
// by alpha / 255 before alpha is appended, and 16-bit files scale every sample by 257, e.g. 85
// becomes 21845.
std::vector<uint32_t> SourceSamples(const TTiffCase& c, uint32_t x, uint32_t y) {
    if (c.Photometric == PHOTOMETRIC_PALETTE)
        return {PaletteIndex(x, y)};
    const TColour colour = SourceColour(x, y);
    std::vector<uint32_t> samples;
    if (c.Photometric == PHOTOMETRIC_RGB)
        samples = {colour.R, colour.G, colour.B};
    else
        samples = {colour.R};
    if (c.Alpha != NoAlpha) {
        if (c.Alpha == EXTRASAMPLE_ASSOCALPHA)
            for (uint32_t& sample : samples)
                sample = sample * colour.A / 255;
        samples.push_back(colour.A);
    }
    for (uint32_t& sample : samples)
        sample *= c.Bits == 16 ? 257 : 1;
    return samples;
}

// What the reader should give back. Paletted pixels are the table colour, and gray repeats its
// level in all three channels. Colour is always straight, even for premultiplied files, and is
// opaque when the file has no alpha.
TColour ExpectedColour(const TTiffCase& c, uint32_t x, uint32_t y) {
    if (c.Photometric == PHOTOMETRIC_PALETTE)
        return PaletteColour(PaletteIndex(x, y));
    TColour colour = SourceColour(x, y);
    if (c.Photometric != PHOTOMETRIC_RGB)
        colour.G = colour.B = colour.R;
    if (c.Alpha == NoAlpha)
        colour.A = 255;
    return colour;
}

// Gives 2 photometrics × 2 depths × 3 alpha kinds × strips or tiles × contiguous or separate = 48
// cases. Two paletted and three reoriented cases bring the total to 53.
std::vector<TTiffCase> TiffLayouts() {
    std::vector<TTiffCase> cases;
    const uint16_t compressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE,
                                     COMPRESSION_PACKBITS};
    std::size_t next = 0;
    for (const uint16_t photometric : {PHOTOMETRIC_RGB, PHOTOMETRIC_MINISBLACK})
        for (const uint16_t bits : {8, 16})
            for (const int alpha : {NoAlpha, int(EXTRASAMPLE_UNASSALPHA), int(EXTRASAMPLE_ASSOCALPHA)})
                for (const bool tiled : {false, true})
                    for (const bool separate : {false, true}) {
                        TTiffCase c;
                        c.Name = std::string(photometric == PHOTOMETRIC_RGB ? "rgb" : "gray") +
                                 std::to_string(bits) +
                                 (alpha == NoAlpha                  ? ""
                                  : alpha == EXTRASAMPLE_UNASSALPHA ? "_alpha"
                                                                    : "_premultiplied") +
                                 (tiled ? "_tiles" : "_strips") + (separate ? "_planes" : "");
                        c.Photometric = photometric;
                        c.Bits = bits;
                        c.Alpha = alpha;
                        c.Tiled = tiled;
                        c.Separate = separate;
                        // Each layout meets each compression somewhere.
                        c.Compression = compressions[(next + next / 4) % std::size(compressions)];
                        ++next;
                        cases.push_back(c);
                    }
    // Paletted cases keep the defaults of 8 bits, no alpha and contiguous samples.
    for (const bool tiled : {false, true}) {
        TTiffCase c;
        c.Name = tiled ? "palette_tiles" : "palette_strips";
        c.Photometric = PHOTOMETRIC_PALETTE;
        c.Tiled = tiled;
        c.Compression = COMPRESSION_LZW;
        cases.push_back(c);
    }
    // Rows and columns stored in other orders.
    TTiffCase flipped;
    // The same case is changed and pushed again, so each push copies it and later cases inherit
    // earlier fields; the gray bottom-left case keeps unassociated alpha from the one before.
    flipped.Name = "rgb8_premultiplied_strips_bottom_right";
    flipped.Alpha = EXTRASAMPLE_ASSOCALPHA;
    flipped.Orientation = ORIENTATION_BOTRIGHT;
    cases.push_back(flipped);
    flipped.Name = "rgb8_alpha_tiles_top_right";
    flipped.Alpha = EXTRASAMPLE_UNASSALPHA;
    flipped.Tiled = true;
    flipped.Orientation = ORIENTATION_TOPRIGHT;
    cases.push_back(flipped);
    flipped.Name = "gray16_alpha_planes_bottom_left";
    flipped.Photometric = PHOTOMETRIC_MINISBLACK;
    flipped.Bits = 16;
    flipped.Tiled = false;
    flipped.Separate = true;
    flipped.Orientation = ORIENTATION_BOTLEFT;
    cases.push_back(flipped);
    return cases;
}

class TiffLayout : public testing::TestWithParam<TTiffCase> {};

// Writes the layout, decodes it and compares every pixel with ExpectedColour.
TEST_P(TiffLayout, GivesThePictureItHolds) {
    const TTiffCase& c = GetParam();
    const std::vector<uint8_t> file =
        WriteTiffFile(c, [&](uint32_t x, uint32_t y) { return SourceSamples(c, x, y); });
    const TDecoded decoded(imagelib::ReadTiff, file);
    ASSERT_EQ(decoded.Result, ImageIOOk);
    ASSERT_EQ(decoded.View.Width, c.Width);
    ASSERT_EQ(decoded.View.Height, c.Height);
    // Alpha needs 32 bits; without it gray and paletted pictures keep 8.
    EXPECT_EQ(decoded.View.BitCount, c.Alpha != NoAlpha ? 32 : c.Photometric == PHOTOMETRIC_RGB ? 24 : 8);
    // Every wrong pixel is counted, but only the first three are described, so that a broken
    // layout does not flood the output.
    int wrong = 0;
    for (uint32_t y = 0; y < c.Height; ++y)
        for (uint32_t x = 0; x < c.Width; ++x)
            if (decoded.At(x, y) != ExpectedColour(c, x, y) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << decoded.At(x, y) << " instead of "
                              << ExpectedColour(c, x, y);
    EXPECT_EQ(wrong, 0);
}

// Each test is named after its case's Name, which uses only letters, digits and underscores as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(AllLayouts, TiffLayout, testing::ValuesIn(TiffLayouts()),
                         [](const testing::TestParamInfo<TTiffCase>& info) { return info.param.Name; });

// Single pixels, so that the picture is the same whichever way the
// orientation turns it: left-top pictures are read through libtiff's RGBA
// interface, which hands colour premultiplied for colour pictures with either
// kind of alpha but not for gray ones.
TEST(TiffAlpha, ComesOutStraight) {
    struct TPixelCase {
        const char* Name;
        uint16_t Photometric;
        uint16_t Bits;
        int Alpha;
        uint16_t Orientation;
        std::vector<uint32_t> Stored; // colour samples, then alpha
        TColour Expected;             // blue, green, red, alpha
    };
    constexpr auto rgb = PHOTOMETRIC_RGB;
    constexpr auto gray = PHOTOMETRIC_MINISBLACK;
    constexpr int premultiplied = EXTRASAMPLE_ASSOCALPHA;
    constexpr int straight = EXTRASAMPLE_UNASSALPHA;
    constexpr auto topLeft = ORIENTATION_TOPLEFT;
    constexpr auto leftTop = ORIENTATION_LEFTTOP;
    // rounded16 stores the 8-bit case times 257 (25700 = 100 × 257, 32896 = 128 × 257) and must
    // give the same pixel. In "above alpha is full", 200 × 255 / 128 ≈ 398 is held at 255 and 10 →
    // 19.9 → 20. The left-top cases go through the RGBA interface, and their straight inputs are
    // already the expected 199, 100 and 50.
    const TPixelCase cases[] = {
        // 100 / 128 x 255 = 199.2, 50 -> 99.6, 25 -> 49.8: rounded, not cut.
        {"rounded", rgb, 8, premultiplied, topLeft, {100, 50, 25, 128}, {50, 100, 199, 128}},
        {"rounded16", rgb, 16, premultiplied, topLeft, {25700, 12850, 6425, 32896}, {50, 100, 199, 128}},
        {"above alpha is full", rgb, 8, premultiplied, topLeft, {200, 10, 0, 128}, {0, 20, 255, 128}},
        {"nothing under alpha 0", rgb, 8, premultiplied, topLeft, {40, 40, 40, 0}, {0, 0, 0, 0}},
        {"straight kept under alpha 0", rgb, 8, straight, topLeft, {90, 60, 30, 0}, {30, 60, 90, 0}},
        {"gray", gray, 8, premultiplied, topLeft, {100, 128}, {199, 199, 199, 128}},
        {"rgba premultiplied", rgb, 8, premultiplied, leftTop, {100, 50, 25, 128}, {50, 100, 199, 128}},
        {"rgba straight", rgb, 8, straight, leftTop, {199, 100, 50, 128}, {50, 100, 199, 128}},
        {"rgba straight gray", gray, 8, straight, leftTop, {199, 128}, {199, 199, 199, 128}},
        {"rgba premultiplied gray", gray, 8, premultiplied, leftTop, {100, 128}, {199, 199, 199, 128}},
    };
    for (const TPixelCase& p : cases) {
        SCOPED_TRACE(p.Name);
        TTiffCase c;
        c.Photometric = p.Photometric;
        c.Bits = p.Bits;
        c.Alpha = p.Alpha;
        c.Orientation = p.Orientation;
        // One pixel, so that no orientation can move it.
        c.Width = c.Height = 1;
        const TDecoded decoded(imagelib::ReadTiff,
                               WriteTiffFile(c, [&](uint32_t, uint32_t) { return p.Stored; }));
        ASSERT_EQ(decoded.Result, ImageIOOk);
        // Every case has alpha, which needs 32 bits.
        ASSERT_EQ(decoded.View.BitCount, 32);
        EXPECT_EQ(decoded.At(0, 0), p.Expected);
    }
}

// Copies the strips or tiles of a little-endian TIFF to the end of the file
// and points the directory at the copies, so that cutting the file short cuts
// pixels and leaves the directory whole (libtiff writes the directory after
// the pixels). Returns where the copies start.
std::size_t MovePixelsToTheEnd(std::vector<uint8_t>& file) {
    // The TIFF field types SHORT and LONG. Reading and writing go through the little-endian
    // helpers, so the file must be little-endian.
    constexpr uint16_t Short = 3, Long = 4;
    // The first directory's offset sits at byte 4; each entry is 12 bytes of tag, type, count and
    // value-or-offset, after a 2-byte entry count.
    const uint32_t directory = Get32(file, 4);
    uint32_t count = 0, offsetsAt = 0, countsAt = 0, countsType = 0;
    for (uint32_t i = 0; i < Get16(file, directory); ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        const uint32_t tag = Get16(file, entry), type = Get16(file, entry + 2),
                       values = Get32(file, entry + 4);
        const uint32_t size = type == Short ? 2 : 4;
        // Values fitting in 4 bytes are stored in the entry itself, e.g. one LONG offset; six LONG
        // strip offsets take 24 bytes and live elsewhere.
        const uint32_t at = values * size <= 4 ? uint32_t(entry + 8) : Get32(file, entry + 8);
        if (tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_TILEOFFSETS) {
            // Offsets must be LONG because they are rewritten with Put32.
            EXPECT_EQ(type, Long);
            count = values;
            offsetsAt = at;
        } else if (tag == TIFFTAG_STRIPBYTECOUNTS || tag == TIFFTAG_TILEBYTECOUNTS) {
            countsType = type;
            countsAt = at;
        }
    }
    // The copies are appended in order from the old end, and the original blocks stay where they
    // were, no longer referenced.
    const std::size_t start = file.size();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = Get32(file, offsetsAt + 4 * i);
        const uint32_t bytes =
            countsType == Short ? Get16(file, countsAt + 2 * i) : Get32(file, countsAt + 4 * i);
        // Copied out first because inserting into the same vector may reallocate and leave
        // iterators into it invalid.
        const std::vector<uint8_t> block(file.begin() + offset, file.begin() + offset + bytes);
        // The new offset is the current end, where the copy is about to go.
        Put32(file, offsetsAt + 4 * i, uint32_t(file.size()));
        file.insert(file.end(), block.begin(), block.end());
    }
    return start;
}

// A file cut short inside its strips or tiles is an error, never a picture
// with rows of whatever was in memory.
TEST(TiffDamage, CutPixelsFailTheRead) {
    // The cases are LZW tiles; separate planes with premultiplied alpha under deflate; and the
    // same tiles turned left-top so that the RGBA interface reads them.
    TTiffCase tiled;
    tiled.Name = "tiles";
    tiled.Tiled = true;
    tiled.Compression = COMPRESSION_LZW;
    TTiffCase planes;
    planes.Name = "separate planes";
    planes.Separate = true;
    planes.Alpha = EXTRASAMPLE_ASSOCALPHA;
    planes.Compression = COMPRESSION_ADOBE_DEFLATE;
    TTiffCase rgbaInterface = tiled;
    rgbaInterface.Name = "tiles through the RGBA interface";
    rgbaInterface.Orientation = ORIENTATION_LEFTTOP;
    for (const TTiffCase& c : {tiled, planes, rgbaInterface}) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> file =
            WriteTiffFile(c, [&](uint32_t x, uint32_t y) { return SourceSamples(c, x, y); });
        // The moved file must still decode whole, showing that rewriting the directory kept it
        // sound.
        const std::size_t pixelsStart = MovePixelsToTheEnd(file);
        {
            const TDecoded whole(imagelib::ReadTiff, file);
            ASSERT_EQ(whole.Result, ImageIOOk);
        }
        const std::size_t pixelBytes = file.size() - pixelsStart;
        // Cuts grow by pixelBytes / 23 bytes, at least 1, so about 23 lengths are tried. Every cut
        // removes pixel bytes only, since the directory lies before pixelsStart, and each must be
        // a read error.
        for (std::size_t cut = 1; cut < pixelBytes; cut += std::max<std::size_t>(1, pixelBytes / 23)) {
            const std::vector<uint8_t> shorter(file.begin(), file.end() - std::ptrdiff_t(cut));
            const TDecoded decoded(imagelib::ReadTiff, shorter);
            EXPECT_EQ(decoded.Result, ImageIOReadError) << "cut by " << cut;
        }
    }
}

// ------------------------------------------------------------------ bitmaps

constexpr uint32_t Rle8 = 1;
// The compression codes of 8-bit and 4-bit run-length bitmaps.
constexpr uint32_t Rle4 = 2;

// A bitmap file. A header of 12 bytes is OS/2 1.x's, with 16-bit sides and
// 3-byte table entries; any other size holds the Windows fields as far as it
// reaches, with 4-byte table entries. The table gives red, green, blue.
std::vector<uint8_t> BitmapFile(uint32_t headerSize, int32_t width, int32_t height, uint16_t bits,
                                uint32_t compression, const std::vector<std::array<uint8_t, 3>>& table,
                                const std::vector<uint8_t>& pixels) {
    // The buffer is first sized for at least a 40-byte header so that every Windows field write
    // lands inside it. It is then shrunk to the real header size, e.g. a 16-byte header keeps
    // width, height, planes and depth but not the compression at byte 30.
    const bool core = headerSize == 12;
    std::vector<uint8_t> bytes(14 + std::max<uint32_t>(headerSize, 40));
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 14, headerSize);
    if (core) {
        Put16(bytes, 18, uint32_t(width));
        Put16(bytes, 20, uint32_t(height));
        Put16(bytes, 22, 1);
        Put16(bytes, 24, bits);
    } else {
        Put32(bytes, 18, uint32_t(width));
        Put32(bytes, 22, uint32_t(height));
        Put16(bytes, 26, 1);
        Put16(bytes, 28, bits);
        Put32(bytes, 30, compression);
        Put32(bytes, 34, uint32_t(pixels.size()));
        // The colour count at byte 46 survives only for headers of 36 bytes or more, which reach
        // byte 50.
        Put32(bytes, 46, uint32_t(table.size()));
    }
    bytes.resize(14 + headerSize); // the fields beyond the header's size are left out
    for (const auto& [red, green, blue] : table) {
        // Entries are stored blue, green, red, padded with a zero byte except in the 12-byte
        // header.
        bytes.insert(bytes.end(), {blue, green, red});
        if (!core)
            bytes.push_back(0);
    }
    // Byte 10 holds where the pixels start, i.e. the length so far, and byte 2 holds the whole
    // file's length once the pixels are added.
    Put32(bytes, 10, uint32_t(bytes.size()));
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    Put32(bytes, 2, uint32_t(bytes.size()));
    return bytes;
}

// Table entry i is (i, 2i, 3i), so that a shifted table shows.
std::vector<std::array<uint8_t, 3>> Ramp(int entries) {
    // Only up to 16 entries are used; the largest, entry 15, is (15, 30, 45).
    std::vector<std::array<uint8_t, 3>> table;
    for (int i = 0; i < entries; ++i)
        table.push_back({uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
    return table;
}

struct TRunCase {
    const char* Name;
    uint16_t Bits;
    int32_t Width;
    int32_t Height;
    std::vector<uint8_t> Data;
    std::vector<std::vector<int>> Expected; // indices, top row first
};

// Rows are stored bottom row first. Pixels the data skips keep index 0.
TEST(BitmapRunLength, DecodesToTheIndicesItDescribes) {
    // For "jump and early ends" at 4 × 4, the run (1, 4) puts a 4 at x 0 of the bottom row. The
    // jump (0, 2, 2, 1) moves to x 3 one row up, where (1, 5) writes 5, and (0, 0) ends that row.
    // Then (2, 6) fills two pixels of the next row, and (0, 1) ends the picture with the top row
    // untouched. The odd absolute run of 3 bytes is followed by one padding byte.
    const TRunCase cases[] = {
        {"runs and ends of rows", 8, 4, 2, {2, 5, 2, 6, 0, 0, 4, 7, 0, 0}, {{7, 7, 7, 7}, {5, 5, 6, 6}}},
        {"odd absolute run and its padding", 8, 5, 1, {0, 3, 1, 2, 3, 0, 2, 9, 0, 1}, {{1, 2, 3, 9, 9}}},
        {"jump and early ends",
         8,
         4,
         4,
         {1, 4, 0, 2, 2, 1, 1, 5, 0, 0, 2, 6, 0, 1},
         {{0, 0, 0, 0}, {6, 6, 0, 0}, {0, 0, 0, 5}, {4, 0, 0, 0}}},
        {"4-bit runs take turns", 4, 5, 1, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
        {"4-bit odd absolute run and its padding",
         4,
         7,
         1,
         {0, 5, 0x34, 0x56, 0x70, 0, 2, 0x99, 0, 1},
         {{3, 4, 5, 6, 7, 9, 9}}},
        {"4-bit absolute run of even bytes", 4, 4, 1, {0, 3, 0xAB, 0xC0, 1, 0xD0, 0, 1}, {{10, 11, 12, 13}}},
    };
    for (const TRunCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDecoded decoded(imagelib::ReadBmp, BitmapFile(40, c.Width, c.Height, c.Bits,
                                                             c.Bits == 8 ? Rle8 : Rle4, Ramp(16), c.Data));
        ASSERT_EQ(decoded.Result, ImageIOOk);
        ASSERT_EQ(decoded.View.BitCount, 8);
        EXPECT_EQ(decoded.Indices(), c.Expected);
        // Ramp gives red i, green 2i, blue 3i, so a TColour built blue first is {3i, 2i, i}; index
        // 7 is (B 21, G 14, R 7).
        EXPECT_EQ(decoded.At(0, 0), (TColour{uint8_t(3 * c.Expected[0][0]), uint8_t(2 * c.Expected[0][0]),
                                             uint8_t(c.Expected[0][0]), 255}));
    }
}

TEST(BitmapRunLength, RunsOutOfThePictureFailCleanly) {
    struct THostileCase {
        const char* Name;
        uint16_t Bits;
        int32_t Width;
        int32_t Height;
        std::vector<uint8_t> Data;
        int32_t Expected;
    };
    // Data that stops early is expected to be a read error, while runs and jumps leaving the
    // picture are expected to be damaged data. "jump past the top" moves two rows up from the
    // bottom row of a 2-row picture, and "jump past the right edge" moves 4 right in a row 3 wide.
    const THostileCase cases[] = {
        {"run past the row end", 8, 3, 1, {4, 1, 0, 1}, ImageIODamagedData},
        {"run after a jump to the row end", 8, 3, 1, {0, 2, 3, 0, 1, 1, 0, 1}, ImageIODamagedData},
        {"absolute run past the row end", 8, 3, 1, {0, 4, 1, 2, 3, 4, 0, 1}, ImageIODamagedData},
        {"4-bit run past the row end", 4, 3, 1, {4, 0x11, 0, 1}, ImageIODamagedData},
        {"4-bit absolute run past the row end",
         4,
         3,
         1,
         {0, 5, 0x12, 0x34, 0x50, 0, 0, 1},
         ImageIODamagedData},
        {"jump past the right edge", 8, 3, 2, {0, 2, 4, 0, 0, 1}, ImageIODamagedData},
        {"jump past the top", 8, 3, 2, {0, 2, 0, 2, 0, 1}, ImageIODamagedData},
        {"no data", 8, 3, 1, {}, ImageIOReadError},
        {"data ends before the last row", 8, 2, 2, {2, 1, 0, 0}, ImageIOReadError},
        {"data ends inside an absolute run", 8, 4, 1, {0, 4, 1, 2}, ImageIOReadError},
        {"data ends before the padding", 8, 3, 1, {0, 3, 1, 2, 3}, ImageIOReadError},
        {"data ends inside a jump", 8, 4, 2, {0, 2, 1}, ImageIOReadError},
        {"run-length code of the other depth", 8, 2, 1, {2, 1, 0, 1}, ImageIOUnsupportedVariant},
    };
    for (const THostileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool otherDepth = c.Expected == ImageIOUnsupportedVariant;
        // For the unsupported case the code of the other depth is chosen, i.e. an 8-bit picture
        // marked as 4-bit runs.
        const uint32_t compression = (c.Bits == 8) != otherDepth ? Rle8 : Rle4;
        const TDecoded decoded(imagelib::ReadBmp,
                               BitmapFile(40, c.Width, c.Height, c.Bits, compression, Ramp(16), c.Data));
        EXPECT_EQ(decoded.Result, c.Expected);
    }
}

TEST(BitmapHeaders, Os2HeadersOfEverySizeAreRead) {
    struct THeaderCase {
        const char* Name;
        uint32_t HeaderSize;
        uint16_t Bits;
        uint32_t Compression;
        std::vector<uint8_t> Pixels; // 3 x 2, top row 1 2 3, bottom row 4 5 6
    };
    // 4 bits a pixel, rows padded to 4 bytes and stored bottom first: 0x45 0x60 holds 4 5 6 and
    // 0x12 0x30 holds 1 2 3.
    const std::vector<uint8_t> plain4 = {0x45, 0x60, 0, 0, 0x12, 0x30, 0, 0};
    // Each row is an absolute run of 3 nibbles in 2 bytes, already even so no padding, then an end
    // of row; the last row ends the picture instead.
    const std::vector<uint8_t> rle4 = {0, 3, 0x45, 0x60, 0, 0, 0, 3, 0x12, 0x30, 0, 1};
    // Every pixel is its own run of length 1.
    const std::vector<uint8_t> rle8 = {1, 4, 1, 5, 1, 6, 0, 0, 1, 1, 1, 2, 1, 3, 0, 1};
    const THeaderCase cases[] = {
        {"1.x core header", 12, 4, 0, plain4},
        {"2.x shortest header", 16, 4, 0, plain4},
        {"2.x header with compression", 20, 4, 0, plain4},
        {"2.x header up to the colour count", 36, 4, 0, plain4},
        {"2.x full header", 64, 4, 0, plain4},
        {"2.x full header, 4-bit runs", 64, 4, Rle4, rle4},
        {"2.x full header, 8-bit runs", 64, 8, Rle8, rle8},
    };
    for (const THeaderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // 16 entries: a full 4-bit table for the headers without a colour count.
        const TDecoded decoded(imagelib::ReadBmp,
                               BitmapFile(c.HeaderSize, 3, 2, c.Bits, c.Compression, Ramp(16), c.Pixels));
        ASSERT_EQ(decoded.Result, ImageIOOk);
        EXPECT_EQ(decoded.Indices(), (std::vector<std::vector<int>>{{1, 2, 3}, {4, 5, 6}}));
        // Pixel (2, 1) is index 6, which Ramp makes red 6, green 12, blue 18.
        EXPECT_EQ(decoded.At(2, 1), (TColour{18, 12, 6, 255}));
    }
    // OS/2's own Huffman and 24-bit run codes are refused as variants.
    for (const auto& [bits, compression] : {std::pair<uint16_t, uint32_t>{1, 3}, {24, 4}})
        EXPECT_EQ(TDecoded(imagelib::ReadBmp, BitmapFile(64, 3, 2, bits, compression, Ramp(bits == 1 ? 2 : 0),
                                                         std::vector<uint8_t>(24)))
                      .Result,
                  ImageIOUnsupportedVariant);
}

} // namespace
