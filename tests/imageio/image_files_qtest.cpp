// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagewin/ImageWindowTesting.h"

#include "imageio/FileHostTesting.h"
#include "imageio/ImageFiles.h"
#include "imageio/JPEGOptionsUnit.h"
#include "imageio/PNGOptionsUnit.h"
#include "imageio/TIFFOptionsUnit.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"

#include "ReferencePixels.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QtEndian>

#include <functional>
#include <vector>

namespace {

// Looks up a text in the language loaded at that moment, so the expected messages follow whichever
// language file is active.
QString T(const TTextId& id) {
    return Language().GetText(id);
}

// Stands in for the message boxes while a test runs: it records errors and questions by their text
// and answers without any window being shown.
class TRecordedBoxes final : public TMessageBoxHandler {
public:
    bool Answer(TMessageBoxKind kind, const QString&, const QString& text) override {
        if (kind == TMessageBoxKind::Error)
            Errors << text;
        else if (kind == TMessageBoxKind::Question)
            Questions << text;
        // The same answer serves every kind of box; messages that are neither errors nor questions
        // get it too but are not recorded.
        return AnswerYes;
    }
    // Asked when an unsaved window is closed: it stays open.
    TYesNoCancel AnswerYesNoCancel(const QString&, const QString& text) override {
        Questions << text;
        // Cancel makes closing an unsaved window fail, so a test can see that the question was
        // asked and the window stayed open.
        return TYesNoCancel::Cancel;
    }
    QStringList Errors;
    QStringList Questions;
    bool AnswerYes = false;
};

// Runs action on the next modal window once it is up; the test then goes on
// while that window's own loop runs.
void WhenModal(std::function<void(QWidget*)> action) {
    // Allocated on the heap so that it outlives this call. It polls every 10 ms, because the modal
    // window only appears once the call under test has entered its own event loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            // The action may close or delete the dialog; the guarded pointer becomes null in that
            // case, so the check below never touches a destroyed widget.
            const QPointer<QWidget> watched(modal);
            action(modal);
            // A check that failed inside the action must not leave the
            // dialog waiting for a user.
            if (auto* dialog = qobject_cast<QDialog*>(watched.data()); dialog && dialog->isVisible())
                dialog->reject();
        }
    });
    timer->start();
}

// ---------------------------------------------------------------- files made by hand
// Pictures of the kinds other programs write, made byte by byte here (or by
// Qt) so that the reader is not checked against the program's own writers.

uint32_t Crc32(const QByteArray& bytes) {
    // Reflected CRC-32 as PNG uses it: start from all ones, fold in each byte from the low bit,
    // and invert at the end.
    uint32_t crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= uint8_t(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// PNG stores lengths, sizes and CRCs with the most significant byte first.
void AppendBigEndian32(QByteArray& out, uint32_t value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Writes the lowest bytes of value first; bytes is 2 for TIFF and BMP shorts and 4 for their
// longs.
void AppendLittleEndian(QByteArray& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i)));
}

// The length counts the data alone, while the CRC covers the four type letters and the data, as
// PNG chunks require.
QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    AppendBigEndian32(chunk, uint32_t(data.size()));
    const QByteArray body = QByteArray(type) + data;
    chunk += body;
    AppendBigEndian32(chunk, Crc32(body));
    return chunk;
}

// rows: the top row first, each without its filter byte.
QByteArray PngFile(int width, int depth, int colourType, const QList<QByteArray>& rows,
                   const QByteArray& palette = {}) {
    // The 13-byte IHDR: width, height taken from the number of rows, bit depth, colour type, then
    // zero compression, filter and interlace methods.
    QByteArray header;
    AppendBigEndian32(header, uint32_t(width));
    AppendBigEndian32(header, uint32_t(rows.size()));
    header += char(depth);
    header += char(colourType);
    header += QByteArray(3, '\0');
    QByteArray raw;
    for (const QByteArray& row : rows)
        raw += '\0' + row;
    // qCompress puts the length in front of the zlib stream.
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    file += PngChunk("IHDR", header);
    if (!palette.isEmpty())
        file += PngChunk("PLTE", palette);
    file += PngChunk("IDAT", qCompress(raw).mid(4));
    file += PngChunk("IEND", {});
    return file;
}

