// SPDX-License-Identifier: GPL-3.0-or-later
// A photograph's EXIF, XMP and colour profile from open to save, in each
// format that holds them, read back with exiv2; and a picture whose EXIF
// orientation says "turn" opening upright and saved as such.

#include "engine/TestImages.h"
#include "imageio/FileHostTesting.h"
#include "imageio/ImageFiles.h"
#include "imageio/ImageIO.h"
#include "imageio/ImageInformation.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <exiv2/exiv2.hpp>

#include "SandboxedTestMain.h"

namespace {

using testimages::Pixel;

// A colour profile as far as exiv2 and the formats look at it: its size
// first, the signature "acsp" at byte 36, then anything.
std::vector<uint8_t> Profile() {
    // Bytes 0 to 3 are the big-endian size: 0x01 * 256 + 0x2C = 300, the vector's length. The rest
    // is a fixed pattern, so a read-back can be compared byte for byte.
    std::vector<uint8_t> icc(300);
    for (std::size_t i = 0; i < icc.size(); ++i)
        icc[i] = uint8_t(i * 7);
    icc[0] = 0, icc[1] = 0, icc[2] = 0x01, icc[3] = 0x2C;
    std::memcpy(icc.data() + 36, "acsp", 4);
    return icc;
}

// The camera's metadata written into a file as a camera would.
void AddCameraMetadata(const QString& path, int orientation, int width, int height) {
    // readMetadata before writing loads the file's existing metadata, which setExifData,
    // setXmpData and setIccProfile then replace.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Quillfen";
    exif["Exif.Image.Model"] = "Test Camera 7";
    // The orientation is stored as a 16-bit value.
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    exif["Exif.Photo.DateTimeOriginal"] = "2026:07:14 18:02:33";
    // Rationals are stored unreduced, so they read back as "1/250" and "56/10".
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
    exif["Exif.Photo.PixelXDimension"] = uint32_t(width);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(height);
    image->setExifData(exif);
    Exiv2::XmpData xmp;
    xmp["Xmp.dc.title"] = "Harbour at dusk";
    xmp["Xmp.xmp.Rating"] = "4";
    image->setXmpData(xmp);
    std::vector<uint8_t> icc = Profile();
    Exiv2::DataBuf buffer(icc.data(), long(icc.size()));
    image->setIccProfile(buffer, false);
    image->writeMetadata();
}

struct TReadBack {
    Exiv2::ExifData Exif;
    Exiv2::XmpData Xmp;
    std::vector<uint8_t> Icc;
    // Returns an empty string for an absent key, so a missing tag fails the comparison and is not
    // dereferenced.
    std::string Exif_(const char* key) const {
        const auto found = Exif.findKey(Exiv2::ExifKey(key));
        return found == Exif.end() ? std::string() : found->toString();
    }
};

TReadBack ReadBack(const QString& path) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    TReadBack back{image->exifData(), image->xmpData(), {}};
    if (image->iccProfileDefined())
        back.Icc.assign(image->iccProfile()->pData_, image->iccProfile()->pData_ + image->iccProfile()->size_);
    return back;
}

} // namespace

class PhotoMetadataTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir Folder;
    // Paths live in the temporary folder, which is removed with the test object.
    QString File(const QString& name) const { return QDir(Folder.path()).filePath(name); }

    // A saved picture of the program's own making with a camera's metadata.
    QString CameraFile(const QString& name, int orientation, const TDIBImage& picture) {
        const QString path = File(name);
        // ExportFile returns 0 on success; any other value gives an empty path, which
        // OpenCameraFile treats as failure.
        if (ExportFile(picture, path, {}, {}) != 0)
            return {};
        AddCameraMetadata(path, orientation, picture.Width(), picture.Height());
        return path;
    }

    // The camera file opened as the user opens it; null when it did not open.
    TfrmMDIChild* OpenCameraFile(TFakeFileHost& host, const QString& name, int orientation,
                                 const TDIBImage& picture) {
        const QString source = CameraFile(name, orientation, picture);
        // Null when export fails, OpenImageFile fails or no window was created; otherwise the
        // first window the host created.
        if (source.isEmpty() || !OpenImageFile(host, source) || host.Created.isEmpty())
            return nullptr;
        return host.Created.constFirst();
    }

