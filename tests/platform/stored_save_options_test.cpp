// SPDX-License-Identifier: GPL-3.0-or-later
// Reading back how a file was saved: files are written through the image
// library with known options and the options must come back; damaged and
// foreign files must give the defaults quietly.

#include "platform/StoredSaveOptions.h"

#include "engine/DIBImageUnit.h"
#include "platform/ImageLibrary.h"

#include <gtest/gtest.h>

#include "platform/TempFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::BITMAPINFOHEADER;
using platform::ReadStoredSaveOptions;
using platform::RGBQUAD;
using platform::TStoredSaveOptions;

namespace {


// Gradients with some grain: coded data of every kind, no flat areas.
std::unique_ptr<TDIBImage> MakePicture(int width, int height, bool gray = false) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = gray ? 8 : 24;
    auto image = std::make_unique<TDIBImage>();
    if (!image->Allocate(header))
        return nullptr;
    if (gray) {
        auto* table = reinterpret_cast<RGBQUAD*>(image->Info + 1);
        for (int i = 0; i < 256; ++i)
            table[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
    const int bytesPerPixel = gray ? 1 : 3;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image->Row(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytesPerPixel; ++c)
                row[x * bytesPerPixel + c] = uint8_t(x * (3 + c) + y * (5 - c) + ((x * 7 + y * 13) % 17) * 4);
    }
    return image;
}

int32_t Export(const TDIBImage& image, const std::string& path, uint32_t extraFlags, uint8_t percent = 0) {
    TImageIORecord record;
    record.Flags = ExportFlags | extraFlags;
    record.FileName = path.c_str();
    record.Dib = image.MemoryHandle;
    record.JPEGQualityPercent = percent;
    return ipExportInd(&record);
}

constexpr uint32_t Level(int level) {
    return uint32_t(level) << JPEGQualityShift;
}

bool IsDefault(const TStoredSaveOptions& options) {
    return options.JPEGQuality == 0 && !options.PNGInterlaced && !options.TIFFCompressed;
}

// Whatever the libraries write to the standard error stream while alive.
class TStderrCapture {
public:
    explicit TStderrCapture(const std::string& path) : Path(path) {
        std::fflush(stderr);
        Saved = dup(STDERR_FILENO);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~TStderrCapture() { Restore(); }
    TStderrCapture(const TStderrCapture&) = delete;
    TStderrCapture& operator=(const TStderrCapture&) = delete;

    std::string Text() {
        Restore();
        const std::vector<uint8_t> bytes = ReadBytes(Path);
        return {bytes.begin(), bytes.end()};
    }

private:
    void Restore() {
        if (Saved < 0)
            return;
        std::fflush(stderr);
        dup2(Saved, STDERR_FILENO);
        close(Saved);
        Saved = -1;
    }
    std::string Path;
    int Saved = -1;
};

class StoredSaveOptions : public testing::Test {
protected:
    TempFolder Folder{"stored-options"};
};

// ------------------------------------------------------------------- JPEG

struct TExactQuality {
    int Percent;
    int Width;
    int Height;
};

void PrintTo(const TExactQuality& c, std::ostream* out) {
    *out << c.Percent << "% " << c.Width << " x " << c.Height;
}

class ExactJpegQuality : public StoredSaveOptions, public testing::WithParamInterface<TExactQuality> {};

// The flags name level 3 as well: the exact quality must win over it.
TEST_P(ExactJpegQuality, IsWrittenAndEstimatedExactly) {
    const TExactQuality& c = GetParam();
    const auto image = MakePicture(c.Width, c.Height);
    ASSERT_TRUE(image);
    const std::string path = Folder.File("photo.jpg");
    ASSERT_EQ(Export(*image, path, Level(3), uint8_t(c.Percent)), ImageIOOk);
    const TStoredSaveOptions options = ReadStoredSaveOptions(path);
    EXPECT_EQ(options.JPEGQuality, c.Percent);
    EXPECT_FALSE(options.PNGInterlaced);
    EXPECT_FALSE(options.TIFFCompressed);
}

// The last picture is large enough to be coded in strips on several threads
// where the machine has them.
INSTANTIATE_TEST_SUITE_P(Qualities, ExactJpegQuality,
                         testing::Values(TExactQuality{5, 64, 48}, TExactQuality{30, 64, 48},
                                         TExactQuality{50, 64, 48}, TExactQuality{75, 64, 48},
                                         TExactQuality{80, 64, 48}, TExactQuality{90, 64, 48},
                                         TExactQuality{95, 64, 48}, TExactQuality{100, 64, 48},
                                         TExactQuality{37, 2000, 1000}));

// A gray file has only the luminance table to go by; every quality libjpeg
// can make must still come back as itself.
TEST_F(StoredSaveOptions, EveryQualityOfAGrayJpegComesBack) {
    const auto image = MakePicture(16, 16, true);
    ASSERT_TRUE(image);
    const std::string path = Folder.File("gray.jpg");
    for (int quality = 1; quality <= 100; ++quality) {
        ASSERT_EQ(Export(*image, path, 0, uint8_t(quality)), ImageIOOk);
        EXPECT_EQ(ReadStoredSaveOptions(path).JPEGQuality, quality);
    }
}

TEST_F(StoredSaveOptions, LevelsWithoutAnExactQualityAreTenTimesTheLevel) {
    const auto image = MakePicture(64, 48);
    ASSERT_TRUE(image);
    const std::string path = Folder.File("level.jpg");
    for (const auto& [flags, expected] :
         {std::pair{Level(1), 10}, std::pair{Level(8), 80}, std::pair{Level(9), 90}, std::pair{0u, 80}}) {
        ASSERT_EQ(Export(*image, path, flags), ImageIOOk);
        EXPECT_EQ(ReadStoredSaveOptions(path).JPEGQuality, expected) << "flags " << flags;
    }
}

// A quality above 100 is a malformed request: refused before the file is
// touched. Other formats have no use for the field and ignore it. A picture
// too tall for a JPEG is refused at an exact quality too, even where it
// would be coded in strips that each fit.
TEST_F(StoredSaveOptions, RefusedExactQualitiesLeaveTheFilesAlone) {
    const auto image = MakePicture(64, 48);
    ASSERT_TRUE(image);
    const std::string path = Folder.File("kept.jpg");
    ASSERT_EQ(Export(*image, path, 0, 60), ImageIOOk);
    const std::vector<uint8_t> before = ReadBytes(path);
    for (const int percent : {101, 255}) {
        EXPECT_EQ(Export(*image, path, 0, uint8_t(percent)), ImageIOLibraryError) << percent;
        EXPECT_EQ(Export(*image, Folder.File("new.jpg"), 0, uint8_t(percent)), ImageIOLibraryError)
            << percent;
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(fs::exists(Folder.File("new.jpg")));
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder.Path), fs::directory_iterator()), 1);