// Little-endian, uncompressed, one strip. extraSample: 0 none, 2 straight
// alpha.
QByteArray TiffFile(int width, int height, const QList<uint16_t>& bitsPerSample, uint16_t photometric,
                    const QByteArray& pixels, uint16_t extraSample = 0) {
    // One 12-byte directory entry. Type 3 is a 16-bit short and type 4 a 32-bit long, and a single
    // value sits in the value field itself.
    struct TEntry {
        uint16_t Tag, Type;
        uint32_t Count, Value;
    };
    const auto samples = uint16_t(bitsPerSample.size());
    const uint16_t entryCount = extraSample ? 11 : 10;
    // Entry count, the entries, and the 4-byte offset of the next directory. For 10 entries that
    // is 2 + 120 + 4 = 126 bytes, so the bits array starts at 8 + 126 = 134, and with three
    // samples the pixels start at 134 + 6 = 140.
    const uint32_t ifdBytes = 2 + 12u * entryCount + 4;
    const uint32_t bitsOffset = 8 + ifdBytes;
    const uint32_t pixelOffset = bitsOffset + 2u * samples;
    // One sample's bit count fits in the entry. Several counts go in an array after the directory,
    // and the entry points there.
    const uint32_t bitsValue = samples == 1 ? bitsPerSample[0] : bitsOffset;
    // Tags in rising order as TIFF requires: width, length, bits per sample, compression 1 (none),
    // photometric, strip offset, samples per pixel, rows per strip equal to the height (one
    // strip), strip byte count and planar configuration 1 (samples interleaved).
    QList<TEntry> entries = {
        {256, 4, 1, uint32_t(width)},
        {257, 4, 1, uint32_t(height)},
        {258, 3, samples, bitsValue},
        {259, 3, 1, 1},
        {262, 3, 1, photometric},
        {273, 4, 1, pixelOffset},
        {277, 3, 1, samples},
        {278, 4, 1, uint32_t(height)},
        {279, 4, 1, uint32_t(pixels.size())},
        {284, 3, 1, 1},
    };
    if (extraSample)
        entries.append({338, 3, 1, extraSample});
    // "II" with 42 marks a little-endian TIFF, and the first directory follows straight after this
    // 8-byte header.
    QByteArray file("II*\0", 4);
    AppendLittleEndian(file, 8, 4);
    AppendLittleEndian(file, entryCount, 2);
    for (const TEntry& e : entries) {
        AppendLittleEndian(file, e.Tag, 2);
        AppendLittleEndian(file, e.Type, 2);
        AppendLittleEndian(file, e.Count, 4);
        AppendLittleEndian(file, e.Value, 4);
    }
    // A next-directory offset of 0 ends the chain after one picture. The bits array is written
    // even for one sample, which matches the 2 * samples bytes counted in pixelOffset.
    AppendLittleEndian(file, 0, 4);
    for (const uint16_t bits : bitsPerSample)
        AppendLittleEndian(file, bits, 2);
    return file + pixels;
}

// Keeps the low 8 bits of each value, so byte values can be written as plain ints.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int v : values)
        bytes += char(v);
    return bytes;
}

// A bitmap with a colour table; rows are the top row first, packed, without
// padding.
QByteArray BmpFile(int width, int bitCount, const QList<QRgb>& table, const QList<QByteArray>& rows) {
    // BMP rows are padded to a multiple of 4 bytes. Width 10 at 1 bit gives (10 + 31) / 32 * 4 = 4
    // bytes, and width 3 at 8 bits also gives 4.
    const int stride = (width * bitCount + 31) / 32 * 4;
    // A 14-byte file header and a 40-byte info header come before the colour table, which has 4
    // bytes per entry.
    const uint32_t pixelOffset = 14 + 40 + 4 * uint32_t(table.size());
    QByteArray file("BM", 2);
    // File size, then two reserved zero words, then where the pixels begin.
    AppendLittleEndian(file, pixelOffset + uint32_t(stride * rows.size()), 4);
    AppendLittleEndian(file, 0, 4);
    AppendLittleEndian(file, pixelOffset, 4);
    // A positive height means the rows are stored bottom-up.
    for (const uint32_t field : {40u, uint32_t(width), uint32_t(rows.size())})
        AppendLittleEndian(file, field, 4);
    AppendLittleEndian(file, 1, 2);
    AppendLittleEndian(file, uint32_t(bitCount), 2);
    // No compression, the pixel data size, 2835 pixels per meter each way, and the number of table
    // entries used.
    for (const uint32_t field :
         {0u, uint32_t(stride * rows.size()), 2835u, 2835u, uint32_t(table.size()), 0u})
        AppendLittleEndian(file, field, 4);
    for (const QRgb entry : table)
        file += Bytes({qBlue(entry), qGreen(entry), qRed(entry), 0});
    // The rows are written in reverse so that the top row given first ends up last, as a bottom-up
    // bitmap needs.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row)
        file += *row + QByteArray(stride - row->size(), '\0');
    return file;
}

// bigEndian is true for PNG samples and false for the little-endian TIFF files built here.
QByteArray Wide(std::initializer_list<uint32_t> samples, bool bigEndian) {
    QByteArray bytes;
    for (const uint32_t v : samples)
        AppendSample16(bytes, v, bigEndian);
    return bytes;
}

TColorTriple Gray(uint8_t v) {
    return ColorTriple(v, v, v);
}

// A file made by hand and what opening it must give: the description the
// question to convert it names, and the pixels top row first.
struct THandMadeFile {
    QByteArray Content;
    int Width = 0;
    // Indexes the text split at '|', so 0 (NoQuestion) means the file opens without being asked
    // about; the other enum values pick the description.
    int Description = 0; // the part of the question entry after '|', counted from 1
    std::vector<TColorTriple> Pixels;
};

// Colour of 8 bits a sample opens as it is, without a question.
enum { NoQuestion = 0, ShadesOfGray, BlackAndWhite, ColourPalette, SixteenBits, Transparency };

