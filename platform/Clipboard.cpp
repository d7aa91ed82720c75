// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clipboard.h"

#include "platform/BitmapHeader.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringList>

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

const QString BmpFormat = QStringLiteral("image/bmp");
const QString PngFormat = QStringLiteral("image/png");

constexpr std::size_t FileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr std::size_t InfoHeaderSize = sizeof(BITMAPINFOHEADER);

// The layout of an uncompressed bottom-up DIB with a 40-byte header: what
// this program writes and the only form read without a decoder. Everything
// is computed in 64 bits, because the numbers come from other programs.
struct TDibLayout {
    uint64_t HeaderBytes = 0; // header and colour table
    uint64_t ImageBytes = 0;  // pixel rows
};

bool LayoutOf(const BITMAPINFOHEADER& h, TDibLayout& layout) {
    if (!platform::IsDibBitCount(h.biBitCount))
        return false;
    if (h.biSize != InfoHeaderSize || h.biWidth <= 0 || h.biHeight <= 0 || h.biCompression != BI_RGB ||
        h.biClrUsed > 256)
        return false;
    uint64_t colours = h.biClrUsed;
    if (colours == 0 && h.biBitCount <= 8)
        colours = uint64_t(1) << h.biBitCount;
    const uint64_t stride = platform::DibStride(uint64_t(h.biWidth), h.biBitCount);
    layout.HeaderBytes = InfoHeaderSize + 4 * colours;
    layout.ImageBytes = stride * uint64_t(h.biHeight);
    return layout.HeaderBytes + layout.ImageBytes <= UINT32_MAX;
}

QByteArray EncodePng(const QByteArray& bmp) {
    const QImage image = QImage::fromData(bmp, "BMP");
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

// Offers the image as BMP at once and as PNG on request: encoding a large
// picture takes a noticeable time, and most pastes never ask for it.
class TDibMimeData final : public QMimeData {
public:
    explicit TDibMimeData(QByteArray bmp) : Bmp(std::move(bmp)) {}

    QStringList formats() const override { return {BmpFormat, PngFormat}; }
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        if (mimeType == BmpFormat)
            return Bmp;
        if (mimeType == PngFormat) {
            if (Png.isEmpty())
                Png = EncodePng(Bmp);
            return Png;
        }
        return {};
    }

private:
    const QByteArray Bmp;
    mutable QByteArray Png;
};

QClipboard* Clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

// True when bmp starts like a file in the one form this program writes: an
// uncompressed bottom-up DIB behind a 40-byte header.
bool ReadPlainBmpHeaders(const QByteArray& bmp, BITMAPFILEHEADER& file, TDibLayout& layout) {
    if (uint64_t(bmp.size()) < FileHeaderSize + InfoHeaderSize)
        return false;
    BITMAPINFOHEADER info;
    std::memcpy(&file, bmp.constData(), sizeof file);
    std::memcpy(&info, bmp.constData() + FileHeaderSize, sizeof info);
    return file.bfType == 0x4D42 && LayoutOf(info, layout);
}

// Copied without decoding, so the pixels and the colour table come back
// exactly; null when the file is shorter than its headers say.
HMemoryBlock PackedDibFromPlainBmp(const QByteArray& bmp, const BITMAPFILEHEADER& file,
                                   const TDibLayout& layout) {
    const auto size = uint64_t(bmp.size());
    if (FileHeaderSize + layout.HeaderBytes > size)
        return nullptr;
    // The pixels start where the file header says; a writer that left that
    // field wrong but packed the rows behind the table is still understood.
    uint64_t pixels = file.bfOffBits;
    if (pixels < FileHeaderSize + layout.HeaderBytes || pixels + layout.ImageBytes > size)
        pixels = FileHeaderSize + layout.HeaderBytes;
    if (pixels + layout.ImageBytes > size)
        return nullptr;
    HMemoryBlock block = AllocateBlock(std::size_t(layout.HeaderBytes + layout.ImageBytes));
    if (!block)
        return nullptr;
    auto* data = static_cast<char*>(LockBlock(block));
    std::memcpy(data, bmp.constData() + FileHeaderSize, std::size_t(layout.HeaderBytes));
    std::memcpy(data + layout.HeaderBytes, bmp.constData() + pixels, std::size_t(layout.ImageBytes));
    UnlockBlock(block);
    return block;
}

