// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The image information dialog: bit depth, size, resolution and memory size.

#include <QDialog>

class QLabel;
class TDIBImage;

class TImageInformationForm : public QDialog {
    Q_OBJECT
public:
    explicit TImageInformationForm(const TDIBImage& image, QWidget* parent = nullptr);

    QLabel *lbBitDepth, *lbWidth, *lbHeight, *lbResolution, *lbFullSize;
};