    EXPECT_EQ(Export(*image, Folder.File("other.png"), 0, 200), ImageIOOk);

    const auto tooTall = MakePicture(40, 70000);
    ASSERT_TRUE(tooTall);
    EXPECT_EQ(Export(*tooTall, Folder.File("tall.jpg"), 0, 90), ImageIOCannotStore);
    EXPECT_FALSE(fs::exists(Folder.File("tall.jpg")));
}

// ------------------------------------------------------ PNG, TIFF, others

struct TFormatCase {
    const char* Name;
    const char* Written; // the file name the library writes, which picks the format
    uint32_t Flags;
    const char* Renamed; // the name it is read under
    TStoredSaveOptions Expected;
};

void PrintTo(const TFormatCase& c, std::ostream* out) {
    *out << c.Name;
}

class StoredFormat : public StoredSaveOptions, public testing::WithParamInterface<TFormatCase> {};

TEST_P(StoredFormat, IsReadFromTheContent) {
    const TFormatCase& c = GetParam();
    const auto image = MakePicture(64, 48);
    ASSERT_TRUE(image);
    ASSERT_EQ(Export(*image, Folder.File(c.Written), c.Flags), ImageIOOk);
    fs::rename(Folder.File(c.Written), Folder.File(c.Renamed));
    const TStoredSaveOptions options = ReadStoredSaveOptions(Folder.File(c.Renamed));
    EXPECT_EQ(options.JPEGQuality, c.Expected.JPEGQuality);
    EXPECT_EQ(options.PNGInterlaced, c.Expected.PNGInterlaced);
    EXPECT_EQ(options.TIFFCompressed, c.Expected.TIFFCompressed);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StoredFormat,
    testing::Values(TFormatCase{"png", "a.png", 0, "a.png", {}},
                    TFormatCase{"pngInterlaced", "a.png", FlagPNGInterlaced, "a.png", {0, true, false}},
                    TFormatCase{"tiffUncompressed", "a.tif", FlagTIFFUncompressed, "a.tif", {}},
                    TFormatCase{"tiffPackBits", "a.tif", FlagTIFFPackbits, "a.tif", {0, false, true}},
                    TFormatCase{"bmp", "a.bmp", 0, "a.bmp", {}}, TFormatCase{"pcx", "a.pcx", 0, "a.pcx", {}},
                    // The name says nothing; the content does.
                    TFormatCase{"pngNamedJpeg", "a.png", FlagPNGInterlaced, "b.jpg", {0, true, false}},
                    TFormatCase{"tiffWithoutExtension", "a.tif", FlagTIFFPackbits, "b", {0, false, true}},
                    TFormatCase{"jpegNamedTiff", "a.jpg", Level(6), "b.tif", {60, false, false}}),
    [](const testing::TestParamInfo<TFormatCase>& info) { return std::string(info.param.Name); });

