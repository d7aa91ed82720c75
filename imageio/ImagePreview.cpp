// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ImagePreview.h"

#include "engine/DIBImageUnit.h"
#include "imageio/ImageIO.h"
#include "imageio/JPEGCodec.h"
#include "imagewin/DibRender.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QSize PreviewBox(200, 200);

QImage FitInto(const QImage& image, const QSize& box) {
    if (image.isNull() || (image.width() <= box.width() && image.height() <= box.height()))
        return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

TPreviewPicture LoadJPEGPreview(const QString& fileName, const QSize& box) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    TMemoryStream stream(bytes.constData(), std::size_t(bytes.size()));
    // The header alone tells the size, and so how far the decode may reduce.
    TJPEGStreamDecompressor probe;
    if (probe.SetStream(stream) != TJPEGResult::Ok)
        return {};
    const QSize imageSize(probe.ImageWidth(), probe.ImageHeight());
    probe.ClearStream();
    if (!stream.Seek(0))
        return {};
    TJPEGBitmap bitmap;
    bitmap.ScaleDenominator = PreviewScaleDenominator(imageSize.width(), imageSize.height(), box);
    if (bitmap.LoadFromStream(stream) != TJPEGResult::Ok)
        return {};
    return {FitInto(bitmap.ToImage(), box), imageSize};
}

TPreviewPicture LoadLibraryPreview(const QString& fileName, const QSize& box) {
    TDIBImage image;
    if (ImportFile(image, fileName, TProgressCallback()) != 0 || image.IsEmpty())
        return {};
    const int32_t width = image.Width();
    const int32_t height = std::abs(image.Height());
    if (width <= 0 || height <= 0)
        return {};
    // Render reduced by a whole factor that still leaves at least the fitted
    // size, so that a large picture is never copied whole.
    const int reduction = std::max({1, width / std::max(box.width(), 1), height / std::max(box.height(), 1)});
    const int zoom = reduction > 1 ? -reduction : 1;
    const QRect view(0, 0, ImageToView(width - 1, zoom) + 1, ImageToView(height - 1, zoom) + 1);
    QImage target(view.size(), QImage::Format_RGB32);
    RenderView(image, zoom, view, target);
    return {FitInto(target, box), QSize(width, height)};
}

} // namespace

int PreviewScaleDenominator(int width, int height, const QSize& box) {
    if (width <= 0 || height <= 0 || box.width() <= 0 || box.height() <= 0)
        return 1;
    for (const int denominator : {8, 4, 2}) {
        // Fitting shrinks by the tighter side, so the reduction may go as far
        // as that side allows and no further.
        if (int64_t(width) >= int64_t(box.width()) * denominator ||
            int64_t(height) >= int64_t(box.height()) * denominator)
            return denominator;
    }
    return 1;
}

TPreviewPicture LoadPreviewPicture(const QString& fileName, const QSize& box) {
    const QFileInfo info(fileName);
    if (!info.isFile())
        return {};
    return IsJPEGFileName(fileName) ? LoadJPEGPreview(fileName, box) : LoadLibraryPreview(fileName, box);
}

TImagePreview::TImagePreview(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    PictureLabel = new QLabel(this);
    PictureLabel->setAlignment(Qt::AlignCenter);
    PictureLabel->setFixedSize(PreviewBox);
    SizeLabel = new QLabel(this);
    SizeLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(PictureLabel);
    layout->addWidget(SizeLabel);
    layout->addStretch();
}

void TImagePreview::ShowFile(const QString& fileName) {
    Shown = fileName;
    const TPreviewPicture preview = LoadPreviewPicture(fileName, PreviewBox);
    if (preview.Picture.isNull()) {
        PictureLabel->clear();
        SizeLabel->clear();
        return;
    }
    PictureLabel->setPixmap(QPixmap::fromImage(preview.Picture));
    SizeLabel->setText(QString::asprintf(" (%dx%d)", preview.ImageSize.width(), preview.ImageSize.height()));
}

QString TImagePreview::SizeText() const {
    return SizeLabel->text();
}

QImage TImagePreview::Picture() const {
    return PictureLabel->pixmap().toImage();
}

TImagePreview* AttachImagePreview(QFileDialog& dialog) {
    // A non-native QFileDialog lays itself out in a grid; the preview takes a
    // column of its own beside everything else.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return nullptr;
    auto* preview = new TImagePreview(&dialog);
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &TImagePreview::ShowFile);
    return preview;
}
