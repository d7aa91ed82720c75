// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The picture preview of the open and save file dialogs: the selected file
// scaled to fit, and its size in pixels. JPEG files go through the small
// JPEG decoder, which can decode at a fraction of the size so that a large
// photograph previews quickly; every other format through the image library.

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

class QFileDialog;
class QLabel;

struct TPreviewPicture {
    QImage Picture;  // at most the requested box, aspect kept; null when unreadable
    QSize ImageSize; // the file's own size in pixels
};

// Reads fileName for a preview inside box; a file that cannot be read gives
// a null picture and an empty size.
TPreviewPicture LoadPreviewPicture(const QString& fileName, const QSize& box);

// The largest of the decoder's reductions 1, 2, 4 and 8 that still leaves
// at least the pixels a box-fitted view of a width x height picture shows.
int PreviewScaleDenominator(int width, int height, const QSize& box);

class TImagePreview : public QWidget {
    Q_OBJECT
public:
    explicit TImagePreview(QWidget* parent = nullptr);

    // Shows the file, or nothing for a folder, a missing file or one that
    // cannot be read.
    void ShowFile(const QString& fileName);
    QString FileName() const { return Shown; }
    // The size text, " (width x height)", empty when no picture is shown.
    QString SizeText() const;
    QImage Picture() const;

private:
    QLabel* PictureLabel = nullptr;
    QLabel* SizeLabel = nullptr;
    QString Shown;
};

// Adds a preview to a non-native file dialog, to the right of its file list,
// following the selection. Returns the preview, owned by the dialog, or
// nullptr when the dialog has no layout to add to (a native dialog).
TImagePreview* AttachImagePreview(QFileDialog& dialog);