// Any other image becomes a 24-bit DIB, the depth the colour engine works on.
HMemoryBlock PackedDibFromImage(const QImage& source) {
    if (source.isNull())
        return nullptr;
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    BITMAPINFOHEADER info{};
    info.biSize = InfoHeaderSize;
    info.biWidth = image.width();
    info.biHeight = image.height();
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biXPelsPerMeter = image.dotsPerMeterX();
    info.biYPelsPerMeter = image.dotsPerMeterY();
    TDibLayout layout;
    if (image.isNull() || !LayoutOf(info, layout))
        return nullptr;
    info.biSizeImage = uint32_t(layout.ImageBytes);
    HMemoryBlock block = AllocateBlock(std::size_t(layout.HeaderBytes + layout.ImageBytes), true);
    if (!block)
        return nullptr;
    auto* data = static_cast<uint8_t*>(LockBlock(block));
    std::memcpy(data, &info, sizeof info);
    const std::size_t stride = std::size_t(layout.ImageBytes / uint64_t(info.biHeight));
    for (int y = 0; y < image.height(); ++y) {
        // Rows are stored bottom-up, pixels as Blue, Green, Red.
        const uchar* src = image.constScanLine(y);
        uint8_t* dst = data + layout.HeaderBytes + std::size_t(image.height() - 1 - y) * stride;
        for (int x = 0; x < image.width(); ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    UnlockBlock(block);
    return block;
}

} // namespace

bool SetClipboardDib(HMemoryBlock block) {
    const UniqueMemoryBlock owned(block);
    QClipboard* clipboard = Clipboard();
    const std::size_t size = BlockSize(block);
    if (!block || !clipboard || size < InfoHeaderSize)
        return false;
    const auto* data = static_cast<const char*>(LockBlock(block));
    BITMAPINFOHEADER info;
    std::memcpy(&info, data, sizeof info);
    TDibLayout layout;
    const bool usable = LayoutOf(info, layout) && layout.HeaderBytes + layout.ImageBytes <= size;
    if (!usable) {
        UnlockBlock(block);
        return false;
    }
    const uint64_t dibBytes = layout.HeaderBytes + layout.ImageBytes;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    file.bfSize = uint32_t(FileHeaderSize + dibBytes);
    file.bfOffBits = uint32_t(FileHeaderSize + layout.HeaderBytes);
    QByteArray bmp;
    bmp.reserve(qsizetype(FileHeaderSize + dibBytes));
    bmp.append(reinterpret_cast<const char*>(&file), qsizetype(sizeof file));
    bmp.append(data, qsizetype(dibBytes));
    UnlockBlock(block);
    clipboard->setMimeData(new TDibMimeData(std::move(bmp)));
    return true;
}

bool ClipboardHasDib() {
    const QClipboard* clipboard = Clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    return mime && (mime->hasFormat(BmpFormat) || mime->hasImage() || mime->hasFormat(PngFormat));
}

HMemoryBlock GetClipboardDib() {
    const QClipboard* clipboard = Clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime)
        return nullptr;
    if (mime->hasFormat(BmpFormat)) {
        const QByteArray bmp = mime->data(BmpFormat);
        BITMAPFILEHEADER file;
        TDibLayout layout;
        if (ReadPlainBmpHeaders(bmp, file, layout))
            return PackedDibFromPlainBmp(bmp, file, layout);
        // Other depths, compressed rows, top-down rows, larger headers.
        if (HMemoryBlock block = PackedDibFromImage(QImage::fromData(bmp, "BMP")))
            return block;
    }
    if (mime->hasImage())
        return PackedDibFromImage(qvariant_cast<QImage>(mime->imageData()));
    if (mime->hasFormat(PngFormat))
        return PackedDibFromImage(QImage::fromData(mime->data(PngFormat), "PNG"));
    return nullptr;
}

} // namespace platform
