// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The image information dialog: bit depth, size, resolution and memory size,
// and for a photograph the camera's main fields from its EXIF data.

#include <QDialog>
#include <QList>

namespace platform {
class TImageMetadata;
}

class QLabel;
class TDIBImage;

class TImageInformationForm : public QDialog {
    Q_OBJECT
public:
    explicit TImageInformationForm(const TDIBImage& image, QWidget* parent = nullptr,
                                   const platform::TImageMetadata* metadata = nullptr);

    QLabel *lbBitDepth, *lbWidth, *lbHeight, *lbResolution, *lbFullSize;
    // The camera's fields the photograph has, in order.
    QList<QLabel*> CameraFields;
};
