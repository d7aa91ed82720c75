// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ImageLibrary.h"

#include "engine/DIBImageUnit.h"
#include "platform/ProgressLog.h"
#include "platform/codecs/ImageCodecs.h"

#include <gtest/gtest.h>

#include "platform/TempFiles.h"

#include <cstdio>

#include <jpeglib.h>

#include <tiffio.h>
#include <zlib.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::BITMAPINFOHEADER;
using platform::RGBQUAD;

namespace {

// ------------------------------------------------------------------ helpers


// A picture of the given depth whose every pixel differs from its
// neighbours, so that a swapped channel, a flipped row or a shifted column
// shows. 8 bits and less use a palette with distinct colours.
std::unique_ptr<TDIBImage> MakeImage(int width, int height, uint16_t bitCount, bool gray = false) {
    // Every field left unset stays zero through value-initialisation, among them the compression
    // and the colour count.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    // The horizontal and vertical resolutions differ, so a swapped axis shows in the round-trip
    // checks. Those checks allow 20 either way, because some formats keep only whole dots per
    // inch.
    header.biXPelsPerMeter = 2835;
    header.biYPelsPerMeter = 3780;
    auto image = std::make_unique<TDIBImage>();
    // A failed allocation gives nullptr. RoundTrip asserts on it; the other callers dereference
    // the result straight away.
    if (!image->Allocate(header))
        return nullptr;
    // The colour table starts right after the header in Info. It holds 1 << bitCount entries for 8
    // bits and less, for example 16 at 4 bits, and none above 8 bits.
    auto* table = reinterpret_cast<RGBQUAD*>(image->Info + 1);
    const int colours = bitCount <= 8 ? 1 << bitCount : 0;
    // Green alone, 255 - i, already makes every coloured entry distinct. The gray table puts i in
    // all three channels, which the gray PNG, TIFF and JPEG cases rely on.
    for (int i = 0; i < colours; ++i)
        table[i] = gray ? RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0}
                        : RGBQUAD{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13 + 5), 0};
    // Zeroing is needed because the 1-bit and 4-bit cases OR bits into bytes. It also leaves the
    // row padding at zero.
    std::memset(image->Bits, 0, image->ImageSize());
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image->Row(y);
        for (int x = 0; x < width; ++x) {
            // The index walks the table with x and y, for example (2, 1) gives 11. At 8 bits it
            // wraps past 255 by truncation.
            const int v = x * 3 + y * 5;
            switch (bitCount) {
            case 1:
                // A checkerboard of the two table entries, most significant bit first, so pixel 0
                // sits in bit 7 of the byte.
                row[x / 8] |= uint8_t(((x + y) & 1) << (7 - x % 8));
                break;
            case 4:
                // Even columns take the high nibble and odd columns the low one, for example x =
                // 1, y = 0 puts 3 in the low half of byte 0.
                row[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4));
                break;
            case 8:
                row[x] = uint8_t(v);
                break;
            case 16: {
                // Five bits each: x in the low bits (read as blue by ColourAt), y in the middle
                // (green), x + y on top (red). Bit 15 stays zero and the value is stored
                // little-endian.
                const uint16_t p = uint16_t((x & 31) | (y & 31) << 5 | ((x + y) & 31) << 10);
                row[2 * x] = uint8_t(p);
                row[2 * x + 1] = uint8_t(p >> 8);
                break;
            }
            default: {
                // Handles 24 and 32 bits, at bitCount / 8 bytes per pixel, in blue, green, red
                // order. Only 32 bits gets an alpha byte, which varies so a dropped or misplaced
                // alpha shows.
                uint8_t* p = row + x * (bitCount / 8);
                p[0] = uint8_t(x * 9);
                p[1] = uint8_t(y * 11);
                p[2] = uint8_t(x * 5 + y * 3);
                if (bitCount == 32)
                    p[3] = uint8_t(255 - x - y);
            }
            }
        }
    }
    return image;
}

// A smooth picture for lossy coding.
std::unique_ptr<TDIBImage> MakeSmoothImage(int width, int height) {
    // The 24-bit picture from MakeImage supplies only the header and the memory. Every pixel is
    // then overwritten with gradients.
    auto image = MakeImage(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image->Row(y) + 3 * x;
            // Each channel steps by 2 or 1 per pixel and wraps back only now and then. For
            // example, blue goes 188 at x = 74 and then 40 at x = 75, so lossy coders keep the
            // error small.
            p[0] = uint8_t(40 + (x * 2) % 150);
            p[1] = uint8_t(60 + (y * 2) % 120);
            p[2] = uint8_t(200 - (x + y) % 100);
        }
    return image;
}

// Channels are kept in memory order, blue first. Alpha defaults to 255 for depths without one, and
// the defaulted == compares all four channels.
struct TColour {
    uint8_t B = 0, G = 0, R = 0, A = 255;
    friend bool operator==(const TColour&, const TColour&) = default;
};