private slots:
    void initTestCase() {
        QVERIFY(Folder.isValid());
        // The English language file is loaded once, before any test runs.
        QVERIFY(Language().LoadLanguageFile(QStringLiteral(HUEBROOK_DATA_DIR "/Language/English.ini")));
    }

    void metadataSurvivesOpenAndSave_data() {
        QTest::addColumn<QString>("extension");
        QTest::newRow("JPEG") << ".jpg";
        QTest::newRow("PNG") << ".png";
        QTest::newRow("TIFF") << ".tif";
    }

    void metadataSurvivesOpenAndSave() {
        QFETCH(QString, extension);
        const auto picture = testimages::Random(24, 16, 5);
        TFakeFileHost host;
        // Orientation 1 is EXIF's upright, so the pixels need no turn.
        TfrmMDIChild* window = OpenCameraFile(host, "camera" + extension, 1, *picture);
        QVERIFY(window);
        QVERIFY(window->Metadata);
        QCOMPARE(window->Metadata->ExifText("Exif.Image.Model"), std::string("Test Camera 7"));

        const QString saved = File("saved" + extension);
        QVERIFY(SaveImageFile(host, *window, saved));
        const TReadBack back = ReadBack(saved);
        QCOMPARE(back.Exif_("Exif.Image.Make"), std::string("Quillfen"));
        QCOMPARE(back.Exif_("Exif.Image.Model"), std::string("Test Camera 7"));
        QCOMPARE(back.Exif_("Exif.Photo.DateTimeOriginal"), std::string("2026:07:14 18:02:33"));
        QCOMPARE(back.Exif_("Exif.Photo.ExposureTime"), std::string("1/250"));
        QCOMPARE(back.Exif_("Exif.Photo.FNumber"), std::string("56/10"));
        QCOMPARE(back.Exif_("Exif.Photo.ISOSpeedRatings"), std::string("200"));
        // Orientation stays 1 on save.
        QCOMPARE(back.Exif_("Exif.Image.Orientation"), std::string("1"));
        const auto title = back.Xmp.findKey(Exiv2::XmpKey("Xmp.dc.title"));
        QVERIFY(title != back.Xmp.end());
        QVERIFY(title->toString().find("Harbour at dusk") != std::string::npos);
        // The profile must come back byte for byte as written.
        QVERIFY(back.Icc == Profile());
        // The pixels are the program's own, as saved without metadata.
        auto reopened = std::make_unique<TDIBImage>();
        // ImportFile returns 0 on success, as ExportFile does.
        QCOMPARE(ImportFile(*reopened, saved, {}), 0);
        QCOMPARE(reopened->Width(), 24);
        delete window;
    }

    void theInformationDialogShowsTheCamera() {
        const auto picture = testimages::Random(12, 8, 2);
        TFakeFileHost host;
        TfrmMDIChild* window = OpenCameraFile(host, QStringLiteral("camera.jpg"), 1, *picture);
        QVERIFY(window);
        TImageInformationForm form(window->Image(), nullptr, window->Metadata.get());
        QStringList shown;
        for (const QLabel* field : form.CameraFields)
            shown << field->text();
        // The dialog joins make and model with a space, adds " s" to the exposure and shows 56/10
        // as F5.6.
        QCOMPARE(shown, (QStringList{"Quillfen Test Camera 7", "2026:07:14 18:02:33", "1/250 s", "F5.6", "200"}));
        // A picture without metadata shows the dialog as ever.
        TImageInformationForm plain(window->Image());
        QVERIFY(plain.CameraFields.isEmpty());
        delete window;
    }

    void aTurnedPhotoOpensUprightAndIsSavedSo() {
        const auto stored = testimages::Random(30, 20, 9);
        TFakeFileHost host;
        // EXIF orientation 6 turns the picture a quarter clockwise, so the stored 30 x 20 opens as
        // 20 x 30.
        TfrmMDIChild* window = OpenCameraFile(host, QStringLiteral("sideways.png"), 6, *stored);
        QVERIFY(window);
        // Turned a quarter clockwise: the stored bottom-left corner is the
        // top-left one on the screen.
        QCOMPARE(window->Image().Width(), 20);
        QCOMPARE(window->Image().Height(), 30);
        // Screen (0, 0) is stored (0, 19), and screen (19, 29) is stored (29, 0).
        QCOMPARE(Pixel(window->Image(), 0, 0), Pixel(*stored, 0, 19));
        QCOMPARE(Pixel(window->Image(), 19, 29), Pixel(*stored, 29, 0));

        const QString saved = File(QStringLiteral("upright.jpg"));
        QVERIFY(SaveImageFile(host, *window, saved));
        const TReadBack back = ReadBack(saved);
        // The upright pixels are saved with orientation 1 and pixel dimensions that match the
        // turned size.
        QCOMPARE(back.Exif_("Exif.Image.Orientation"), std::string("1"));
        QCOMPARE(back.Exif_("Exif.Photo.PixelXDimension"), std::string("20"));
        QCOMPARE(back.Exif_("Exif.Photo.PixelYDimension"), std::string("30"));
        delete window;
    }

    void damagedMetadataOpensThePictureWithoutIt() {
        const auto picture = testimages::Random(8, 8, 3);
        const QString path = File(QStringLiteral("plain.png"));
        QCOMPARE(ExportFile(*picture, path, {}, {}), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // An eXIf chunk with a broken TIFF header before the end chunk.
        const QByteArray broken = QByteArray::fromHex("0000000c6558496649492a00ffffffff00000000");
        // The PNG end chunk takes the last 12 bytes (length, type, CRC), so the broken chunk goes
        // just before it.
        bytes.insert(bytes.size() - 12, broken);
        // The file only grows, so rewriting from the start replaces all of it.
        file.seek(0);
        file.write(bytes);
        file.close();
        TFakeFileHost host;
        // Opening must still succeed despite the broken chunk.
        QVERIFY(OpenImageFile(host, path));
        delete host.Created.constFirst();
    }
};

// Runs the test class inside the test sandbox.
HUEBROOK_SANDBOXED_TEST_MAIN(PhotoMetadataTest)

#include "photo_metadata_qtest.moc"
