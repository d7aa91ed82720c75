// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageWindowTesting.h"

#include "imagewin/DibRender.h"
#include "lang/MessageBoxes.h"
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Copies the block's whole size, as BlockSize reports it, into a QByteArray while the block is
// locked, and unlocks it before returning, so clipboard content can be compared byte for byte
// after the lock is gone.
QByteArray BlockBytes(platform::HMemoryBlock block) {
    const auto* data = static_cast<const char*>(platform::LockBlock(block));
    QByteArray bytes(data, qsizetype(platform::BlockSize(block)));
    platform::UnlockBlock(block);
    return bytes;
}

// A clipboard DIB is expected to hold the header (HeaderSize bytes from Info) followed directly by
// the pixel bits (ImageSize bytes), with no file header in front.
QByteArray ImageBytes(const TDIBImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.Info), image.HeaderSize()) +
           QByteArray(reinterpret_cast<const char*>(image.Bits), image.ImageSize());
}

// A 5 by 3 picture of 8-bit pixels through a table of 256 greys.
std::unique_ptr<TDIBImage> MakePalettedImage() {
    // Zero-initialised so that every field not set below, such as compression and the colour
    // counts, is zero.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 5;
    header.biHeight = 3;
    header.biPlanes = 1;
    header.biBitCount = 8;
    auto image = std::make_unique<TDIBImage>();
    if (!image->Allocate(header))
        return nullptr;
    // The colour table is taken to start 40 bytes after Info, right behind a 40-byte info header;
    // each entry has equal blue, green and red, so index i shows grey level i.
    auto* table = reinterpret_cast<platform::RGBQUAD*>(reinterpret_cast<uint8_t*>(image->Info) + 40);
    for (int i = 0; i < 256; ++i)
        table[i] = platform::RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    // Zeroes the whole pixel block, including the padding that brings each 5-byte row up to 4-byte
    // alignment, so the byte-for-byte comparison with the clipboard copy sees defined values
    // there.
    std::memset(image->Bits, 0, image->ImageSize());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image->Row(y)[x] = uint8_t(40 * y + x);
    return image;
}

// What a BMP file with a 40-byte header and 24-bit rows holds.
QByteArray BmpFile(int width, int height, uint32_t offBits, qsizetype keep = -1) {
    // Rows are padded to a multiple of 4 bytes: a width of 3 gives 9 bytes, rounded up to 12.
    const int stride = (width * 3 + 3) / 4 * 4;
    // For 3 by 2 this is 14 + 40 + 24 = 78 bytes; the pixel bytes keep the fill value 0x7f.
    QByteArray bytes(14 + 40 + stride * height, '\x7f');
    platform::BITMAPFILEHEADER file{0x4D42, uint32_t(bytes.size()), 0, 0, offBits};
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    // Writes the file header at offset 0 and the info header at 14, which relies on the file
    // header type occupying exactly 14 bytes.
    std::memcpy(bytes.data(), &file, sizeof file);
    std::memcpy(bytes.data() + 14, &info, sizeof info);
    // A negative keep returns the whole file; otherwise only its first keep bytes, to imitate
    // truncated data.
    return keep < 0 ? bytes : bytes.left(keep);
}

// QClipboard takes ownership of the QMimeData passed to setMimeData, so it is not deleted here.
void PutOnClipboard(const QString& format, const QByteArray& bytes) {
    auto* mime = new QMimeData;
    mime->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Stands in for the program's message boxes: it records each text it is asked to show and answers
// every box with false.
class TNoBoxes final : public TMessageBoxHandler {
public:
    bool Answer(TMessageBoxKind, const QString&, const QString& text) override {
        Texts.push_back(text);
        return false;
    }
    QStringList Texts;
};

} // namespace