// The colour of pixel (x, y) whatever the depth.
TColour ColourAt(const TDIBImage& image, int x, int y) {
    const uint8_t* row = image.Row(y);
    const auto* table = reinterpret_cast<const RGBQUAD*>(image.Info + 1);
    // Table entries give their three colours and a fixed alpha of 255; the reserved byte is
    // ignored.
    auto indexed = [&](int i) { return TColour{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed, 255}; };
    switch (image.BitCount()) {
    case 1:
        // Reads the same bit and nibble order that MakeImage writes.
        return indexed((row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
        return indexed((row[x / 2] >> (x % 2 ? 0 : 4)) & 15);
    case 8:
        return indexed(row[x]);
    case 16: {
        // The two bytes are joined little-endian, matching what MakeImage stores.
        const unsigned p = row[2 * x] | row[2 * x + 1] << 8;
        // Widens 0..31 to 0..255 with rounding: 31 gives 7920 / 31 = 255 and 16 gives 4095 / 31 =
        // 132. The round trips expect 16-bit sources back as 24 bits with tolerance 0, so the
        // library's widening must match this exactly.
        auto widen = [](unsigned five) { return uint8_t((five * 255 + 15) / 31); };
        return TColour{widen(p & 31), widen(p >> 5 & 31), widen(p >> 10 & 31), 255};
    }
    case 24:
        return TColour{row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
    default:
        // Any other depth is read as four bytes with a stored alpha, which is the 32-bit layout.
        return TColour{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
}

// Largest difference of any channel between two pictures of the same size;
// alpha only when both carry it.
int MaxDifference(const TDIBImage& a, const TDIBImage& b) {
    // The loops run over the size of a, so b must be at least as large. RoundTrip asserts equal
    // sizes first.
    int worst = 0;
    // A 32-bit source loaded back as 24 bits, such as pcx32, is compared on colour alone.
    const bool alpha = a.BitCount() == 32 && b.BitCount() == 32;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const TColour p = ColourAt(a, x, y), q = ColourAt(b, x, y);
            worst = std::max({worst, std::abs(p.B - q.B), std::abs(p.G - q.G), std::abs(p.R - q.R),
                              alpha ? std::abs(p.A - q.A) : 0});
        }
    return worst;
}

int32_t Export(const TDIBImage& image, const std::string& path, uint32_t extraFlags = 0,
               TProgressLog* log = nullptr) {
    TImageIORecord record;
    // ExportFlags is always included; the caller's flags add the format options, such as the
    // quality or the TIFF compression.
    record.Flags = ExportFlags | extraFlags;
    record.FileName = path.c_str();
    // A picture with a packed memory block is passed as that block. Otherwise, as for a DIB
    // section, the header and pixel pointers go in their place.
    record.Dib = image.MemoryHandle;
    if (!record.Dib) {
        record.Info = image.Info;
        record.Bits = image.Bits;
    }
    if (log) {
        // The log travels as integer data and is handed back to TProgressLog::Callback with every
        // report.
        record.Progress = TProgressLog::Callback;
        record.ProgressData = reinterpret_cast<intptr_t>(log);
    }
    return ipExportInd(&record);
}

// The library's result and the image it returned, adopted.
int32_t Import(const std::string& path, TDIBImage& image, TProgressLog* log = nullptr) {
    TImageIORecord record;
    record.Flags = ImportFlags;
    record.FileName = path.c_str();
    if (log) {
        record.Progress = TProgressLog::Callback;
        record.ProgressData = reinterpret_cast<intptr_t>(log);
    }
    // On success the record must carry an unlocked block, which the image adopts. If it cannot be
    // adopted, the block is freed here and a library error is returned, so the caller's equality
    // assertion fails as well.
    const int32_t result = ipImportInd(&record);
    if (result == ImageIOOk) {
        EXPECT_NE(record.Dib, nullptr);
        EXPECT_EQ(platform::BlockLockCount(record.Dib), 0);
        if (!image.AttachGlobal(record.Dib)) {
            platform::FreeBlock(record.Dib);
            ADD_FAILURE() << "the returned block is not a packed DIB";
            return ImageIOLibraryError;
        }
    } else {
        // On any failure the library must hand back no block at all.
        EXPECT_EQ(record.Dib, nullptr);
    }
    return result;
}

class ImageLibrary : public testing::Test {
protected:
    // Each test writes into its own temporary folder. File builds paths inside it, and Path is
    // used to count what is left there.
    TempFolder Folder{"imagelib"};
};

// ------------------------------------------------------------ round trips

struct TRoundTrip {
    // Used both as the test's printed name and as its parameter name, so every entry must be
    // unique.
    const char* Name;
    const char* Extension;
    uint16_t BitCount;
    bool Gray;
    uint32_t Flags;
    // Differs from BitCount where the format stores another depth, for example 4-bit BMP comes
    // back as 8 bits.
    uint16_t ExpectedBitCount; // what the file gives back
    // A value above zero also switches the source to the smooth 24-bit picture, so BitCount and
    // Gray are then unused.
    int Tolerance;             // largest channel difference allowed
};

// Lets the test framework print the case by its name instead of its raw bytes.
void PrintTo(const TRoundTrip& c, std::ostream* out) {
    *out << c.Name;
}

class RoundTrip : public ImageLibrary, public testing::WithParamInterface<TRoundTrip> {};

TEST_P(RoundTrip, GivesThePictureBack) {
    const TRoundTrip& c = GetParam();
    // Odd sizes: rows with and without padding, a single row and column.
    for (const auto& [width, height] :
         {std::pair{13, 7}, std::pair{1, 1}, std::pair{64, 3}, std::pair{5, 40}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const auto source =
            c.Tolerance > 0 ? MakeSmoothImage(width, height) : MakeImage(width, height, c.BitCount, c.Gray);
        ASSERT_TRUE(source);
        // One file name per format; each size overwrites the previous file.
        const std::string path = Folder.File(std::string("picture") + c.Extension);
        // Each case runs the same path: build, export with the case's flags, import, then compare
        // size, depth, pixels and resolution.
        ASSERT_EQ(Export(*source, path, c.Flags), ImageIOOk);
        TDIBImage loaded;
        ASSERT_EQ(Import(path, loaded), ImageIOOk);
        ASSERT_EQ(loaded.Width(), width);
        ASSERT_EQ(loaded.Height(), height);
        EXPECT_EQ(loaded.BitCount(), c.ExpectedBitCount);
        // With a tolerance of 0 every pixel must match exactly, after widening through the palette
        // or the 5-bit channels.
        EXPECT_LE(MaxDifference(*source, loaded), c.Tolerance);
        // The resolution travels with the picture (as whole dots per inch
        // where the format stores those).
        EXPECT_NEAR(loaded.Info->biXPelsPerMeter, 2835, 20);
        EXPECT_NEAR(loaded.Info->biYPelsPerMeter, 3780, 20);
    }
}

constexpr uint32_t Quality(int level) {
    // Puts the level into the flag bits from JPEGQualityShift upward. The tests use levels 1 to 9.
    return uint32_t(level) << JPEGQualityShift;
}

// The table records each depth change the formats make: 1 and 4 bits grow to 8 in BMP, PNG and
// PCX, and to 24 in TIFF. 16 bits grows to 24, and PCX drops the alpha of 32 bits. Upper-case
// extensions check that the format is matched without regard to case. Only the JPEG rows allow a
// difference.
INSTANTIATE_TEST_SUITE_P(
    AllFormats, RoundTrip,
    testing::Values(
        TRoundTrip{"bmp24", ".bmp", 24, false, 0, 24, 0}, TRoundTrip{"bmp8", ".bmp", 8, false, 0, 8, 0},
        TRoundTrip{"bmp32", ".bmp", 32, false, 0, 32, 0}, TRoundTrip{"bmp4", ".bmp", 4, false, 0, 8, 0},
        TRoundTrip{"bmp1", ".bmp", 1, false, 0, 8, 0}, TRoundTrip{"bmp16", ".bmp", 16, false, 0, 24, 0},
        TRoundTrip{"pcx24", ".pcx", 24, false, 0, 24, 0}, TRoundTrip{"pcx8", ".pcx", 8, false, 0, 8, 0},
        TRoundTrip{"pcx4", ".pcx", 4, false, 0, 8, 0}, TRoundTrip{"pcx32", ".pcx", 32, false, 0, 24, 0},
        TRoundTrip{"png24", ".png", 24, false, 0, 24, 0},
        TRoundTrip{"png24interlaced", ".PNG", 24, false, FlagPNGInterlaced, 24, 0},
        TRoundTrip{"png8", ".png", 8, false, 0, 8, 0},
        TRoundTrip{"png8interlaced", ".png", 8, false, FlagPNGInterlaced, 8, 0},
        TRoundTrip{"png8gray", ".png", 8, true, 0, 8, 0}, TRoundTrip{"png32", ".png", 32, false, 0, 32, 0},
        TRoundTrip{"png1", ".png", 1, false, 0, 8, 0}, TRoundTrip{"png4", ".png", 4, false, 0, 8, 0},
        TRoundTrip{"png16", ".png", 16, false, 0, 24, 0},
        TRoundTrip{"tif24", ".tif", 24, false, FlagTIFFUncompressed, 24, 0},
        TRoundTrip{"tif24packbits", ".Tif", 24, false, FlagTIFFPackbits, 24, 0},
        TRoundTrip{"tif8", ".tif", 8, false, FlagTIFFPackbits, 8, 0},
        TRoundTrip{"tif8gray", ".tif", 8, true, 0, 8, 0}, TRoundTrip{"tif32", ".tif", 32, false, 0, 32, 0},
        TRoundTrip{"tif4", ".tif", 4, false, 0, 24, 0}, TRoundTrip{"tif1", ".tif", 1, false, 0, 24, 0},
        TRoundTrip{"jpg24", ".jpg", 24, false, Quality(9), 24, 12},
        TRoundTrip{"jpg24low", ".JPG", 24, false, Quality(1), 24, 40}),
    [](const testing::TestParamInfo<TRoundTrip>& info) { return std::string(info.param.Name); });

TEST_F(ImageLibrary, GrayAndPalettedPicturesMakeValidJpegs) {
    // A gray table becomes a one-channel JPEG and comes back 8-bit gray; any
    // other table is written through its colours.
    const std::string path = Folder.File("gray.jpg");
    // A gray table, so the JPEG must come back with 8 bits, within 20 per channel.
    const auto gray = MakeImage(16, 16, 8, true);
    ASSERT_EQ(Export(*gray, path, Quality(9)), ImageIOOk);
    TDIBImage loaded;
    ASSERT_EQ(Import(path, loaded), ImageIOOk);
    EXPECT_EQ(loaded.BitCount(), 8);
    EXPECT_LE(MaxDifference(*gray, loaded), 20);

    // Same path and same target image: the coloured picture replaces the gray one.
    const auto paletted = MakeImage(16, 16, 8);
    ASSERT_EQ(Export(*paletted, path, Quality(9)), ImageIOOk);
    ASSERT_EQ(Import(path, loaded), ImageIOOk);
    EXPECT_EQ(loaded.BitCount(), 24);
}

TEST_F(ImageLibrary, ExportsPicturesHeldAsDibSections) {
    const auto packed = MakeImage(9, 4, 24);
    TDIBImage section;
    // The section takes its header from the packed picture and a copy of its pixels. The assertion
    // on MemoryHandle makes sure Export takes the pointer branch.
    ASSERT_TRUE(section.CreateSection(reinterpret_cast<const platform::BITMAPINFO*>(packed->Info)));
    std::memcpy(section.Bits, packed->Bits, packed->ImageSize());
    ASSERT_EQ(section.MemoryHandle, nullptr);
    // JPEG is left out because the comparison requires exact pixels.
    for (const char* name : {"section.bmp", "section.png", "section.tif", "section.pcx"}) {
        const std::string path = Folder.File(name);
        ASSERT_EQ(Export(section, path), ImageIOOk) << name;
        TDIBImage loaded;
        ASSERT_EQ(Import(path, loaded), ImageIOOk) << name;
        EXPECT_EQ(MaxDifference(*packed, loaded), 0) << name;
    }
}

TEST_F(ImageLibrary, JpegQualityFollowsTheLevel) {
    const auto image = MakeSmoothImage(200, 120);
    std::vector<std::size_t> sizes;
    // File size must rise strictly from level 1 to 5 to 9.
    for (int level : {1, 5, 9}) {
        const std::string path = Folder.File("q" + std::to_string(level) + ".jpg");
        ASSERT_EQ(Export(*image, path, Quality(level)), ImageIOOk);
        sizes.push_back(fs::file_size(path));
    }
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_LT(sizes[1], sizes[2]);
}

// Coded into memory, every format gives the very bytes it writes to a file;
// the TIFF writer seeks back and forth, which the memory stream must follow.
TEST_F(ImageLibrary, ExportsToMemoryAsToAFile) {
    const auto image = MakeSmoothImage(2100, 1100); // large enough for JPEG strips
    for (const char* extension : {".jpg", ".png", ".tif", ".bmp", ".pcx"}) {
        SCOPED_TRACE(extension);
        const std::string path = Folder.File(std::string("same") + extension);
        // TIFF is written with PackBits; every other format gets the level 7 quality flag.
        const uint32_t flags = std::string(extension) == ".tif" ? FlagTIFFPackbits : Quality(7);
        ASSERT_EQ(Export(*image, path, flags), ImageIOOk);
        // Built by hand with the same flags, file name and block as the file export, so the two
        // outputs can be compared byte for byte.
        TImageIORecord record;
        record.Flags = ExportFlags | flags;
        record.FileName = path.c_str();
        record.Dib = image->MemoryHandle;
        std::vector<uint8_t> encoded;
        ASSERT_EQ(ipExportToMemory(&record, encoded), ImageIOOk);
        const std::vector<uint8_t> written = ReadBytes(path);
        // Sizes are checked first, so mismatch never reads past the end of the written bytes.
        ASSERT_EQ(encoded.size(), written.size());
        const auto differ = std::mismatch(encoded.begin(), encoded.end(), written.begin());
        // Equal to the size when the bytes agree. Otherwise the failure prints the offset of the
        // first differing byte.
        EXPECT_EQ(differ.first - encoded.begin(), std::ptrdiff_t(encoded.size())) << "first difference";
    }
}

TEST_F(ImageLibrary, FlagsChooseTiffCompressionAndPngInterlacing) {
    const auto image = MakeImage(64, 64, 8);
    // Rows of 64 equal bytes whose value changes every 8 rows.
    for (int i = 0; i < 64; ++i) // long runs for PackBits
        std::memset(image->Row(i), i / 8, 64);
    ASSERT_EQ(Export(*image, Folder.File("plain.tif"), FlagTIFFUncompressed), ImageIOOk);
    ASSERT_EQ(Export(*image, Folder.File("packed.tif"), FlagTIFFPackbits), ImageIOOk);
    // libtiff reads the compression tag directly, apart from the library under test.
    std::unique_ptr<TIFF, void (*)(TIFF*)> plain(TIFFOpen(Folder.File("plain.tif").c_str(), "r"), TIFFClose);
    std::unique_ptr<TIFF, void (*)(TIFF*)> packed(TIFFOpen(Folder.File("packed.tif").c_str(), "r"),
                                                  TIFFClose);
    ASSERT_TRUE(plain && packed);
    uint16_t compression = 0;
    TIFFGetField(plain.get(), TIFFTAG_COMPRESSION, &compression);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    TIFFGetField(packed.get(), TIFFTAG_COMPRESSION, &compression);
    EXPECT_EQ(compression, COMPRESSION_PACKBITS);

    // No flags gives a plain PNG, the same picture with FlagPNGInterlaced an interlaced one.
    ASSERT_EQ(Export(*image, Folder.File("plain.png")), ImageIOOk);
    ASSERT_EQ(Export(*image, Folder.File("interlaced.png"), FlagPNGInterlaced), ImageIOOk);
    // The interlace method is the last byte of the header chunk.
    EXPECT_EQ(ReadBytes(Folder.File("plain.png"))[28], 0);
    EXPECT_EQ(ReadBytes(Folder.File("interlaced.png"))[28], 1);
}

// ------------------------------------------------------------ file variants

std::vector<uint8_t> BmpFile(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                             const std::vector<uint32_t>& table, const std::vector<uint8_t>& pixels,
                             uint32_t headerSize = 40, const std::vector<uint32_t>& masks = {}) {
    // A 14-byte file header followed by an info header of headerSize bytes. Fields not written
    // stay zero, the image size among them.
    std::vector<uint8_t> bytes(14 + headerSize);
    // BMP fields are little-endian; put32 writes the low half first.
    auto put16 = [&](std::size_t at, uint32_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](std::size_t at, uint32_t v) {
        put16(at, v);
        put16(at + 2, v >> 16);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The size of the info header, which is then filled with width, height, one plane, the depth
    // and the compression.
    put32(14, headerSize);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    put16(26, 1);
    put16(28, bits);
    put32(30, compression);
    // The table length goes in as the colour count, so an empty table writes 0.
    put32(46, uint32_t(table.size()));
    // A mask goes into the header when the header is long enough; otherwise it is appended after
    // it. With 40 bytes all three masks follow at 54, 58 and 62; with 124 all four lie inside, at
    // 54 to 66.
    for (std::size_t i = 0; i < masks.size(); ++i) {
        if (headerSize >= 52 + 4 * i) {
            put32(14 + 40 + 4 * i, masks[i]);
        } else {
            bytes.resize(bytes.size() + 4);
            put32(bytes.size() - 4, masks[i]);
        }
    }
    for (uint32_t entry : table) {
        bytes.resize(bytes.size() + 4);
        put32(bytes.size() - 4, entry);
    }
    // The pixel offset is written only after the masks and the table have been placed, and the
    // file size only after the pixels.
    put32(10, uint32_t(bytes.size()));
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    put32(2, uint32_t(bytes.size()));
    return bytes;
}

TEST_F(ImageLibrary, ReadsBitmapVariants) {
    const std::string path = Folder.File("variant.bmp");
    TDIBImage image;

    // Top-down rows: the first stored row is the top one.
    WriteBytes(path, BmpFile(1, -2, 24, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}));
    ASSERT_EQ(Import(path, image), ImageIOOk);
    EXPECT_EQ(ColourAt(image, 0, 0), (TColour{1, 2, 3, 255}));
    EXPECT_EQ(ColourAt(image, 0, 1), (TColour{4, 5, 6, 255}));

    // 8 bits with a short table: indices beyond it are black, never beyond
    // the table in memory.
    WriteBytes(path, BmpFile(2, 1, 8, 0, {0x00112233}, {0, 200, 0, 0}));
    ASSERT_EQ(Import(path, image), ImageIOOk);
    EXPECT_EQ(image.BitCount(), 8);
    // The loaded table is always full length, 256 entries at 8 bits.
    EXPECT_EQ(image.Info->biClrUsed, 256u);
    EXPECT_EQ(ColourAt(image, 0, 0), (TColour{0x33, 0x22, 0x11, 255}));
    EXPECT_EQ(ColourAt(image, 1, 0), (TColour{0, 0, 0, 255}));

    // 5-6-5 bit fields after a plain header.
    const uint16_t white = 0xFFFF, red = 0xF800;
    // Compression 3 with a 40-byte header, so the masks are appended after it. 0xFFFF is white and
    // 0xF800 red under these masks, and the result is widened to 24 bits.
    WriteBytes(path, BmpFile(2, 1, 16, 3, {},
                             {uint8_t(white), uint8_t(white >> 8), uint8_t(red), uint8_t(red >> 8)}, 40,
                             {0xF800, 0x07E0, 0x001F}));
    ASSERT_EQ(Import(path, image), ImageIOOk);
    EXPECT_EQ(image.BitCount(), 24);
    EXPECT_EQ(ColourAt(image, 0, 0), (TColour{255, 255, 255, 255}));
    EXPECT_EQ(ColourAt(image, 1, 0), (TColour{0, 0, 255, 255}));

    // A version 5 header with an alpha mask keeps the alpha.
    WriteBytes(path, BmpFile(1, 1, 32, 3, {}, {10, 20, 30, 40}, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}));
    ASSERT_EQ(Import(path, image), ImageIOOk);
    EXPECT_EQ(image.BitCount(), 32);
    EXPECT_EQ(ColourAt(image, 0, 0), (TColour{10, 20, 30, 40}));

    // An embedded PNG is a variant the library does not read.
    WriteBytes(path, BmpFile(1, 1, 0, 5, {}, {0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(Import(path, image), ImageIOUnsupportedVariant);
}

TEST_F(ImageLibrary, ReadsTiffVariantsThroughRgba) {
    // Tiles, separate planes and 16-bit samples come back as 24 bits.
    const auto source = MakeImage(20, 10, 24);
    struct TVariant {
        const char* Name;
        bool Tiled;
        bool Separate;
        uint16_t Bits;
        uint16_t Compression;
    };
    // Each case is a layout the test must read through libtiff's RGBA path: LZW tiles, deflate
    // separate planes, and 16-bit samples.
    for (const TVariant v : {TVariant{"tiled", true, false, 8, COMPRESSION_LZW},
                             TVariant{"planes", false, true, 8, COMPRESSION_ADOBE_DEFLATE},
                             TVariant{"deep", false, false, 16, COMPRESSION_NONE}}) {
        SCOPED_TRACE(v.Name);
        const std::string path = Folder.File(std::string(v.Name) + ".tif");
        {
            // The scope closes the TIFF so it is complete on disk before the import.
            std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
            ASSERT_TRUE(tiff);
            TIFF* t = tiff.get();
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 20);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, 10);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, v.Bits);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(t, TIFFTAG_COMPRESSION, v.Compression);
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, v.Separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
            // TIFF RGB stores red first, so channel 0 is red, taken from the source picture.
            auto sample = [&](int x, int y, int channel) {
                const TColour colour = ColourAt(*source, x, y);
                return channel == 0 ? colour.R : channel == 1 ? colour.G : colour.B;
            };
            if (v.Tiled) {
                // Two 16 x 16 tiles cover the 20 columns, at x = 0 and x = 16; the second holds 4
                // real columns. The unused part of each tile stays zero.
                TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
                TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
                std::vector<uint8_t> tile(16 * 16 * 3);
                for (int tx = 0; tx < 20; tx += 16) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int y = 0; y < 10; ++y)
                        for (int x = tx; x < std::min(tx + 16, 20); ++x)
                            for (int c = 0; c < 3; ++c)
                                tile[(y * 16 + x - tx) * 3 + c] = sample(x, y, c);
                    ASSERT_GE(TIFFWriteTile(t, tile.data(), uint32_t(tx), 0, 0, 0), 0);
                }
            } else if (v.Separate) {
                std::vector<uint8_t> line(20);
                // Plane by plane: every row of red, then every row of green, then every row of
                // blue, each with its sample index.
                for (int c = 0; c < 3; ++c)
                    for (int y = 0; y < 10; ++y) {
                        for (int x = 0; x < 20; ++x)
                            line[x] = sample(x, y, c);
                        ASSERT_GE(TIFFWriteScanline(t, line.data(), uint32_t(y), uint16_t(c)), 0);
                    }
            } else {
                std::vector<uint16_t> line(60);
                for (int y = 0; y < 10; ++y) {
                    for (int x = 0; x < 20; ++x)
                        for (int c = 0; c < 3; ++c)
                            line[x * 3 + c] = uint16_t(sample(x, y, c) * 257);
                    ASSERT_GE(TIFFWriteScanline(t, line.data(), uint32_t(y), 0), 0);
                }
            }
        }
        TDIBImage loaded;
        ASSERT_EQ(Import(path, loaded), ImageIOOk);
        EXPECT_EQ(loaded.BitCount(), 24);
        EXPECT_EQ(MaxDifference(*source, loaded), 0);
    }
}

TEST_F(ImageLibrary, ReadsCmykJpegsAsColour) {
    // libjpeg marks CMYK files as Adobe's, whose ink is stored inverted (255
    // is no ink): full magenta alone shows as red and blue without green.
    const std::string path = Folder.File("cmyk.jpg");
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file);
        jpeg_compress_struct info{};
        jpeg_error_mgr error{};
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, file);
        info.image_width = 16;
        info.image_height = 16;
        info.input_components = 4;
        info.in_color_space = JCS_CMYK;
        jpeg_set_defaults(&info);
        // Quality 100 keeps the decoded colour within the 3 allowed below.
        jpeg_set_quality(&info, 100, TRUE);
        jpeg_start_compress(&info, TRUE);
        std::vector<uint8_t> row(16 * 4);
        for (int x = 0; x < 16; ++x) {
            row[4 * x] = 255;     // no cyan
            row[4 * x + 1] = 0;   // full magenta
            row[4 * x + 2] = 255; // no yellow
            row[4 * x + 3] = 255; // no black
        }
        for (int y = 0; y < 16; ++y) {
            // The same solid row makes every one of the 16 lines.
            JSAMPROW rows[] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::fclose(file);
    }
    TDIBImage loaded;
    ASSERT_EQ(Import(path, loaded), ImageIOOk);
    ASSERT_EQ(loaded.BitCount(), 24);
    // A pixel in the middle, away from any block edge effects.
    const TColour colour = ColourAt(loaded, 8, 8);
    EXPECT_NEAR(colour.R, 255, 3);
    EXPECT_NEAR(colour.G, 0, 3);
    EXPECT_NEAR(colour.B, 255, 3);
}

