// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TestImages.h"
#include "imageio/ImageIO.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Fills each 3-byte pixel with x, y and x*y cut to a byte, so pixel (3,4) holds 3, 4 and 12; in
// images under 256 pixels a side, no two pixels match, and a round trip that shifts rows or swaps
// channels fails the comparison. Returns null when the blank image cannot be made.
std::unique_ptr<TDIBImage> MakeImage(int width, int height) {
    auto image = testimages::Blank(width, height);
    if (!image)
        return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image->Row(y) + 3 * x;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x * y);
        }
    return image;
}

// Size and bit count are checked first, so memcmp reads a.ImageSize() bytes of b only when both
// images have the same shape.
bool SamePixels(const TDIBImage& a, const TDIBImage& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() && a.BitCount() == b.BitCount() &&
           std::memcmp(a.Bits, b.Bits, a.ImageSize()) == 0;
}

// One expectation: the name whose extension picks the format, the options passed, and the exact
// flag word wanted.
struct TFlagCase {
    const char* FileName;
    TExportOptions Options;
    uint32_t Flags;
};

TEST(ExportFormatFlags, AddTheBitsOfTheExtensionsFormat) {
    // Every row shares 0x30A; only .jpg (in either case), .tif and .png add their options' bits,
    // and .bmp, .pcx and .jpeg add none.
    const TFlagCase cases[] = {
        {"photo.JPG", {false, 0, 8}, 0x830A},  {"photo.jpg", {true, 1, 1}, 0x130A},
        {"photo.jpg", {false, 0, 0}, 0x130A},  // damaged levels are taken to the nearest
        {"photo.jpg", {false, 0, 17}, 0x930A}, // one, never into foreign bits
        {"photo.tif", {false, 1, 8}, 0x3CA},   {"photo.tif", {false, 0, 8}, 0x32A},
        {"photo.tif", {false, 5, 8}, 0x30A},   {"photo.png", {true, 1, 8}, 0x1030A},
        {"photo.png", {false, 1, 8}, 0x30A},   {"photo.bmp", {true, 1, 8}, 0x30A},
        {"photo.pcx", {true, 1, 8}, 0x30A},    {"photo.jpeg", {true, 1, 8}, 0x30A},
    };
    // The quality is printed because several .jpg rows share a name.
    for (const TFlagCase& c : cases)
        EXPECT_EQ(ExportFormatFlags(QString::fromLatin1(c.FileName), c.Options), c.Flags)
            << c.FileName << " " << c.Options.JPEGQuality;
}

// Only the exact three-letter extensions are known, whatever their case: .jpeg, .tiff and a
// missing extension all give None.
TEST(FileFormatOf, LowerCasesTheExtension) {
    EXPECT_EQ(FileFormatOf(QStringLiteral("/home/ann/Photo.JPG")), TImageFileFormat::Jpeg);
    EXPECT_EQ(FileFormatOf(QStringLiteral("scan.TiF")), TImageFileFormat::Tiff);
    EXPECT_EQ(FileFormatOf(QStringLiteral("photo.jpeg")), TImageFileFormat::None);
    EXPECT_EQ(FileFormatOf(QStringLiteral("photo.tiff")), TImageFileFormat::None);
    EXPECT_EQ(FileFormatOf(QStringLiteral("photo")), TImageFileFormat::None);
    EXPECT_EQ(FileFormatOf(QString::fromUtf8("Ünïcödé.png")), TImageFileFormat::Png);
}

// The second argument carries the address of a TProgressCallback; a percent of 50 reaches it as
// 0.5. A true answer gives 0 and a false one gives -1.
TEST(ImageIOProgress, PassesTheFractionAndAnswersStop) {
    std::vector<float> seen;
    bool goOn = true;
    const TProgressCallback callback = [&](float fraction) {
        seen.push_back(fraction);
        return goOn;
    };
    EXPECT_EQ(ImageIOProgress(50, reinterpret_cast<intptr_t>(&callback)), 0);
    goOn = false;
    EXPECT_EQ(ImageIOProgress(100, reinterpret_cast<intptr_t>(&callback)), -1);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
    // A call without a callback behind it goes on.
    EXPECT_EQ(ImageIOProgress(10, 0), 0);
}