class ClipboardTest : public QObject {
    Q_OBJECT

private slots:
    // Clears the clipboard so no test sees data from the one before, then waits until every
    // top-level widget has gone.
    void cleanup() {
        QGuiApplication::clipboard()->clear();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void copiedImageReadsBackExactly_data() {
        QTest::addColumn<bool>("paletted");
        QTest::newRow("24-bit") << false;
        QTest::newRow("8-bit with a colour table") << true;
    }

    void copiedImageReadsBackExactly() {
        QFETCH(bool, paletted);
        TFakeHost host;
        uint8_t mode = ToolNone;
        TfrmMDIChild* window = TfrmMDIChild::Create(
            &host, mode, QStringLiteral("a.bmp"), paletted ? MakePalettedImage() : MakeImage(7, 5), QPoint());
        TNoBoxes boxes;
        // While the scope lives, any message box CopyImage raises goes to boxes; the test requires
        // that there are none.
        const TScopedMessageBoxHandler scope(boxes);
        QVERIFY(window->CopyImage());
        QVERIFY(boxes.Texts.isEmpty());
        QVERIFY(platform::ClipboardHasDib());

        const platform::UniqueMemoryBlock block(platform::GetClipboardDib());
        QVERIFY(block);
        QCOMPARE(BlockBytes(block.get()), ImageBytes(window->Image()));

        // Other programs get the same picture as PNG.
        const QImage png =
            QImage::fromData(QGuiApplication::clipboard()->mimeData()->data("image/png"), "PNG");
        QCOMPARE(png.size(), QSize(window->ImageWidth, window->ImageHeight));
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x) {
                TColorTriple c;
                QVERIFY(ReadDibPixel(window->Image(), x, y, c));
                QCOMPARE(png.pixel(x, y), qRgb(c.R, c.G, c.B));
            }
    }

    // An image another program put there arrives as a 24-bit bottom-up DIB.
    void foreignImageBecomes24Bit() {
        // Pixel (x, y) gets red 10x, green 100 + y and blue 7; for example, (2, 1) gets (20, 101,
        // 7).
        QImage image(3, 2, QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                image.setPixel(x, y, qRgb(10 * x, 100 + y, 7));
        QGuiApplication::clipboard()->setImage(image);
        QVERIFY(platform::ClipboardHasDib());
        TDIBImage dib;
        QVERIFY(dib.AttachGlobal(platform::GetClipboardDib()));
        QCOMPARE(dib.BitCount(), uint16_t(24));
        QCOMPARE(dib.Width(), 3);
        QCOMPARE(dib.Height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // The three stored bytes are read in the order MakeImage writes them and compared
                // as a whole triple.
                const uint8_t* p = dib.Row(y) + 3 * x;
                QCOMPARE((TColorTriple{p[0], p[1], p[2]}), ColorTriple(uint8_t(10 * x), uint8_t(100 + y), 7));
            }
    }

    void damagedBmpData_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::newRow("whole file") << BmpFile(3, 2, 54) << true;
        QTest::newRow("pixel offset beyond the end, rows packed") << BmpFile(3, 2, 5000) << true;
        QTest::newRow("rows cut short") << BmpFile(3, 2, 54, 54 + 12) << false;
        QTest::newRow("header cut short") << BmpFile(3, 2, 54, 30) << false;
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("not a bitmap") << QByteArray(200, 'x') << false;
        // Overwrites the 4 bytes at 14 + 4, the info header's width, with the largest positive
        // 32-bit value stored little-endian.
        QTest::newRow("huge size announced")
            << BmpFile(3, 2, 54).replace(18, 4, "\xff\xff\xff\x7f", 4) << false;
    }

    void damagedBmpData() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        PutOnClipboard(QStringLiteral("image/bmp"), bytes);
        // The check holds for every row, including empty and non-bitmap data, so it reports what
        // is on offer without judging whether it can be read.
        QVERIFY(platform::ClipboardHasDib());
        const platform::UniqueMemoryBlock block(platform::GetClipboardDib());
        QCOMPARE(bool(block), readable);
        if (readable)
            QCOMPARE(BlockBytes(block.get()), bytes.mid(14));
    }

    void noImageOnTheClipboard() {
        QGuiApplication::clipboard()->setText(QStringLiteral("words"));
        QVERIFY(!platform::ClipboardHasDib());
        QVERIFY(platform::GetClipboardDib() == nullptr);
    }

    void unusableBlocksAreRefused() {
        QVERIFY(!platform::SetClipboardDib(nullptr));
        // Too small for the pixels its header announces; the clipboard frees it.
        const QByteArray header = BmpFile(40, 40, 54).mid(14, 40);
        platform::HMemoryBlock block = platform::AllocateBlock(std::size_t(header.size()) + 100);
        std::memcpy(platform::LockBlock(block), header.constData(), std::size_t(header.size()));
        platform::UnlockBlock(block);
        // The clipboard must refuse the block and be left without a DIB.
        QVERIFY(!platform::SetClipboardDib(block));
        QVERIFY(!platform::ClipboardHasDib());
    }
};

HUEBROOK_IMAGEWIN_TEST_MAIN(ClipboardTest)

#include "clipboard_qtest.moc"