// ------------------------------------------------------------ progress and stop

TEST_F(ImageLibrary, ReportsProgressAsTheRowsGoBy) {
    // 300 rows give the writers and readers room to report many times; each log must hold more
    // than 10 reports.
    const auto image = MakeImage(40, 300, 24);
    for (const char* name : {"p.bmp", "p.jpg", "p.tif", "p.png", "p.pcx"}) {
        SCOPED_TRACE(name);
        TProgressLog written, read;
        ASSERT_EQ(Export(*image, Folder.File(name), 0, &written), ImageIOOk);
        TDIBImage loaded;
        ASSERT_EQ(Import(Folder.File(name), loaded, &read), ImageIOOk);
        for (const auto* log : {&written, &read}) {
            ASSERT_GT(log->Percents.size(), 10u);
            // Reports must never go backwards and must end at exactly 100.
            EXPECT_TRUE(std::is_sorted(log->Percents.begin(), log->Percents.end()));
            EXPECT_EQ(log->Percents.back(), 100);
        }
    }
}

TEST_F(ImageLibrary, StoppedSaveLeavesTheOldFileAndNothingElse) {
    const auto image = MakeImage(40, 300, 24);
    for (const char* name : {"s.bmp", "s.jpg", "s.tif", "s.png", "s.pcx"}) {
        SCOPED_TRACE(name);
        const std::string path = Folder.File(name);
        // Three bytes of old content, which a stopped save must leave as they are.
        WriteBytes(path, {'o', 'l', 'd'});
        TProgressLog log;
        // The export must give ImageIOAbandoned, with the last report at 50 or more and below 100.
        log.StopAt = 50;
        EXPECT_EQ(Export(*image, path, 0, &log), ImageIOAbandoned);
        EXPECT_GE(log.Percents.back(), 50);
        EXPECT_LT(log.Percents.back(), 100);
        EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder.Path), fs::directory_iterator()), 5);
}

