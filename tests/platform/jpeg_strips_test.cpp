// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG writer's strips: a picture coded as strips on several threads and
// joined into one file must decode, without a single libjpeg warning, to
// exactly the pixels of the same picture coded as one stream.

#include "platform/codecs/JpegEncoder.h"

#include "platform/FileSizeLimit.h"
#include "platform/ImageLibrary.h"
#include "platform/ProgressLog.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using platform::BITMAPINFOHEADER;
using platform::RGBQUAD;

namespace {

enum class TKind { Colour24, Colour32, Gray, Paletted };

// A packed picture (header with its table, bottom-up rows) and the writer's
// view of it. Gradients with strong grain, so that the coded data is dense
// and full of stuffed 0xFF bytes among the restart markers.
struct TPicture {
    std::vector<uint8_t> Header;
    std::vector<uint8_t> Bits;
    imagelib::TDibView View;
};

std::unique_ptr<TPicture> MakePicture(uint32_t width, uint32_t height, TKind kind) {
    const uint16_t bitCount = kind == TKind::Colour24 ? 24 : kind == TKind::Colour32 ? 32 : 8;
    const uint32_t colours = bitCount == 8 ? 256 : 0;
    auto picture = std::make_unique<TPicture>();
    picture->Header.resize(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = int32_t(width);
    header.biHeight = int32_t(height);
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biClrUsed = colours;
    header.biXPelsPerMeter = 2835;  // 72 dpi
    header.biYPelsPerMeter = 11811; // 300 dpi
    std::memcpy(picture->Header.data(), &header, sizeof header);
    auto* table = reinterpret_cast<RGBQUAD*>(picture->Header.data() + sizeof header);
    for (uint32_t i = 0; i < colours; ++i)
        table[i] = kind == TKind::Gray ? RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0}
                                       : RGBQUAD{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13 + 5), 0};
    const std::size_t stride = imagelib::DibStride(width, bitCount);
    picture->Bits.assign(stride * height, 0);
    const uint32_t bytesPerPixel = bitCount / 8;
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = picture->Bits.data() + std::size_t(height - 1 - y) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            for (uint32_t c = 0; c < bytesPerPixel; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const int grain = int(noise >> 26) - 32;
                const int base = int((x * (3 + c) + y * (5 - c)) % 200) + 20;
                row[x * bytesPerPixel + c] = uint8_t(std::clamp(base + grain, 0, 255));
            }
        }
    }
    EXPECT_EQ(imagelib::MakeDibView(reinterpret_cast<const BITMAPINFOHEADER*>(picture->Header.data()),
                                    picture->Header.size(), picture->Bits.data(), picture->Bits.size(),
                                    picture->View),
              ImageIOOk);
    return picture;
}