TEST(IOErrorText, NamesEveryLibraryError) {
    // IOErrorText looks its texts up in the loaded language, so the file must be loaded first and
    // cleared at the end.
    ASSERT_TRUE(Language().LoadLanguageFile(QStringLiteral(HUEBROOK_DATA_DIR "/Language/English.ini")));
    // The codes map, in this order, to entries 0 to 9 of INPUT_OUTPUT; code 12, for example, is
    // entry 8.
    const int codes[] = {2, 3, 4, 5, 6, 7, 8, 9, 12, 16};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(IOErrorText(codes[i]), Language().GetSectionText(QStringLiteral("INPUT_OUTPUT"), i))
            << codes[i];
    // Codes around and between the known ones have no text.
    for (int code : {-1, 0, 1, 10, 11, 13, 17})
        EXPECT_TRUE(IOErrorText(code).isEmpty()) << code;
    EXPECT_FALSE(IOErrorText(12).isEmpty());
    Language().Clear();
}

// Each test gets its own temporary folder; File joins a name onto it.
class ImportExport : public testing::Test {
protected:
    QString File(const QString& name) const { return QDir(Folder.path()).filePath(name); }
    QTemporaryDir Folder;
};

TEST_F(ImportExport, RoundTripAndAdoptTheLibrarysBlock) {
    const auto source = MakeImage(7, 5);
    std::vector<float> fractions;
    const TProgressCallback progress = [&](float f) {
        fractions.push_back(f);
        return true;
    };
    // Options are left empty; the last fraction reported is always 1.0.
    ASSERT_EQ(ExportFile(*source, File(QStringLiteral("a.png")), progress, {}), 0);
    ASSERT_FALSE(fractions.empty());
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);

    // The image it held before is released for the new one.
    auto image = MakeImage(3, 3);
    ASSERT_EQ(ImportFile(*image, File(QStringLiteral("a.png")), {}), 0);
    EXPECT_TRUE(SamePixels(*source, *image));
    // After import, the image owns the block the library handed back.
    EXPECT_NE(image->MemoryHandle, nullptr);
}

TEST_F(ImportExport, CancelGivesMinusOneAndChangesNothing) {
    // The picture is tall, so the progress passes 0.5 partway through, where the stop callback
    // answers false.
    const auto source = MakeImage(20, 200);
    const QString path = File(QStringLiteral("b.bmp"));
    const TProgressCallback stop = [](float fraction) { return fraction < 0.5f; };
    EXPECT_EQ(ExportFile(*source, path, stop, {}), ImageIOCancelled);
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_EQ(ExportFile(*source, path, {}, {}), 0);
    const auto before = MakeImage(3, 3);
    auto image = MakeImage(3, 3);
    // A cancelled import must leave the target exactly as a fresh 3x3 image.
    EXPECT_EQ(ImportFile(*image, path, stop), ImageIOCancelled);
    EXPECT_TRUE(SamePixels(*before, *image));
}

TEST_F(ImportExport, LibraryErrorsPassUnchanged) {
    TDIBImage image;
    // A failed open leaves the target empty.
    EXPECT_EQ(ImportFile(image, File(QStringLiteral("missing.jpg")), {}), ImageIOCannotOpen);
    EXPECT_TRUE(image.IsEmpty());
    QFile text(File(QStringLiteral("text.tif")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // Text saved under a .tif name is rejected by content, not by its extension.
    EXPECT_EQ(ImportFile(image, text.fileName(), {}), ImageIONotThisFormat);
    const auto source = MakeImage(4, 4);
    EXPECT_EQ(ExportFile(*source, File(QStringLiteral("no/folder.jpg")), {}, {}), ImageIOCannotCreate);
}

TEST_F(ImportExport, WritesImagesWithoutAPackedBlock) {
    const auto packed = MakeImage(6, 4);
    TDIBImage section;
    // The section copies the packed image's header and pixels but has no packed block, so the
    // export must work from Info and Bits alone.
    ASSERT_TRUE(section.CreateSection(reinterpret_cast<const platform::BITMAPINFO*>(packed->Info)));
    std::memcpy(section.Bits, packed->Bits, packed->ImageSize());
    ASSERT_EQ(ExportFile(section, File(QStringLiteral("c.tif")), {}, {}), 0);
    TDIBImage loaded;
    ASSERT_EQ(ImportFile(loaded, File(QStringLiteral("c.tif")), {}), 0);
    EXPECT_TRUE(SamePixels(*packed, loaded));
}

} // namespace