TEST_F(ImageLibrary, StoppedOpenReturnsNoImage) {
    const auto image = MakeImage(40, 300, 24);
    for (const char* name : {"o.bmp", "o.jpg", "o.tif", "o.png", "o.pcx"}) {
        SCOPED_TRACE(name);
        // Written without a log, so only the import is stopped.
        ASSERT_EQ(Export(*image, Folder.File(name)), ImageIOOk);
        TProgressLog log;
        log.StopAt = 30;
        TDIBImage loaded;
        EXPECT_EQ(Import(Folder.File(name), loaded, &log), ImageIOAbandoned);
        // A stopped open must leave the target empty; Import also checks that no block came back.
        EXPECT_TRUE(loaded.IsEmpty());
        EXPECT_GE(log.Percents.back(), 30);
        EXPECT_LT(log.Percents.back(), 100);
    }
}

// ------------------------------------------------------------ failures

TEST_F(ImageLibrary, RefusesMalformedRequests) {
    const auto image = MakeImage(4, 4, 24);
    const std::string path = Folder.File("x.bmp");
    TImageIORecord record;
    record.FileName = path.c_str();
    // With a wrong record size both calls are refused, as is a null record. RecordSize then
    // becomes sizeof record, so the later refusals come from the content alone.
    record.RecordSize = 152 + 4;
    EXPECT_EQ(ipImportInd(&record), ImageIOLibraryError);
    EXPECT_EQ(ipExportInd(&record), ImageIOLibraryError);
    EXPECT_EQ(ipImportInd(nullptr), ImageIOLibraryError);
    record.RecordSize = sizeof record;
    record.FileName = nullptr;
    EXPECT_EQ(ipImportInd(&record), ImageIOLibraryError);
    // Export of nothing: no block and no pointers.
    record.FileName = path.c_str();
    // The default record carries no block and no pointers. Export refuses it and creates no file.
    EXPECT_EQ(ipExportInd(&record), ImageIOLibraryError);
    EXPECT_FALSE(fs::exists(path));
    // A block whose header promises more rows than it holds.
    platform::UniqueMemoryBlock shortBlock(platform::AllocateBlock(sizeof(BITMAPINFOHEADER) + 10, true));
    auto* header = static_cast<BITMAPINFOHEADER*>(platform::LockBlock(shortBlock.get()));
    *header = *image->Info;
    platform::UnlockBlock(shortBlock.get());
    record.Dib = shortBlock.get();
    EXPECT_EQ(ipExportInd(&record), ImageIOLibraryError);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ImageLibrary, ChoosesTheFormatByTheExtensionAlone) {
    // Only the last extension counts, in any case, and only the short forms: .jpeg and .tiff are
    // unknown, and a dot in a folder name is ignored.
    EXPECT_EQ(ImageFileFormatOf("/a/b/photo.JPG"), TImageFileFormat::Jpeg);
    EXPECT_EQ(ImageFileFormatOf("photo.jpeg"), TImageFileFormat::None);
    EXPECT_EQ(ImageFileFormatOf("photo.tiff"), TImageFileFormat::None);
    EXPECT_EQ(ImageFileFormatOf("/a.bmp/photo"), TImageFileFormat::None);
    EXPECT_EQ(ImageFileFormatOf("x.tar.pcx"), TImageFileFormat::Pcx);

    const auto image = MakeImage(4, 4, 24);
    // An unknown extension cannot be stored. A PNG renamed to .jpeg is reported as not this format
    // on import.
    EXPECT_EQ(Export(*image, Folder.File("photo.jpeg")), ImageIOCannotStore);
    ASSERT_EQ(Export(*image, Folder.File("photo.png")), ImageIOOk);
    fs::rename(Folder.File("photo.png"), Folder.File("photo.jpeg"));
    TDIBImage loaded;
    EXPECT_EQ(Import(Folder.File("photo.jpeg"), loaded), ImageIONotThisFormat);
}