// The same picture through libjpeg alone, as one stream with its defaults.
std::vector<uint8_t> EncodeAsOneStream(const imagelib::TDibView& view, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    const bool gray = view.IsGray();
    info.image_width = view.Width;
    info.image_height = view.Height;
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(std::size_t(view.Width) * 3);
    for (uint32_t y = 0; y < view.Height; ++y) {
        if (gray)
            std::memcpy(row.data(), view.Row(y), view.Width);
        else
            view.RowToBgr(y, row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// ----------------------------------------------------------- decoding

struct TDecoded {
    bool Decoded = false;
    int Warnings = 0; // what libjpeg would print as warnings
    uint32_t Width = 0;
    uint32_t Height = 0;
    int Components = 0;
    int DensityUnit = 0;
    int XDensity = 0;
    int YDensity = 0;
    std::vector<uint8_t> Pixels;
};

struct TCountingError {
    jpeg_error_mgr Manager{}; // first: libjpeg hands the callbacks its address
    std::jmp_buf Jump;
    int Warnings = 0;
};

void CountWarning(j_common_ptr info, int level) {
    if (level < 0)
        ++reinterpret_cast<TCountingError*>(info->err)->Warnings;
}

[[noreturn]] void JumpOut(j_common_ptr info) {
    std::longjmp(reinterpret_cast<TCountingError*>(info->err)->Jump, 1);
}

bool RunDecoder(jpeg_decompress_struct& info, const std::vector<uint8_t>& bytes, TDecoded& out) {
    if (setjmp(reinterpret_cast<TCountingError*>(info.err)->Jump))
        return false;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    out.Width = info.output_width;
    out.Height = info.output_height;
    out.Components = info.output_components;
    out.DensityUnit = info.density_unit;
    out.XDensity = info.X_density;
    out.YDensity = info.Y_density;
    const std::size_t rowBytes = std::size_t(out.Width) * std::size_t(out.Components);
    out.Pixels.resize(rowBytes * out.Height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.Pixels.data() + info.output_scanline * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Reads on to the end marker, so that anything wrong after the last row
    // is counted too.
    jpeg_finish_decompress(&info);
    return true;
}

TDecoded Decode(const std::vector<uint8_t>& bytes) {
    TDecoded out;
    jpeg_decompress_struct info{};
    TCountingError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JumpOut;
    error.Manager.emit_message = CountWarning;
    jpeg_create_decompress(&info);
    out.Decoded = RunDecoder(info, bytes, out);
    out.Warnings = error.Warnings;
    jpeg_destroy_decompress(&info);
    return out;
}

// The numbers of the restart markers in the coded data, in file order.
std::vector<int> RestartNumbers(const std::vector<uint8_t>& bytes) {
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF && bytes[at + 1] != 0xDA)
        at += 2 + (std::size_t(bytes[at + 2]) << 8 | bytes[at + 3]);
    std::vector<int> numbers;
    for (std::size_t i = at + 2; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] >= 0xD0 && bytes[i + 1] <= 0xD7)
            numbers.push_back(bytes[i + 1] - 0xD0);
    return numbers;
}

// 0, 1, .. 7, 0, 1, .. for the given number of markers.
std::vector<int> RestartSequence(std::size_t count) {
    std::vector<int> numbers(count);
    for (std::size_t i = 0; i < count; ++i)
        numbers[i] = int(i % 8);
    return numbers;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The writer's result; bytes gets what it wrote.
int32_t EncodeToBytes(const imagelib::TDibView& view, int quality, int strips, std::vector<uint8_t>& bytes,
                      imagelib::TProgress progress = {}) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    if (!file)
        return ImageIOCannotCreate;
    const int32_t result = imagelib::EncodeJpeg(file, view, quality, strips, progress);
    std::fclose(file);
    bytes.assign(buffer, buffer + size);
    std::free(buffer);
    return result;
}

// ------------------------------------------------------------ strips

struct TStripCase {
    const char* Name;
    uint32_t Width;
    uint32_t Height;
    TKind Kind;
    int Quality;
    int Strips;
    uint32_t McuHeight; // of the kind's sampling
};

void PrintTo(const TStripCase& c, std::ostream* out) {
    *out << c.Name;
}

class StripedJpeg : public testing::TestWithParam<TStripCase> {};

TEST_P(StripedJpeg, DecodesToTheOneStreamPixels) {
    const TStripCase& c = GetParam();
    const auto picture = MakePicture(c.Width, c.Height, c.Kind);
    std::vector<uint8_t> striped;
    ASSERT_EQ(EncodeToBytes(picture->View, c.Quality, c.Strips, striped), ImageIOOk);
    const TDecoded fromStrips = Decode(striped);
    const TDecoded fromOneStream = Decode(EncodeAsOneStream(picture->View, c.Quality));
    ASSERT_TRUE(fromStrips.Decoded);
    ASSERT_TRUE(fromOneStream.Decoded);
    EXPECT_EQ(fromStrips.Warnings, 0);
    EXPECT_EQ(fromStrips.Width, c.Width);
    EXPECT_EQ(fromStrips.Height, c.Height);
    EXPECT_EQ(fromStrips.Components, c.Kind == TKind::Gray ? 1 : 3);
    EXPECT_TRUE(fromStrips.Pixels == fromOneStream.Pixels) << "the strips decode to other pixels";

    // A restart marker after every row of MCUs but the last, numbered on
    // across the joins; the strips were really made.
    const uint32_t mcuRows = (c.Height + c.McuHeight - 1) / c.McuHeight;
    EXPECT_EQ(RestartNumbers(striped), RestartSequence(mcuRows - 1));

    // The resolution is written as by the single stream.
    EXPECT_EQ(fromStrips.DensityUnit, 1);
    EXPECT_EQ(fromStrips.XDensity, 72);
    EXPECT_EQ(fromStrips.YDensity, 300);
}

INSTANTIATE_TEST_SUITE_P(Pictures, StripedJpeg,
                         testing::Values(
                             // Heights on and off the 16-row MCU of 4:2:0, a width off it too.
                             TStripCase{"heightOnMcuRows", 128, 96, TKind::Colour24, 80, 3, 16},
                             TStripCase{"oddSizes", 100, 75, TKind::Colour24, 80, 4, 16},
                             TStripCase{"narrowAndTall", 13, 301, TKind::Colour24, 95, 2, 16},
                             // More strips asked for than there are rows of MCUs.
                             TStripCase{"fewRows", 40, 20, TKind::Colour24, 80, 4, 16},
                             // Restart numbers that wrap within a strip and at a join.
                             TStripCase{"manyRestarts", 24, 16 * 37 + 5, TKind::Colour24, 50, 3, 16},
                             TStripCase{"gray", 70, 53, TKind::Gray, 80, 3, 8},
                             TStripCase{"bgrx", 50, 40, TKind::Colour32, 80, 2, 16},
                             TStripCase{"paletted", 33, 70, TKind::Paletted, 90, 3, 16}),
                         [](const testing::TestParamInfo<TStripCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST(StripedJpegWriter, ReportsProgressAndStopsBeforeWriting) {
    const auto picture = MakePicture(64, 2000, TKind::Colour24);
    std::vector<uint8_t> bytes;
    TProgressLog finished;
    ASSERT_EQ(EncodeToBytes(picture->View, 80, 4, bytes, finished.Progress()), ImageIOOk);
    ASSERT_FALSE(finished.Percents.empty());
    EXPECT_TRUE(std::is_sorted(finished.Percents.begin(), finished.Percents.end()));
    EXPECT_EQ(finished.Percents.back(), 100);

    TProgressLog stopped;
    stopped.StopAt = 30;
    EXPECT_EQ(EncodeToBytes(picture->View, 80, 4, bytes, stopped.Progress()), ImageIOAbandoned);
    EXPECT_TRUE(bytes.empty());
    EXPECT_GE(stopped.Percents.back(), 30);
}

TEST(StripedJpegWriter, FailuresComeBackAsResults) {
    // Wider than JPEG allows: every strip's libjpeg fails on its own thread.
    const auto tooWide = MakePicture(65501, 32, TKind::Colour24);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(EncodeToBytes(tooWide->View, 80, 2, bytes), ImageIOCannotStore);
    EXPECT_TRUE(bytes.empty());

    // A full disk, played by a file size limit, while the strips are joined.
    const auto picture = MakePicture(300, 300, TKind::Colour24);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    const TFileSizeLimit limit(1000);
    ASSERT_TRUE(limit.Active);
    imagelib::TProgress progress;
    EXPECT_EQ(imagelib::EncodeJpeg(file.get(), picture->View, 80, 2, progress), ImageIOWriteError);
}

// A save through the library: large pictures go in strips when the machine
// has threads to spare, and the file is sound either way.
TEST(StripedJpegWriter, LargePicturesAreSavedInStrips) {
    const unsigned threads = std::thread::hardware_concurrency();
    EXPECT_EQ(imagelib::JpegStripCount(640, 480), 1);
    EXPECT_EQ(imagelib::JpegStripCount(5640, 3172), threads < 2 ? 1 : 4 * int(std::min(threads, 4u)));

    const auto picture = MakePicture(1800, 1200, TKind::Colour24);
    const fs::path path = fs::temp_directory_path() / ("strips-" + std::to_string(getpid()) + ".jpg");
    TImageIORecord record;
    record.Flags = ExportFlags | 8u << JPEGQualityShift;
    record.FileName = path.c_str();
    record.Info = picture->View.Info;
    record.Bits = picture->View.Bits;
    ASSERT_EQ(ipExportInd(&record), ImageIOOk);
    const std::vector<uint8_t> bytes = ReadBytes(path.string());
    fs::remove(path);
    const TDecoded decoded = Decode(bytes);
    ASSERT_TRUE(decoded.Decoded);
    EXPECT_EQ(decoded.Warnings, 0);
    EXPECT_EQ(decoded.Pixels, Decode(EncodeAsOneStream(picture->View, 80)).Pixels);
    const int strips = imagelib::JpegStripCount(1800, 1200);
    EXPECT_EQ(RestartNumbers(bytes).size(), strips > 1 ? 1200u / 16 - 1 : 0u);
}

} // namespace
