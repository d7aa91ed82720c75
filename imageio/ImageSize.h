// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The image size dialog: a new pixel size typed in pixels, inches or
// centimetres, optionally keeping the proportions.

#include "imageio/ImageUnits.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDIBImage;

class TImageSizeForm : public QDialog {
    Q_OBJECT
public:
    // unit and keepProportions are the stored choices; the unit is written
    // back when the dialog is accepted.
    TImageSizeForm(const TDIBImage& image, int32_t& unit, bool keepProportions, QWidget* parent = nullptr);

    int32_t NewWidth() const { return Width; }
    int32_t NewHeight() const { return Height; }
    TSizeUnit Unit() const { return CurrentUnit; }

    QLabel *lbWidth, *lbHeight, *lbResolution;
    QLineEdit *edtWidth, *edtHeight;
    QComboBox* cmbUnits;
    QCheckBox* chbProportions;
    QPushButton *btOK, *btCancel;

    void accept() override;

private:
    void cmbUnitsChange();
    void edtWidthChange(const QString& text);
    void edtHeightChange(const QString& text);
    void edtFinished(QLineEdit* edit);
    void chbProportionsClick(bool checked);
    void ShowSize(QLineEdit* edit, int32_t pixels, int32_t pixelsPerMeter);
    // Resolution used to convert one side; zero or less allows only pixels.
    bool HasResolution() const { return PixelsPerMeterX > 0 && PixelsPerMeterY > 0; }

    int32_t& StoredUnit;
    TSizeUnit CurrentUnit = UnitPixels;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t PixelsPerMeterX = 0;
    int32_t PixelsPerMeterY = 0;
    long double Aspect = 1.0L;
    // Rewriting one edit from the other must not bounce back.
    bool WidthGuard = true;
    bool HeightGuard = true;
};
