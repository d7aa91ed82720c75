// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ImagePreview.h"

#include "engine/DIBImageUnit.h"
#include "imageio/ImageIO.h"
#include "imageio/JPEGCodec.h"
#include "imagewin/DibRender.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace {

const QSize PreviewBox(200, 200);

QImage FitInto(const QImage& image, const QSize& box) {
    if (image.isNull() || (image.width() <= box.width() && image.height() <= box.height()))
        return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The JPEG decoder keeps one process-wide decompressor that every decode
// shares, so decodes on different threads take turns. A decode whose file is
// no longer wanted stops at its next row.
std::mutex JPEGDecoderTurn;

// Reads the whole open file, asking keepGoing after every chunk; false when
// it could not be read or was stopped.
bool ReadWholeFile(platform::TRegularFile& file, const TProgressCallback& keepGoing,
                   std::vector<uint8_t>& bytes) {
    constexpr std::size_t ChunkBytes = std::size_t(1) << 20;
    const std::size_t size = std::size_t(file.Size());
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        if (!ContinueAfter(keepGoing, float(done) / float(size) * 0.5f))
            return false;
        const long long got = file.Read(bytes.data() + done, std::min(ChunkBytes, size - done));
        if (got < 0)
            return false;
        if (got == 0)
            break; // the file became shorter since it was checked
        done += std::size_t(got);
    }
    bytes.resize(done);
    return true;
}

TPreviewPicture LoadJPEGPreview(platform::TRegularFile& file, const QSize& box,
                                const TProgressCallback& keepGoing) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file, keepGoing, bytes))
        return {};
    TMemoryStream stream(std::move(bytes));
    const std::lock_guard turn(JPEGDecoderTurn);
    if (!ContinueAfter(keepGoing, 0.5f))
        return {};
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
    bitmap.OnContinue = [&keepGoing](float fraction) {
        return ContinueAfter(keepGoing, 0.5f + fraction * 0.5f);
    };
    if (bitmap.LoadFromStream(stream) != TJPEGResult::Ok)
        return {};
    return {FitInto(bitmap.ToImage(), box), imageSize};
}

TPreviewPicture LoadLibraryPreview(const QString& fileName, const QSize& box,
                                   const TProgressCallback& keepGoing) {
    // The library opens the file again by its name. It refuses anything but
    // a regular file itself and never waits on a pipe, so a file swapped in
    // since the check can at worst keep this worker thread reading, never the
    // dialog.
    TDIBImage image;
    if (ImportFile(image, fileName, keepGoing) != ImageIOOk || image.IsEmpty())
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

TPreviewPicture LoadPreviewPicture(const QString& fileName, const QSize& box,
                                   const TProgressCallback& keepGoing) {
    const bool isJPEG = IsJPEGFileName(fileName);
    if (!isJPEG && FileFormatOf(fileName) == TImageFileFormat::None)
        return {};
    platform::TRegularFile file;
    if (file.Open(QFile::encodeName(fileName).toStdString(), MaxPreviewFileBytes) !=
        platform::TRegularFileCheck::Opened)
        return {};
    try {
        if (isJPEG)
            return LoadJPEGPreview(file, box, keepGoing);
        return LoadLibraryPreview(fileName, box, keepGoing);
    } catch (const std::bad_alloc&) {
        // A file read whole into memory may not fit; that is no preview, not
        // an exception thrown at the dialog.
        return {};
    }
}

TImagePreview::TImagePreview(QWidget* parent)
    : QWidget(parent), Loader(LoadPreviewPicture), LatestRequest(std::make_shared<std::atomic<uint64_t>>(0)) {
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

TImagePreview::~TImagePreview() {
    // The watchers go with this widget and take no result with them; the
    // helper threads hold only the counter, their own copies and no widget.
    ++*LatestRequest;
}

void TImagePreview::SetLoader(TPreviewLoader loader) {
    Loader = loader ? std::move(loader) : TPreviewLoader(LoadPreviewPicture);
}

void TImagePreview::ShowFile(const QString& fileName) {
    Shown = fileName;
    const uint64_t request = ++*LatestRequest;
    // Never another file's picture under this file's name.
    PictureLabel->clear();
    SizeLabel->clear();
    Loading = true;
    auto* watcher = new QFutureWatcher<TPreviewPicture>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        Present(request, watcher->result());
    });
    const std::shared_ptr<const std::atomic<uint64_t>> latest = LatestRequest;
    const TProgressCallback keepGoing = [latest, request](float) { return latest->load() == request; };
    watcher->setFuture(QtConcurrent::run([loader = Loader, fileName, keepGoing] {
        // Requests overtaken while they waited for a thread end here.
        if (!keepGoing(0.0f))
            return TPreviewPicture();
        return loader(fileName, PreviewBox, keepGoing);
    }));
}

void TImagePreview::Present(uint64_t request, const TPreviewPicture& preview) {
    if (request != LatestRequest->load())
        return;
    Loading = false;
    if (!preview.Picture.isNull()) {
        PictureLabel->setPixmap(QPixmap::fromImage(preview.Picture));
        SizeLabel->setText(
            QString::asprintf(" (%dx%d)", preview.ImageSize.width(), preview.ImageSize.height()));
    }
    emit FileShown();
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
    // A file is read once, however many of the dialog's signals name it.
    const auto show = [preview](const QString& path) {
        if (path != preview->FileName())
            preview->ShowFile(path);
    };
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, show);
    // The name in the file name box is previewed as well: typed, pasted or
    // put there by the dialog as the file proposed for saving. The reader
    // decides off this thread whether it names a picture at all.
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        QObject::connect(edit, &QLineEdit::textChanged, preview, [&dialog, show](const QString& text) {
            const QString typed = text.trimmed();
            if (!typed.isEmpty() && !typed.startsWith(QLatin1Char('"')))
                show(dialog.directory().absoluteFilePath(typed));
        });
    return preview;
}
