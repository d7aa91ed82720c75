// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The picture preview of the open and save file dialogs: the selected file
// scaled to fit, and its size in pixels. JPEG files go through the small
// JPEG decoder, which can decode at a fraction of the size so that a large
// photograph previews quickly; every other format through the image library.
//
// Whatever the user selects or types, the dialog must never wait for it: the
// file is read on a helper thread, a read whose file is no longer selected
// stops early and its result is dropped, and only ordinary files on a disk
// are opened at all (never a pipe, a device or a file of /proc or /sys).

#include "engine/Types.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QFileDialog;
class QLabel;

struct TPreviewPicture {
    QImage Picture;  // at most the requested box, aspect kept; null when unreadable
    QSize ImageSize; // the file's own size in pixels
};

// Larger files are not previewed: reading them would take long and hold a
// great deal of memory for a small picture.
inline constexpr uint64_t MaxPreviewFileBytes = uint64_t(256) << 20;

// Reads fileName for a preview inside box; a file that cannot be read gives
// a null picture and an empty size, and so does anything but a regular file
// of at most MaxPreviewFileBytes on a disk, which is never opened. keepGoing
// is asked as the read goes on; once it answers false the read stops with
// nothing. Any thread may call this.
TPreviewPicture LoadPreviewPicture(const QString& fileName, const QSize& box,
                                   const TProgressCallback& keepGoing = {});

// The largest of the decoder's reductions 1, 2, 4 and 8 that still leaves
// at least the pixels a box-fitted view of a width x height picture shows.
int PreviewScaleDenominator(int width, int height, const QSize& box);

// How a preview reads a file: LoadPreviewPicture, or in tests one they
// control. It runs on a helper thread.
using TPreviewLoader = std::function<TPreviewPicture(const QString& fileName, const QSize& box,
                                                     const TProgressCallback& keepGoing)>;

class TImagePreview : public QWidget {
    Q_OBJECT
public:
    explicit TImagePreview(QWidget* parent = nullptr);
    // Tells reads still running that their results are no longer wanted.
    ~TImagePreview() override;

    // Starts showing the file and returns at once; the file is read on a
    // helper thread, and nothing is shown until it is read. Shows nothing
    // for a folder, a missing file or one that cannot be read.
    void ShowFile(const QString& fileName);
    QString FileName() const { return Shown; }
    // Whether the file last asked for is still being read.
    bool IsLoading() const { return Loading; }
    // The size text, " (width x height)", empty when no picture is shown.
    QString SizeText() const;
    QImage Picture() const;

    // For the files asked for from now on; an empty one restores
    // LoadPreviewPicture.
    void SetLoader(TPreviewLoader loader);

signals:
    // The file last asked for has been read, with or without a picture.
    void FileShown();

private:
    void Present(uint64_t request, const TPreviewPicture& preview);

    QLabel* PictureLabel = nullptr;
    QLabel* SizeLabel = nullptr;
    QString Shown;
    bool Loading = false;
    TPreviewLoader Loader;
    // The number of the latest request, shared with the helper threads: a
    // read for an older request stops early, and its result is dropped.
    std::shared_ptr<std::atomic<uint64_t>> LatestRequest;
};

// Adds a preview to a non-native file dialog, to the right of its file list,
// following the selection. Returns the preview, owned by the dialog, or
// nullptr when the dialog has no layout to add to (a native dialog).
TImagePreview* AttachImagePreview(QFileDialog& dialog);
