// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/JPEGCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <jpeglib.h>

namespace {

// One marker for EncodeJPEG to write: Code is the libjpeg marker number (JPEG_COM, JPEG_APP0 + n)
// and Data its payload, written as given, zero bytes included.
struct TMarker {
    int Code;
    std::string Data;
};

// The picture the tests encode: red rising to the right, green rising
// downwards, blue constant, so that every pixel's place shows in its colour.
TColorTriple Expected(int x, int y, int width, int height) {
    // The max(..., 1) keeps a width or height of 1 from dividing by zero. With width 37, x = 36
    // gives 36 * 255 / 36 = 255 and x = 18 gives 4590 / 36 = 127, so red runs 0 to 255 across any
    // width.
    return ColorTriple(uint8_t(x * 255 / std::max(width - 1, 1)), uint8_t(y * 255 / std::max(height - 1, 1)),
                       96);
}

// Builds a baseline or progressive JPEG in memory at quality 95. Tests decode it and compare the
// result with Expected to within a tolerance.
std::vector<uint8_t> EncodeJPEG(int width, int height, bool gray, const std::vector<TMarker>& markers = {},
                                bool progressive = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest lets libjpeg allocate and grow the output buffer. Its bytes are copied into
    // the vector at the end and the buffer is released with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // The colour space must be set before jpeg_set_defaults, because libjpeg derives its default
    // component setup from in_color_space.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // libjpeg takes extra markers only after jpeg_start_compress and before the first scanline, so
    // they land ahead of the image data.
    for (const TMarker& marker : markers)
        jpeg_write_marker(&info, marker.Code, reinterpret_cast<const JOCTET*>(marker.Data.data()),
                          unsigned(marker.Data.size()));
    // The row is sized for three channels even for gray. A gray file uses only the first width
    // bytes and takes the red ramp as its level.
    std::vector<uint8_t> row(std::size_t(width) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            const TColorTriple c = Expected(x, y, width, height);
            if (gray)
                row[std::size_t(x)] = c.R;
            else {
                row[std::size_t(x) * 3] = c.R;
                row[std::size_t(x) * 3 + 1] = c.G;
                row[std::size_t(x) * 3 + 2] = c.B;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        // One row per call. libjpeg advances next_scanline, which ends the loop after image_height
        // rows.
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// SetStream reads the header and Decompress the image. On a header failure the result is returned
// at once, without Decompress and without ClearStream; after a decode the stream is cleared so the
// decompressor can take another.
TJPEGResult Decode(TJPEGStreamDecompressor& decompressor, const std::vector<uint8_t>& bytes,
                   TJPEGDecodedImage& image) {
    TMemoryStream stream(bytes);
    const TJPEGResult header = decompressor.SetStream(stream);
    if (header != TJPEGResult::Ok)
        return header;
    const TJPEGResult result = decompressor.Decompress(image);
    decompressor.ClearStream();
    return result;
}

// 24-bit rows hold blue, green, red, so the bytes are swapped back. 8-bit rows are palette
// indices. Any other depth is read as two 4-bit indices per byte with the even pixel in the high
// nibble, so x = 5 reads row[2] & 0x0F. Colours.at throws on an index past the table, so a stray
// index fails the test.
TColorTriple PixelAt(const TJPEGDecodedImage& image, int x, int y) {
    const uint8_t* row = image.Row(y);
    switch (image.BitCount) {
    case 24:
        return ColorTriple(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    case 8:
        return image.Colours.at(row[x]);
    default:
        return image.Colours.at(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
    }
}

// Largest channel difference from the encoded picture over the whole image.
int WorstDifference(const TJPEGDecodedImage& image, bool gray) {
    int worst = 0;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const TColorTriple got = PixelAt(image, x, y);
            TColorTriple want = Expected(x, y, image.Width, image.Height);
            // A gray decode holds only the red ramp, so all three expected channels become that
            // level.
            if (gray)
                want = ColorTriple(want.R, want.R, want.R);
            worst = std::max(
                {worst, std::abs(got.R - want.R), std::abs(got.G - want.G), std::abs(got.B - want.B)});
        }
    return worst;
}

TEST(JPEGCodec, DecodesTrueColourBottomUpInBlueGreenRedOrder) {
    TJPEGStreamDecompressor decompressor;
    TJPEGDecodedImage image;
    ASSERT_EQ(Decode(decompressor, EncodeJPEG(37, 21, false), image), TJPEGResult::Ok)
        << decompressor.ErrorMessage();
    EXPECT_EQ(image.Width, 37);
    EXPECT_EQ(image.Height, 21);
    EXPECT_EQ(image.BitCount, 24);
    EXPECT_EQ(image.Stride, 112u); // 37 x 3 = 111, padded to 4
    EXPECT_EQ(image.Bits.size(), 112u * 21);
    EXPECT_LE(WorstDifference(image, false), 12);
    // The top row lies last in memory.
    EXPECT_EQ(image.Row(0), image.Bits.data() + 20 * 112);
    EXPECT_EQ(decompressor.WarningCount(), 0);
}

TEST(JPEGCodec, DeliversCommentsAndApplicationMarkers) {
    // Six header bytes plus 5000 filler make a 5006-byte APP1, far larger than the 64-byte buffer
    // used below.
    const std::string exif = std::string("Exif\0\0", 6) + std::string(5000, 'x');
    const auto bytes = EncodeJPEG(16, 16, false,
                                  {{JPEG_COM, "first comment"},
                                   {JPEG_COM, ""}, // length 2: no text, no call
                                   {JPEG_APP0 + 1, exif},
                                   {JPEG_COM, std::string("cut\0here", 8)},
                                   {JPEG_APP0 + 15, "tail"}});
    // Without an OnAppMarker handler the application markers must still be skipped and the
    // comments still delivered.
    for (const bool listen : {true, false}) {
        SCOPED_TRACE(listen);
        // A small buffer makes the markers span refills and the skips go past the buffer.
        TJPEGStreamDecompressor decompressor(64);
        std::vector<std::string> comments;
        std::vector<std::pair<int, std::size_t>> apps;
        decompressor.OnComment = [&](const std::string& text) { comments.push_back(text); };
        if (listen)
            decompressor.OnAppMarker = [&](int n, const std::vector<uint8_t>& data) {
                apps.emplace_back(n, data.size());
            };
        TJPEGDecodedImage image;
        ASSERT_EQ(Decode(decompressor, bytes, image), TJPEGResult::Ok) << decompressor.ErrorMessage();
        EXPECT_EQ(comments, (std::vector<std::string>{"first comment", "cut"}));
        if (listen) {
            // Marker numbers arrive relative to APP0, so APP0 + 1 reports 1 and APP0 + 15 reports
            // 15, each with its full payload size.
            EXPECT_EQ(apps, (std::vector<std::pair<int, std::size_t>>{{1, exif.size()}, {15, 4}}));
        }
        EXPECT_LE(WorstDifference(image, false), 12);
    }
}

TEST(JPEGCodec, ReadsFromStandardStreams) {
    // A progressive file with a 3000-byte APP2 read through a 100-byte buffer from a
    // std::istringstream, not TMemoryStream.
    const auto bytes = EncodeJPEG(20, 10, false, {{JPEG_APP0 + 2, std::string(3000, 'a')}}, true);
    std::istringstream input(std::string(bytes.begin(), bytes.end()));
    TJPEGStreamDecompressor decompressor(100);
    // SetStream alone reads the header, so ImageWidth is known before Decompress.
    ASSERT_EQ(decompressor.SetStream(input), TJPEGResult::Ok) << decompressor.ErrorMessage();
    EXPECT_EQ(decompressor.ImageWidth(), 20);
    TJPEGDecodedImage image;
    ASSERT_EQ(decompressor.Decompress(image), TJPEGResult::Ok) << decompressor.ErrorMessage();
    EXPECT_LE(WorstDifference(image, false), 12);
}

TEST(JPEGCodec, GrayImagesUseTheSixtyFourLevelTable) {
    const auto& table = JPEGGrayTable();
    ASSERT_EQ(table.size(), 64u);
    const int start[] = {0, 6, 13, 19};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table[std::size_t(i)].R, start[i]);
    EXPECT_EQ(table[60].G, 254);
    EXPECT_EQ(table[61].B, 255);
    EXPECT_EQ(table[63].R, 255);

    struct TCase {
        bool GrayFile;
        bool GrayscaleOutput;
    };
    // Two routes to 8-bit gray output: a one-channel file, or a colour file decoded with
    // GrayscaleOutput set.
    for (const TCase c : {TCase{true, false}, TCase{false, true}}) {
        SCOPED_TRACE(c.GrayFile);
        TJPEGStreamDecompressor decompressor;
        decompressor.GrayscaleOutput = c.GrayscaleOutput;
        TJPEGDecodedImage image;
        ASSERT_EQ(Decode(decompressor, EncodeJPEG(30, 9, c.GrayFile), image), TJPEGResult::Ok);
        EXPECT_EQ(image.BitCount, 8);
        // 30 one-byte pixels padded to the next multiple of 4 give 32.
        EXPECT_EQ(image.Stride, 32u);
        EXPECT_EQ(image.Colours.size(), 64u);
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x)
                ASSERT_LT(image.Row(y)[x], 64);
        if (c.GrayFile) {
            // Values are the decoded level divided by 4: compare levels, not the curved table.
            const int expected = Expected(29, 0, 30, 9).R / 4;
            EXPECT_NEAR(image.Row(0)[29], expected, 2);
            EXPECT_NEAR(image.Row(0)[0], 0, 2);
        }
    }
}

TEST(JPEGCodec, QuantisedModesPackTheirRows) {
    struct TCase {
        TJPEGOutputMode Mode;
        bool TwoPass;
        int Colours;
        uint16_t BitCount;
        uint32_t Stride;
    };
    // Width 13: 8-bit rows take 16 bytes, 4-bit rows (13 + 1) / 2 = 7, padded to 8.
    for (const TCase c :
         {TCase{TJPEGOutputMode::Palette, true, 64, 8, 16}, TCase{TJPEGOutputMode::Palette, false, 64, 8, 16},
          TCase{TJPEGOutputMode::Palette, true, 200, 8, 16},
          TCase{TJPEGOutputMode::SixteenColours, true, 16, 4, 8}}) {
        // Folds mode, colour count and pass flag into one number, so each case's failures are told
        // apart in the trace.
        SCOPED_TRACE(int(c.Mode) * 1000 + c.Colours + c.TwoPass);
        TJPEGStreamDecompressor decompressor;
        decompressor.PreferredMode = c.Mode;
        decompressor.TwoPassQuantize = c.TwoPass;
        decompressor.DesiredColors = c.Colours;
        TJPEGDecodedImage image;
        ASSERT_EQ(Decode(decompressor, EncodeJPEG(13, 11, false), image), TJPEGResult::Ok)
            << decompressor.ErrorMessage();
        EXPECT_EQ(image.BitCount, c.BitCount);
        EXPECT_EQ(image.Stride, c.Stride);
        EXPECT_LE(image.Colours.size(), std::size_t(c.Colours));
        EXPECT_GE(image.Colours.size(), 2u);
        // Every index names a colour of the table (PixelAt checks) and the
        // picture is still recognisable.
        EXPECT_LE(WorstDifference(image, false), c.Colours == 16 ? 140 : 90);
        if (c.BitCount == 4) {
            for (int y = 0; y < image.Height; ++y)
                EXPECT_EQ(image.Row(y)[6] & 0x0F, 0) << "the pad pixel of an odd width stays zero";
        }
    }
}

TEST(JPEGCodec, ScaledDecodeReducesTheOutput) {
    const auto bytes = EncodeJPEG(101, 67, false);
    struct TCase {
        int Denominator;
        int Width;
        int Height;
    };
    // Each scaled size is the full size divided and rounded up: 101 / 2 gives 51, 67 / 4 gives 17,
    // 101 / 8 gives 13, 67 / 8 gives 9.
    for (const TCase c : {TCase{1, 101, 67}, TCase{2, 51, 34}, TCase{4, 26, 17}, TCase{8, 13, 9}}) {
        SCOPED_TRACE(c.Denominator);
        TJPEGStreamDecompressor decompressor;
        decompressor.ScaleDenominator = c.Denominator;
        TJPEGDecodedImage image;
        ASSERT_EQ(Decode(decompressor, bytes, image), TJPEGResult::Ok);
        EXPECT_EQ(image.Width, c.Width);
        EXPECT_EQ(image.Height, c.Height);
        // The header still states the full size.
        EXPECT_EQ(decompressor.ImageWidth(), 101);
        // Scaling blends neighbouring pixels, so the tolerance is wider than at full size.
        EXPECT_LE(WorstDifference(image, false), 40);
    }
}

TEST(JPEGCodec, DamagedInputFailsCleanly) {
    const auto good = EncodeJPEG(40, 40, false, {{JPEG_COM, std::string(300, 'c')}});
    std::vector<uint8_t> garbage(2000);
    // Filled by a fixed formula, so each run tries the same bytes.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 7919 % 251);
    std::vector<uint8_t> badMarker = good;
    // A valid start followed by a marker whose length claims more than the file holds.
    badMarker.resize(2);
    for (const int b : {0xFF, 0xFE, 0x10, 0x00, int('a'), int('b')})
        badMarker.push_back(uint8_t(b));
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    const TCase cases[] = {{"empty", {}},
                           {"garbage", garbage},
                           {"cut in the header", {good.begin(), good.begin() + 150}},
                           {"cut in a comment", badMarker}};
    // One decompressor serves every failing case and then the sound file, so each failure must
    // leave it reusable.
    TJPEGStreamDecompressor decompressor;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TJPEGDecodedImage image;
        EXPECT_EQ(Decode(decompressor, c.Bytes, image), TJPEGResult::Failed);
        EXPECT_FALSE(decompressor.ErrorMessage().empty());
        EXPECT_TRUE(image.Bits.empty());
    }
    TJPEGDecodedImage image;
    Decode(decompressor, badMarker, image);
    // The over-long comment runs past the data, which gives this exact message.
    EXPECT_EQ(decompressor.ErrorMessage(), "Read beyond end of JPEG source");
    // The same decompressor still decodes a sound file afterwards.
    ASSERT_EQ(Decode(decompressor, good, image), TJPEGResult::Ok);
    EXPECT_EQ(image.Width, 40);
}

TEST(JPEGCodec, ImageCutInItsDataStillDecodesWithAWarning) {
    const auto good = EncodeJPEG(64, 64, false);
    // Keeps the first two thirds of the file, so the later rows have no data.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() * 2 / 3));
    TJPEGStreamDecompressor decompressor;
    std::vector<std::string> messages;
    decompressor.OnMessage = [&](const std::string& text) { messages.push_back(text); };
    TJPEGDecodedImage image;
    ASSERT_EQ(Decode(decompressor, cut, image), TJPEGResult::Ok) << decompressor.ErrorMessage();
    EXPECT_EQ(image.Height, 64);
    EXPECT_GE(decompressor.WarningCount(), 1);
    EXPECT_EQ(messages.size(), 1u) << "only the first warning is passed on";
    // The top rows arrived before the cut and are intact.
    for (int x = 0; x < 64; x += 9)
        EXPECT_NEAR(PixelAt(image, x, 2).R, Expected(x, 2, 64, 64).R, 12);
}

TEST(JPEGCodec, StopRequestAbandonsTheDecode) {
    const auto bytes = EncodeJPEG(64, 64, false);
    for (const bool twoPass : {false, true}) {
        SCOPED_TRACE(twoPass);
        TJPEGStreamDecompressor decompressor;
        // The two runs decode in different output modes, so the stop is checked in each.
        decompressor.PreferredMode = twoPass ? TJPEGOutputMode::Palette : TJPEGOutputMode::TrueColour;
        int calls = 0;
        float last = 0;
        decompressor.OnProgress = [&](float fraction) {
            EXPECT_GE(fraction, last);
            last = fraction;
            // Returns false on the tenth call, which must end the decode with UserInterrupt and no
            // pixels.
            return ++calls < 10;
        };
        TJPEGDecodedImage image;
        EXPECT_EQ(Decode(decompressor, bytes, image), TJPEGResult::UserInterrupt);
        EXPECT_EQ(calls, 10);
        EXPECT_EQ(decompressor.ErrorMessage(), "User Interrupt");
        EXPECT_TRUE(image.Bits.empty());
        // A handler that always continues lets the same decompressor and image finish the next
        // decode.
        decompressor.OnProgress = [](float) { return true; };
        ASSERT_EQ(Decode(decompressor, bytes, image), TJPEGResult::Ok);
    }
}

TEST(JPEGCodec, BufferSizeChangesOnlyWhenEmpty) {
    const auto bytes = EncodeJPEG(8, 8, false);
    TJPEGStreamDecompressor decompressor;
    // The change succeeds here because no stream is set yet.
    ASSERT_TRUE(decompressor.SetBufferSize(512));
    TMemoryStream stream(bytes);
    ASSERT_EQ(decompressor.SetStream(stream), TJPEGResult::Ok);
    EXPECT_FALSE(decompressor.SetBufferSize(16));
    EXPECT_EQ(decompressor.ErrorMessage(), "Cannot change buffer size while buffer is in use");
    EXPECT_EQ(decompressor.BufferSize(), 512u);
    decompressor.ClearStream();
    // Once ClearStream releases the buffer, the size can change again.
    EXPECT_TRUE(decompressor.SetBufferSize(16));
}

TEST(JPEGCodec, DefaultDecompressorSlotFollowsTheFirstOne) {
    // No decompressor may be alive when this test starts.
    EXPECT_EQ(TJPEGStreamDecompressor::Default(), nullptr);
    {
        TJPEGStreamDecompressor first;
        TJPEGStreamDecompressor second;
        // A second instance leaves the slot with the first.
        EXPECT_EQ(TJPEGStreamDecompressor::Default(), &first);
    }
    // After both are destroyed the slot is empty again.
    EXPECT_EQ(TJPEGStreamDecompressor::Default(), nullptr);
}

TEST(JPEGCodec, BitmapLoadsAndReportsItsStages) {
    const auto bytes = EncodeJPEG(50, 30, false);
    TJPEGBitmap bitmap;
    std::vector<QString> stages;
    bitmap.OnProgress = [&](const QString& stage, int percent) {
        EXPECT_TRUE(percent >= 0 && percent <= 100);
        // A stage is recorded only when it differs from the last one, so repeated reports of one
        // stage count once.
        if (stages.empty() || stages.back() != stage)
            stages.push_back(stage);
    };
    TMemoryStream stream(bytes);
    ASSERT_EQ(bitmap.LoadFromStream(stream), TJPEGResult::Ok) << bitmap.ErrorMessage();
    EXPECT_EQ(stages,
              (std::vector<QString>{"Opening JPEG Image", "Decompressing Image", "Decompression completed"}));
    const QImage image = bitmap.ToImage();
    ASSERT_EQ(image.size(), QSize(50, 30));
    // ToImage is top-down, so (49, 29) is the bottom-right pixel, which Expected makes 255, 255,
    // 96.
    const QColor corner = image.pixelColor(49, 29);
    EXPECT_NEAR(corner.red(), 255, 12);
    EXPECT_NEAR(corner.green(), 255, 12);
    EXPECT_NEAR(corner.blue(), 96, 12);

    TMemoryStream empty;
    EXPECT_EQ(bitmap.LoadFromStream(empty), TJPEGResult::Failed);
    // A failed load leaves the bitmap with no image.
    EXPECT_TRUE(bitmap.ToImage().isNull());
    // OnContinue returning false stops the load with UserInterrupt.
    bitmap.OnContinue = [](float) { return false; };
    TMemoryStream again(bytes);
    EXPECT_EQ(bitmap.LoadFromStream(again), TJPEGResult::UserInterrupt);
}

} // namespace