// An empty Content means an unknown name or a JPEG that Qt could not write, and the test stops on
// that.
THandMadeFile HandMadeFile(const QString& name) {
    if (name == "gray.jpg") {
        // Flat 8 by 8 blocks at the highest quality decode to their own values.
        QImage gray(16, 8, QImage::Format_Grayscale8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                gray.scanLine(y)[x] = x < 8 ? 40 : 200;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpg");
        writer.setQuality(100);
        if (!writer.write(gray))
            return {};
        std::vector<TColorTriple> pixels;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                pixels.push_back(Gray(x < 8 ? 40 : 200));
        return {bytes, 16, ShadesOfGray, pixels};
    }
    // The rows hold indices 0,1,2 and 2,2,1 into the table, which is where the six expected
    // colours come from.
    if (name == "palette.bmp")
        return {BmpFile(3, 8, {qRgb(200, 10, 20), qRgb(0, 128, 255), qRgb(7, 8, 9)},
                        {Bytes({0, 1, 2}), Bytes({2, 2, 1})}),
                3,
                ColourPalette,
                {ColorTriple(200, 10, 20), ColorTriple(0, 128, 255), ColorTriple(7, 8, 9),
                 ColorTriple(7, 8, 9), ColorTriple(7, 8, 9), ColorTriple(0, 128, 255)}};
    if (name == "mono.bmp")
        // 10 pixels: 1011 0010 01, most significant bit first.
        return {BmpFile(10, 1, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, {Bytes({0xB2, 0x40})}),
                10,
                BlackAndWhite,
                {Gray(255), Gray(0), Gray(255), Gray(255), Gray(0), Gray(0), Gray(255), Gray(0), Gray(0),
                 Gray(255)}};
    // TColorTriple is brace-initialised here in its own field order, not through ColorTriple's
    // red, green, blue arguments.
    if (name == "plain32.bmp")
        // The fourth byte of plain 32-bit bitmaps means nothing: such a file
        // is colour like a 24-bit one.
        return {
            BmpFile(2, 32, {}, {Bytes({1, 2, 3, 0, 4, 5, 6, 0}), Bytes({7, 8, 9, 0, 10, 11, 12, 0})}),
            2,
            NoQuestion,
            {TColorTriple{1, 2, 3}, TColorTriple{4, 5, 6}, TColorTriple{7, 8, 9}, TColorTriple{10, 11, 12}}};
    if (name == "gray.png")
        return {PngFile(4, 8, 0, {Bytes({0, 17, 128, 255})}),
                4,
                ShadesOfGray,
                {Gray(0), Gray(17), Gray(128), Gray(255)}};
    // A PNG palette is red, green, blue triples; indices 2, 0, 1 pick (90,60,30), (255,0,0) and
    // (10,200,30).
    if (name == "palette.png")
        return {PngFile(3, 8, 3, {Bytes({2, 0, 1})}, Bytes({255, 0, 0, 10, 200, 30, 90, 60, 30})),
                3,
                ColourPalette,
                {ColorTriple(90, 60, 30), ColorTriple(255, 0, 0), ColorTriple(10, 200, 30)}};
    // 0x4D 0x80 is 0100 1101 1, and in 1-bit grayscale a 0 is black and a 1 is white, which gives
    // the expected black, white, black, black, white, white, black, white, white, black.
    if (name == "mono.png")
        return {PngFile(10, 1, 0, {Bytes({0x4D, 0x80})}),
                10,
                BlackAndWhite,
                {Gray(0), Gray(255), Gray(0), Gray(0), Gray(255), Gray(255), Gray(0), Gray(255), Gray(255),
                 Gray(0)}};
    // Fully opaque keeps the colour, alpha 0 comes out white, and alpha 77 is blended over white.
    if (name == "rgba.png")
        return {PngFile(3, 8, 6, {Bytes({200, 100, 0, 255, 200, 100, 0, 0, 10, 60, 250, 77})}),
                3,
                Transparency,
                {ColorTriple(200, 100, 0), Gray(255),
                 ColorTriple(OverWhite8(10, 77), OverWhite8(60, 77), OverWhite8(250, 77))}};
    // Gray and alpha pairs (0,128), (90,0) and (255,255): half covered black is blended, fully
    // transparent becomes white, and opaque white stays white.
    if (name == "grayalpha.png")
        return {PngFile(3, 8, 4, {Bytes({0, 128, 90, 0, 255, 255})}),
                3,
                Transparency,
                {Gray(OverWhite8(0, 128)), Gray(255), Gray(255)}};
    if (name == "deep.png")
        return {PngFile(2, 16, 2, {Wide({0x00FF, 0xFF00, 0x8080, 65535, 0, 1234}, true)}),
                2,
                SixteenBits,
                {ColorTriple(From16Bits(0x00FF), From16Bits(0xFF00), From16Bits(0x8080)),
                 ColorTriple(From16Bits(65535), From16Bits(0), From16Bits(1234))}};
    if (name == "deepgray.png")
        return {PngFile(3, 16, 0, {Wide({0x00FF, 0x7FFF, 65535}, true)}),
                3,
                SixteenBits,
                {Gray(From16Bits(0x00FF)), Gray(From16Bits(0x7FFF)), Gray(255)}};
    if (name == "deepalpha.png")
        // Each channel comes out one level off if opacity and colour are
        // first cut to 8 bits, whether rounded (59, 214, 68) or not (57, 214,
        // 66).
        return {PngFile(1, 16, 6, {Wide({4525, 52990, 7356, 54321}, true)}),
                1,
                Transparency,
                {ColorTriple(OverWhite16(4525, 54321), OverWhite16(52990, 54321), OverWhite16(7356, 54321))}};
    // Photometric 2 is RGB and 1 is gray with black at zero. The 16-bit values are the same as in
    // deep.png, so both formats must reduce them the same way.
    if (name == "deep.tif")
        return {TiffFile(2, 1, {16, 16, 16}, 2, Wide({0x00FF, 0xFF00, 0x8080, 65535, 0, 1234}, false)),
                2,
                SixteenBits,
                {ColorTriple(From16Bits(0x00FF), From16Bits(0xFF00), From16Bits(0x8080)),
                 ColorTriple(From16Bits(65535), From16Bits(0), From16Bits(1234))}};
    if (name == "deepgray.tif")
        return {TiffFile(3, 1, {16}, 1, Wide({0x00FF, 0x7FFF, 65535}, false)),
                3,
                SixteenBits,
                {Gray(From16Bits(0x00FF)), Gray(From16Bits(0x7FFF)), Gray(255)}};
    // Alpha 255 keeps the first pixel; alpha 77 on the second is blended over white, as in
    // rgba.png.
    if (name == "rgba.tif")
        return {TiffFile(2, 1, {8, 8, 8, 8}, 2, Bytes({200, 100, 0, 255, 10, 60, 250, 77}), 2),
                2,
                Transparency,
                {ColorTriple(200, 100, 0),
                 ColorTriple(OverWhite8(10, 77), OverWhite8(60, 77), OverWhite8(250, 77))}};
    // Photometric 1 makes a 1 bit white, so the same bytes as mono.bmp give the same pixels.
    if (name == "mono.tif")
        return {TiffFile(10, 1, {1}, 1, Bytes({0xB2, 0x40})),
                10,
                BlackAndWhite,
                {Gray(255), Gray(0), Gray(255), Gray(255), Gray(0), Gray(0), Gray(255), Gray(0), Gray(0),
                 Gray(255)}};
    return {};
}

// Pixels as "red,green,blue" texts, so that a mismatch shows where it is.
QStringList Described(const std::vector<TColorTriple>& pixels) {
    QStringList texts;
    for (const TColorTriple& p : pixels)
        texts << QStringLiteral("%1,%2,%3").arg(p.R).arg(p.G).arg(p.B);
    return texts;
}

// A 6 by 4 picture of the given bit count, with every pixel byte set to 100. It returns null if
// allocation fails.
std::unique_ptr<TDIBImage> MakeDepthImage(uint16_t bitCount) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 6;
    header.biHeight = 4;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    auto image = std::make_unique<TDIBImage>();
    if (!image->Allocate(header))
        return nullptr;
    // Zeroes what follows the 40-byte info header, such as a colour table, so that a low-depth
    // picture does not carry arbitrary colours.
    std::memset(reinterpret_cast<uint8_t*>(image->Info) + 40, 0, image->HeaderSize() - 40);
    std::memset(image->Bits, 100, image->ImageSize());
    return image;
}

} // namespace

class ImageFilesTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves every test and is removed with the test object.
    QTemporaryDir Folder;
    QString File(const QString& name) const { return QDir(Folder.path()).filePath(name); }

    // Returns an empty path when the export reports a nonzero result, which the callers check.
    QString WriteImage(const QString& name, const TDIBImage& image) {
        const QString path = File(name);
        if (ExportFile(image, path, {}, {}) != 0)
            return {};
        return path;
    }

    // Gives an empty array when the file cannot be opened, so a missing file compares unequal to
    // any expected content.
    static QByteArray Content(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(Folder.isValid());
        QVERIFY(Language().LoadLanguageFile(QStringLiteral(HUEBROOK_DATA_DIR "/Language/English.ini")));
    }

    // After each test, no busy cursor and no modal window may be left behind by a call that
    // returned early or failed.
    void cleanup() {
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // ------------------------------------------------------------ opening

    void openRefuses_data() {
        QTest::addColumn<QString>("name");
        // A positive value writes a picture of that bit count under the name.
        QTest::addColumn<int>("depth"); // 0: no file at all; -1: text in the file
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "missing.bmp" << 0 << "file not found";
        QTest::newRow(".jpeg is not an image extension") << "photo.jpeg" << 24 << "unsupported";
        QTest::newRow("8-bit picture") << "gray.bmp" << 8 << "not 24-bit";
        QTest::newRow("32-bit picture") << "alpha.png" << 32 << "not 24-bit";
        QTest::newRow("damaged file") << "text.png" << -1 << "library";
    }

    // Each case must fail with exactly one error box, no window and the progress display hidden.
    void openRefuses() {
        QFETCH(QString, name);
        QFETCH(int, depth);
        QFETCH(QString, message);
        QString path = File(name);
        if (depth > 0) {
            // Written in the format the name's extension names (".jpeg":
            // JPEG), then given the name.
            const QString suffix = FileFormatOf(name) == TImageFileFormat::None
                                       ? QStringLiteral(".jpg")
                                       : name.mid(name.lastIndexOf('.'));
            const QString written =
                WriteImage(QStringLiteral("written") + suffix, *MakeDepthImage(uint16_t(depth)));
            QVERIFY(!written.isEmpty());
            // QFile::rename does not replace an existing file, so a file left by an earlier row is
            // removed first.
            QFile::remove(path);
            QVERIFY(QFile::rename(written, path));
        } else if (depth < 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("hello");
        }
        // The "library" row falls through to the text about the file not being in its format.
        const QString expected = message == "file not found"
                                     ? FormatText(T(text::common::ErrorFileNotFound), path)
                                 : message == "unsupported" ? T(text::input_output::UnsupportedType)
                                 : message == "not 24-bit"  ? T(text::common::ErrorNot24Bit)
                                                            : T(text::input_output::ErrorNotThisFormat);
        TFakeFileHost host;
        TRecordedBoxes boxes; // answers No to the question whether to convert
        const TScopedMessageBoxHandler scoped(boxes);
        QVERIFY(!OpenImageFile(host, path));
        QCOMPARE(boxes.Errors, QStringList{expected});
        // Only a picture of another depth is asked about; the recorded No turns that question into
        // the not-24-bit error.
        QCOMPARE(boxes.Questions.size(), message == "not 24-bit" ? 1 : 0);
        QVERIFY(host.Created.isEmpty());
        QVERIFY(!host.Showing);
    }

    void openMakesASavedWindow() {
        const auto image = MakeImage(30, 20);
        QVERIFY(image);
        const QString path = WriteImage(QStringLiteral("Photo.BMP"), *image);
        TFakeFileHost host;
        TRecordedBoxes boxes;
        const TScopedMessageBoxHandler scoped(boxes);
        QVERIFY(OpenImageFile(host, path));
        QVERIFY(boxes.Errors.isEmpty());
        QVERIFY(boxes.Questions.isEmpty());
        QCOMPARE(host.Created.size(), 1);
        TfrmMDIChild* window = host.Created.constFirst();
        QCOMPARE(window->FileName, path);
        QVERIFY(window->Saved);
        QCOMPARE(window->Image().Width(), 30);
        // The window holds exactly the pixels written, byte for byte.
        QVERIFY(std::memcmp(window->Image().Bits, image->Bits, image->ImageSize()) == 0);
        // The automatic points are computed on opening (600 pixels here).
        QVERIFY(window->Image().WhitePoint != ColorTriple(255, 255, 255));
        // The caption names the file alone, not the whole path.
        QCOMPARE(host.Captions,
                 QStringList{FormatText(T(text::common::ProgressOpening), QStringLiteral("Photo.BMP"))});
        // The windows made here have no parent that would delete them, so each test deletes its
        // own.
        delete window;
    }

    // Colour of 8 bits a sample opens as it is, as saved. Every other kind
    // asks first; Yes opens the picture made 24-bit under the file's name, as
    // a window whose changes are not saved.
    void openHandMadeFiles_data() {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"plain32.bmp", "gray.jpg", "palette.bmp", "mono.bmp", "gray.png", "palette.png", "mono.png",
              "rgba.png", "grayalpha.png", "deep.png", "deepgray.png", "deepalpha.png", "deep.tif",
              "deepgray.tif", "rgba.tif", "mono.tif"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void openHandMadeFiles() {
        QFETCH(QString, name);
        const THandMadeFile kind = HandMadeFile(name);
        QVERIFY(!kind.Content.isEmpty());
        const QString path = File(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kind.Content);
        file.close();
        TFakeFileHost host;
        TRecordedBoxes boxes;
        // Yes to the conversion question lets every kind open.
        boxes.AnswerYes = true;
        const TScopedMessageBoxHandler scoped(boxes);
        QVERIFY(OpenImageFile(host, path));
        QVERIFY(boxes.Errors.isEmpty());
        const bool converted = kind.Description != NoQuestion;
        // The first part of the entry is the question, with two %s places: the file name and the
        // chosen description.
        const QStringList entry = T(text::common::AskConvertTo24Bit).split(QLatin1Char('|'));
        QCOMPARE(boxes.Questions, converted ? QStringList{FormatText(entry[0], name, entry[kind.Description])}
                                            : QStringList());
        QCOMPARE(host.Created.size(), 1);
        TfrmMDIChild* window = host.Created.constFirst();
        QCOMPARE(window->FileName, path);
        QCOMPARE(window->Image().BitCount(), uint16_t(24));
        QCOMPARE(window->Image().Width(), kind.Width);
        QCOMPARE(Described(PixelsOf(window->Image())), Described(kind.Pixels));
        // A converted picture is not what the file holds: unsaved, and
        // closing asks to save it. The file as it is closes without a word.
        QCOMPARE(window->Saved, !converted);
        QCOMPARE(window->isWindowModified(), converted);
        // CloseQuery asks to save only a converted picture, and the recorded Cancel keeps the
        // window open.
        QCOMPARE(window->CloseQuery(), !converted);
        if (converted)
            QCOMPARE(boxes.Questions.last(), FormatText(T(text::child_window::AskSaveImage), path));
        else
            QVERIFY(boxes.Questions.isEmpty());
        delete window;
    }

    // The question's entry holds the question and one description per
    // reason; a language that lost one would ask in English instead.
    void convertQuestionInEveryLanguage() {
        // The guard runs even when a check returns early, so later tests always see English again.
        const auto english = qScopeGuard([] {
            QVERIFY(Language().LoadLanguageFile(QStringLiteral(HUEBROOK_DATA_DIR "/Language/English.ini")));
        });
        for (const QString& language : {QStringLiteral("English"), QStringLiteral("Deutsch")}) {
            QVERIFY(Language().LoadLanguageFile(
                QStringLiteral(HUEBROOK_DATA_DIR "/Language/%1.ini").arg(language)));
            const QStringList entry = T(text::common::AskConvertTo24Bit).split(QLatin1Char('|'));
            // The question plus one description for each of the five values from ShadesOfGray to
            // Transparency.
            QCOMPARE(entry.size(), 6);
            QCOMPARE(entry[0].count(QStringLiteral("%s")), 2);
            for (qsizetype i = 1; i < entry.size(); ++i)
                QVERIFY2(!entry[i].isEmpty() && !entry[i].contains(QLatin1Char('%')), qPrintable(entry[i]));
        }
    }

    void cancelledOpenLeavesNothing() {
        // 50 by 400 pixels leaves room for several progress steps before the 0.3 point.
        const QString path = WriteImage(QStringLiteral("big.png"), *MakeImage(50, 400));
        TFakeFileHost host;
        // ProgressStep returns false from the first fraction of 0.3 or more, which acts as the
        // user's Cancel.
        host.StopAt = 0.3f;
        TRecordedBoxes boxes;
        const TScopedMessageBoxHandler scoped(boxes);
        QVERIFY(!OpenImageFile(host, path));
        // Cancelling is not an error, so no message box follows it.
        QVERIFY(boxes.Errors.isEmpty());
        QVERIFY(host.Created.isEmpty());
        QVERIFY(!host.Showing);
    }

    // ------------------------------------------------------------ saving

    void saveWritesAndRenamesTheWindow() {
        TFakeFileHost host;
        TfrmMDIChild* window = host.CreateImageWindow(MakeImage(16, 16), QStringLiteral("Untitled1"));
        // Starts unsaved so that the test can see the save mark the window saved.
        window->Saved = false;
        const QString path = File(QStringLiteral("saved.JPG"));
        TRecordedBoxes boxes;
        const TScopedMessageBoxHandler scoped(boxes);
        // The JPEG dialog is off: the stored level is used at once.
        QVERIFY(SaveImageFile(host, *window, path));
        QVERIFY(boxes.Errors.isEmpty());
        // A JPEG begins with the FF D8 start-of-image marker; the upper-case .JPG extension is
        // enough to pick the format.
        QVERIFY(Content(path).startsWith("\xFF\xD8"));
        QCOMPARE(window->FileName, path);
        QVERIFY(window->Saved);
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("saved.JPG")));
        // After a save the host is told the file's folder, so the next dialog can start there.
        QCOMPARE(host.Directory, Folder.path());
        QCOMPARE(host.Captions,
                 QStringList{FormatText(T(text::common::ProgressSaving), QStringLiteral("saved.JPG"))});
        delete window;
    }

    void failedSaveChangesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("stopAt");
        QTest::addColumn<QString>("message");
        // Each row fails in a different place: the extension is refused, the file cannot be
        // created, or progress is cancelled half way.
        QTest::newRow(".jpeg is refused") << "refused.jpeg" << 2.0f << T(text::input_output::UnsupportedType);
        QTest::newRow("missing folder") << "no/such/photo.bmp" << 2.0f << T(text::input_output::ErrorCreate);
        QTest::newRow("cancelled") << "old.png" << 0.5f << QString();
    }

    void failedSaveChangesNothing() {
        QFETCH(QString, name);
        QFETCH(float, stopAt);
        QFETCH(QString, message);
        const QString path = File(name);
        // The cancelled row saves over this file, so its old content shows whether a cancelled
        // save touched it.
        QFile old(File(QStringLiteral("old.png")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
        old.close();
        TFakeFileHost host;
        host.StopAt = stopAt;
        TfrmMDIChild* window = host.CreateImageWindow(MakeImage(40, 300), QStringLiteral("Untitled2"));
        window->Saved = false;
        TRecordedBoxes boxes;
        const TScopedMessageBoxHandler scoped(boxes);
        QVERIFY(!SaveImageFile(host, *window, path));
        QCOMPARE(boxes.Errors, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(window->FileName, QStringLiteral("Untitled2"));
        QVERIFY(!window->Saved);
        QVERIFY(host.Directory.isEmpty());
        QCOMPARE(Content(old.fileName()), QByteArray("old content"));
        // Except for the existing old.png, a failed save must not leave a file at the target path.
        QVERIFY(name == "old.png" || !QFile::exists(path));
        QVERIFY(!host.Showing);
        delete window;
    }

    // The options dialog shows before a save when its setting says so; OK
    // stores its values and the save uses them, Cancel abandons the save
    // silently and stores nothing.
    void optionsDialogBeforeSaving_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void optionsDialogBeforeSaving() {
        QFETCH(bool, accept);
        TFakeFileHost host;
        host.Settings.ShowTIFFOptions = 1;
        host.Settings.TIFFCompression = 0;
        TfrmMDIChild* window = host.CreateImageWindow(MakeImage(8, 8), QStringLiteral("Untitled3"));
        const QString path = File(QStringLiteral("options.tif"));
        // Removing the file first makes the existence check below show whether this save wrote it.
        QFile::remove(path);
        QString caption;
        // Armed before the save, because SaveImageFile only returns after the options dialog's own
        // loop ends.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TTIFFOptions*>(modal);
            QVERIFY(dialog);
            caption = dialog->windowTitle();
            QVERIFY(dialog->rbtUncompressed->isChecked());
            dialog->rbtPackbits->setChecked(true);
            dialog->chbDisplay->setChecked(false);
            QTest::mouseClick(accept ? dialog->btOK : dialog->btCancel, Qt::LeftButton);
        });
        TRecordedBoxes boxes;
        const TScopedMessageBoxHandler scoped(boxes);
        QCOMPARE(SaveImageFile(host, *window, path), accept);
        QCOMPARE(caption, T(text::input_output::TIFFCaption));
        QVERIFY(boxes.Errors.isEmpty());
        QCOMPARE(QFile::exists(path), accept);
        // Only OK stores Packbits (1) and the cleared display box; Cancel leaves both as they were
        // and the save returns false.
        QCOMPARE(host.Settings.TIFFCompression, accept ? 1 : 0);
        QCOMPARE(host.Settings.ShowTIFFOptions, uint8_t(accept ? 0 : 1));
        delete window;
    }

    // ------------------------------------------------------------ options dialogs

    void jpegOptions_data() {
        // Level n is shown at index n - 1, from 10% to 90%. A level outside 1 to 9 selects
        // nothing, and after OK the chosen index plus one is stored; with nothing chosen, the
        // stored 0 is unchanged.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shownIndex");
        QTest::addColumn<int>("chosenIndex");
        QTest::addColumn<int>("storedAfterOK");
        QTest::newRow("level 8, keep") << 8 << 7 << 7 << 8;
        QTest::newRow("level 3 to 90%") << 3 << 2 << 8 << 9;
        QTest::newRow("level 1 to 10%") << 1 << 0 << 0 << 1;
        QTest::newRow("out of range shows nothing") << 0 << -1 << -1 << 0;
        QTest::newRow("out of range, then 50%") << 12 << -1 << 4 << 5;
    }

    void jpegOptions() {
        QFETCH(int, stored);
        QFETCH(int, shownIndex);
        QFETCH(int, chosenIndex);
        QFETCH(int, storedAfterOK);
        TLocalSettings settings{};
        settings.JPEGQuality = stored;
        settings.ShowJPEGOptions = 1;
        TJPEGOptions dialog(nullptr, settings);
        QCOMPARE(dialog.windowTitle(), T(text::input_output::JPEGCaption));
        QCOMPARE(dialog.Group->title(), T(text::input_output::JPEGQuality));
        QCOMPARE(dialog.chbDisplay->text(), T(text::input_output::Display));
        QCOMPARE(dialog.btCancel->text(), T(text::common::Cancel));
        QVERIFY(!dialog.cmbQuality->isEditable());
        QCOMPARE(dialog.cmbQuality->count(), 9);
        QCOMPARE(dialog.cmbQuality->itemText(0), QStringLiteral("10%"));
        QCOMPARE(dialog.cmbQuality->itemText(8), QStringLiteral("90%"));
        QCOMPARE(dialog.cmbQuality->currentIndex(), shownIndex);
        dialog.cmbQuality->setCurrentIndex(chosenIndex);
        QTest::mouseClick(dialog.btOK, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(settings.JPEGQuality, storedAfterOK);
        // The display box was not touched, so the dialog keeps showing before saves.
        QCOMPARE(settings.ShowJPEGOptions, uint8_t(1));
    }

    void cancelStoresNothing() {
        TLocalSettings settings{};
        settings.JPEGQuality = 4;
        settings.ShowJPEGOptions = 1;
        settings.TIFFCompression = 1;
        settings.ShowTIFFOptions = 1;
        settings.PNGInterlaced = 1;
        settings.ShowPNGOptions = 1;
        // Every control in each dialog is changed and then cancelled; the settings must stay the
        // same byte for byte.
        const TLocalSettings before = settings;
        {
            TJPEGOptions jpeg(nullptr, settings);
            jpeg.cmbQuality->setCurrentIndex(0);
            jpeg.chbDisplay->setChecked(false);
            QTest::mouseClick(jpeg.btCancel, Qt::LeftButton);
        }
        {
            TTIFFOptions tiff(nullptr, settings);
            // The stored 1 shows as Packbits and PNGInterlaced 1 as interlaced, so the changes
            // made below are real changes.
            QVERIFY(tiff.rbtPackbits->isChecked());
            tiff.rbtUncompressed->setChecked(true);
            QTest::mouseClick(tiff.btCancel, Qt::LeftButton);
        }
        {
            TPNGOptions png(nullptr, settings);
            QVERIFY(png.rbtInterlaced->isChecked());
            png.rbtNoninterlaced->setChecked(true);
            png.chbDisplay->setChecked(false);
            QTest::mouseClick(png.btCancel, Qt::LeftButton);
        }
        QVERIFY(std::memcmp(&settings, &before, sizeof settings) == 0);
    }

    void tiffAndPngOptionsStoreOnOK() {
        TLocalSettings settings{};
        settings.TIFFCompression = 7; // anything but 1 shows "Uncompressed"
        settings.ShowTIFFOptions = 1;
        settings.PNGInterlaced = 0;
        settings.ShowPNGOptions = 1;
        TTIFFOptions tiff(nullptr, settings);
        QCOMPARE(tiff.Group->title(), T(text::input_output::TIFFCompression));
        QCOMPARE(tiff.rbtUncompressed->text(), T(text::input_output::TIFFUncompressed));
        QVERIFY(tiff.rbtUncompressed->isChecked());
        QTest::mouseClick(tiff.btOK, Qt::LeftButton);
        QCOMPARE(settings.TIFFCompression, 0);

        // The PNG dialog reads the settings that the TIFF dialog has just written, which have no
        // PNG values changed.
        TPNGOptions png(nullptr, settings);
        QCOMPARE(png.windowTitle(), T(text::input_output::PNGCaption));
        QVERIFY(png.rbtNoninterlaced->isChecked());
        png.rbtInterlaced->setChecked(true);
        png.chbDisplay->setChecked(false);
        QTest::mouseClick(png.btOK, Qt::LeftButton);
        QCOMPARE(settings.PNGInterlaced, uint8_t(1));
        QCOMPARE(settings.ShowPNGOptions, uint8_t(0));
    }

    void optionsDialogsOnlyWhenAsked() {
        // With every show setting zero, each known format passes without a dialog, and an unknown
        // format is refused.
        TLocalSettings settings{};
        // All "show" settings off: no dialog, the save goes on.
        for (TImageFileFormat format : {TImageFileFormat::Jpeg, TImageFileFormat::Tiff, TImageFileFormat::Png,
                                        TImageFileFormat::Bmp, TImageFileFormat::Pcx})
            QVERIFY(ConfirmSaveOptions(nullptr, format, settings));
        QVERIFY(!ConfirmSaveOptions(nullptr, TImageFileFormat::None, settings));
    }

    // ------------------------------------------------------------ file dialogs

    void filtersMatchAnyLetterCase() {
        // Six filters, the first covering all image types.
        const QStringList filters = ImageNameFilters();
        QCOMPARE(filters.size(), 6);
        // The patterns are the part in the last brackets.
        const QString all = filters[0].mid(filters[0].lastIndexOf(QLatin1Char('(')) + 1).chopped(1);
        auto matches = [&](const QString& name) {
            for (const QString& pattern : all.split(QLatin1Char(' ')))
                if (QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(name).hasMatch())
                    return true;
            return false;
        };
        QVERIFY(matches(QStringLiteral("photo.JPG")));
        QVERIFY(matches(QStringLiteral("scan.Tif")));
        QVERIFY(matches(QStringLiteral("a.pcx")));
        QVERIFY(!matches(QStringLiteral("photo.jpeg")));
        // After the description as shown comes a second pair of brackets holding the real
        // patterns.
        QVERIFY(filters[2].startsWith(QStringLiteral("JPEG (*.jpg) (")));
    }

    void openDialogRemembersTheFilter() {
        const QString path = WriteImage(QStringLiteral("dialog.png"), *MakeImage(4, 4));
        TLocalSettings settings{};
        // The index counts from 1: 3 shows filters[2], and choosing filters[4] stores 5.
        settings.OpenFilterIndex = 3;
        QString shownFilter;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            // Only Qt's own dialog can be driven here through its child widgets.
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            shownFilter = dialog->selectedNameFilter();
            dialog->selectNameFilter(ImageNameFilters()[4]);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QFileInfo(path).fileName());
            // Called through the meta-object so that it runs the dialog's own accept, which checks
            // and takes the typed name.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QCOMPARE(ExecuteOpenImageDialog(nullptr, Folder.path(), settings), path);
        // The dialog shows the language file's own description.
        QCOMPARE(shownFilter, QStringLiteral("JPEG (*.jpg)"));
        QCOMPARE(settings.OpenFilterIndex, 5);
    }

    void saveDialogAddsBmp() {
        TLocalSettings settings{};
        settings.SaveFilterIndex = 2;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QStringLiteral("newpicture"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // A name typed without an extension comes back with .bmp added and the stored filter index
        // unchanged.
        QCOMPARE(ExecuteSaveImageDialog(nullptr, Folder.path(), QString(), settings),
                 File(QStringLiteral("newpicture.bmp")));
        QCOMPARE(settings.SaveFilterIndex, 2);

        // Cancelling returns nothing and keeps the remembered filter.
        WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        QVERIFY(ExecuteSaveImageDialog(nullptr, Folder.path(), QString(), settings).isEmpty());
        QCOMPARE(settings.SaveFilterIndex, 2);
    }
};

HUEBROOK_IMAGEWIN_TEST_MAIN(ImageFilesTest)

#include "image_files_qtest.moc"