TEST_F(ImageLibrary, FileErrorsHaveTheirCodes) {
    const auto image = MakeImage(4, 4, 24);
    TDIBImage loaded;
    EXPECT_EQ(Import(Folder.File("missing.bmp"), loaded), ImageIOCannotOpen);
    fs::create_directory(Folder.File("folder.bmp"));
    // A folder under an image's name cannot be opened, just like a missing file.
    EXPECT_EQ(Import(Folder.File("folder.bmp"), loaded), ImageIOCannotOpen);
    // A pipe under an image's name is refused at once, not waited on.
    ASSERT_EQ(mkfifo(Folder.File("pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(Import(Folder.File("pipe.png"), loaded), ImageIOCannotOpen);
    // Saving onto a folder's name fails and leaves the folder as it was; so does saving into a
    // folder that does not exist.
    EXPECT_EQ(Export(*image, Folder.File("folder.bmp")), ImageIOCannotCreate);
    EXPECT_TRUE(fs::is_directory(Folder.File("folder.bmp")));
    EXPECT_EQ(Export(*image, Folder.File("no/such/folder.bmp")), ImageIOCannotCreate);
}

// A full disk, played by a file size limit: the save fails with a write
// error, the old file is untouched and no temporary file remains.
TEST_F(ImageLibrary, FullDiskLeavesTheOldFile) {
    const auto image = MakeImage(300, 300, 24);
    // Once the limit is passed, an ignored SIGXFSZ makes the write fail with an error instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const char* name : {"d.bmp", "d.jpg", "d.tif", "d.png", "d.pcx"}) {
        SCOPED_TRACE(name);
        const std::string path = Folder.File(name);
        WriteBytes(path, {'o', 'l', 'd'});
        rlimit previous{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        // Only the soft limit drops, to 1000 bytes, which the export must overrun.
        small.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int32_t result = Export(*image, path);
        // The old limit comes back before the checks, so the file is read and the next format
        // written under the normal limit.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
        EXPECT_EQ(result, ImageIOWriteError);
        EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
    // Restores the default handling once every format has run.
    std::signal(SIGXFSZ, SIG_DFL);
    // Only the five old files may remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder.Path), fs::directory_iterator()), 5);
}

TEST_F(ImageLibrary, ForeignFilesAreNotThisFormat) {
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'};
    for (const char* name : {"t.bmp", "t.jpg", "t.tif", "t.png", "t.pcx"}) {
        // Twelve bytes of text, then an empty file: both must be reported as not this format, for
        // every extension.
        WriteBytes(Folder.File(name), text);
        TDIBImage loaded;
        EXPECT_EQ(Import(Folder.File(name), loaded), ImageIONotThisFormat) << name;
        WriteBytes(Folder.File(name), {});
        EXPECT_EQ(Import(Folder.File(name), loaded), ImageIONotThisFormat) << name;
    }
}

// Every cut of a valid file gives an error and never a crash, unless only
// what follows the pixels is missing (the end marker of a JPEG, the end
// chunk of a PNG); cuts inside the pixel data give the read error.
TEST_F(ImageLibrary, TruncatedFilesGiveReadErrors) {
    const auto image = MakeSmoothImage(64, 48);
    // The second value is how many final bytes may be cut without an error: the JPEG's 2-byte end
    // marker and the PNG's 12-byte end chunk (length, type and checksum).
    const std::pair<const char*, std::size_t> files[] = {
        {"c.bmp", 0}, {"c.jpg", 2}, {"c.tif", 0}, {"c.png", 12}, {"c.pcx", 0}};
    for (const auto& [name, trailer] : files) {
        SCOPED_TRACE(name);
        const std::string path = Folder.File(name);
        // One flag set serves all five formats: the quality for JPEG, PackBits for TIFF.
        ASSERT_EQ(Export(*image, path, Quality(8) | FlagTIFFPackbits), ImageIOOk);
        const std::vector<uint8_t> whole = ReadBytes(path);
        const std::string cutPath = Folder.File(std::string("cut-") + name);
        // Steps by a 97th of the file, at least 1, so about 97 cuts. For example, a 970-byte file
        // with no trailer is cut at 1, 11, ..., 961.
        for (std::size_t length = 1; length < whole.size() - trailer;
             length += std::max<std::size_t>(1, whole.size() / 97)) {
            WriteBytes(cutPath, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(length)));
            TDIBImage loaded;
            const int32_t result = Import(cutPath, loaded);
            EXPECT_NE(result, ImageIOOk) << length;
            // A fresh image for each cut must stay empty after the failure.
            EXPECT_TRUE(loaded.IsEmpty());
        }
        // Half the file: well inside the pixels.
        WriteBytes(cutPath,
                   std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)));
        TDIBImage loaded;
        EXPECT_EQ(Import(cutPath, loaded), ImageIOReadError);
    }
}

// Small files that announce huge pictures are refused before any memory is
// taken for the pixels.
TEST_F(ImageLibrary, HugeAnnouncedSizesAreRefused) {
    TDIBImage loaded;
    const std::string bmp = Folder.File("huge.bmp");
    // The header announces 60000 × 60000 at 24 bits over only 64 bytes of pixels, and the result
    // must be a read error.
    WriteBytes(bmp, BmpFile(60000, 60000, 24, 0, {}, std::vector<uint8_t>(64)));
    EXPECT_EQ(Import(bmp, loaded), ImageIOReadError);

    // A PNG header of 60000 x 60000 (with its checksum) and a few bytes of data.
    const auto small = MakeImage(8, 8, 24);
    const std::string png = Folder.File("huge.png");
    ASSERT_EQ(Export(*small, png), ImageIOOk);
    std::vector<uint8_t> bytes = ReadBytes(png);
    // 60000 is 0xEA60. The header chunk's data starts at 16, after the 8-byte signature and the
    // length and type fields.
    for (int i : {16, 20}) { // width and height of the header chunk, big-endian
        bytes[i] = 0;
        bytes[i + 1] = 0;
        bytes[i + 2] = 0xEA;
        bytes[i + 3] = 0x60;
    }
    // The checksum covers the 4-byte type and the 13 data bytes, 17 in all from offset 12. It is
    // stored big-endian right after them, at 29.
    const uLong crc = crc32(0, bytes.data() + 12, 17); // chunk type and data
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = uint8_t(crc >> (24 - 8 * i));
    WriteBytes(png, bytes);
    EXPECT_EQ(Import(png, loaded), ImageIOReadError);

    // Beyond the library's limits a picture is refused as too large even
    // when the file could hold it.
    const auto image = MakeImage(300, 200, 24);
    for (const char* name : {"l.bmp", "l.jpg", "l.tif", "l.png", "l.pcx"}) {
        ASSERT_EQ(Export(*image, Folder.File(name)), ImageIOOk);
        // Each limit is lowered alone and the saved limits are put back after every import, so the
        // other check and later tests see the originals.
        const imagelib::TImageLimits saved = imagelib::ImageLimits();
        imagelib::ImageLimits().MaxSide = 250;
        const int32_t bySide = Import(Folder.File(name), loaded);
        imagelib::ImageLimits() = saved;
        imagelib::ImageLimits().MaxPixelBytes = 100000;
        const int32_t byBytes = Import(Folder.File(name), loaded);
        imagelib::ImageLimits() = saved;
        // 300 exceeds the side limit of 250, and 300 × 200 × 3 = 180000 pixel bytes exceed 100000,
        // so both refusals report ImageIONoMemory although the files are valid.
        EXPECT_EQ(bySide, ImageIONoMemory) << name;
        EXPECT_EQ(byBytes, ImageIONoMemory) << name;
    }
}

} // namespace