// -------------------------------------------------------- damaged files

// Where the first marker of the given type begins in a JPEG's headers.
std::size_t MarkerOffset(const std::vector<uint8_t>& bytes, uint8_t marker) {
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        if (bytes[at + 1] == marker)
            return at;
        at += 2 + (std::size_t(bytes[at + 2]) << 8 | bytes[at + 3]);
    }
    ADD_FAILURE() << "no marker " << int(marker);
    return bytes.size();
}

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, std::size_t size) {
    return {bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(size, bytes.size()))};
}

// Only the headers count: a JPEG cut anywhere before its first scan gives
// nothing, one cut within the scan still gives its quality. Nothing reaches
// the standard error stream on the way.
TEST_F(StoredSaveOptions, DamagedAndForeignFilesGiveTheDefaults) {
    const auto image = MakePicture(64, 48);
    ASSERT_TRUE(image);
    ASSERT_EQ(Export(*image, Folder.File("good.jpg"), 0, 70), ImageIOOk);
    ASSERT_EQ(Export(*image, Folder.File("good.png"), FlagPNGInterlaced), ImageIOOk);
    ASSERT_EQ(Export(*image, Folder.File("good.tif"), FlagTIFFPackbits), ImageIOOk);
    const std::vector<uint8_t> jpeg = ReadBytes(Folder.File("good.jpg"));
    const std::vector<uint8_t> png = ReadBytes(Folder.File("good.png"));
    const std::vector<uint8_t> tiff = ReadBytes(Folder.File("good.tif"));
    const std::size_t quantisation = MarkerOffset(jpeg, 0xDB);
    const std::size_t scan = MarkerOffset(jpeg, 0xDA);

    std::vector<uint8_t> randomBytes(4096);
    uint32_t state = 7;
    for (uint8_t& byte : randomBytes) {
        state = state * 1664525 + 1013904223;
        byte = uint8_t(state >> 24);
    }
    std::vector<uint8_t> jpegGarbage = {0xFF, 0xD8, 0xFF};
    jpegGarbage.insert(jpegGarbage.end(), randomBytes.begin(), randomBytes.begin() + 200);
    // The chunk type of the header damaged, and an interlace method of 2.
    std::vector<uint8_t> pngWrongChunk = png;
    pngWrongChunk[12] = 'X';
    std::vector<uint8_t> pngBadMethod = png;
    pngBadMethod[28] = 2;
    // The first directory's offset points past the end of the file.
    std::vector<uint8_t> tiffNoDirectory = Prefix(tiff, 8);
    tiffNoDirectory[4] = 0xFF;
    tiffNoDirectory[5] = 0xFF;

    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int Quality;
    } cases[] = {
        {"empty", {}, 0},
        {"random", randomBytes, 0},
        {"jpegSignatureOnly", Prefix(jpeg, 3), 0},
        {"jpegCutInTables", Prefix(jpeg, quantisation + 20), 0},
        {"jpegCutBeforeScan", Prefix(jpeg, scan), 0},
        {"jpegGarbage", jpegGarbage, 0},
        {"jpegCutInScan", Prefix(jpeg, scan + 40), 70},
        {"pngCutInHeader", Prefix(png, 20), 0},
        {"pngWrongChunk", pngWrongChunk, 0},
        {"pngBadInterlaceMethod", pngBadMethod, 0},
        {"tiffHeaderOnly", Prefix(tiff, 8), 0},
        {"tiffNoDirectory", tiffNoDirectory, 0},
        {"tiffCutInDirectory", Prefix(tiff, tiff.size() - 20), 0},
    };
    TStderrCapture capture(Folder.File("stderr.txt"));
    for (const auto& c : cases) {
        const std::string path = Folder.File(std::string(c.Name) + ".bin");
        WriteBytes(path, c.Bytes);
        const TStoredSaveOptions options = ReadStoredSaveOptions(path);
        EXPECT_EQ(options.JPEGQuality, c.Quality) << c.Name;
        EXPECT_FALSE(options.PNGInterlaced) << c.Name;
        EXPECT_FALSE(options.TIFFCompressed) << c.Name;
    }
    EXPECT_EQ(capture.Text(), "");
}

// A pipe would hold a reader for good; a folder and a missing file have
// nothing to read.
TEST_F(StoredSaveOptions, FilesThatCannotBeReadGiveTheDefaults) {
    ASSERT_EQ(mkfifo(Folder.File("pipe.jpg").c_str(), 0600), 0);
    fs::create_directory(Folder.File("folder.png"));
    for (const char* name : {"missing.jpg", "pipe.jpg", "folder.png"})
        EXPECT_TRUE(IsDefault(ReadStoredSaveOptions(Folder.File(name)))) << name;
    EXPECT_TRUE(IsDefault(ReadStoredSaveOptions("")));
}

} // namespace
