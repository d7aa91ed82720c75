// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The resolution dialog: the dots per inch stored in the image header, taken
// from the display, the printer or typed by the user. The pixels stay as they are.

#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QRadioButton;
class TDIBImage;

// The default printer's resolution and name; 300 dpi when there is no printer.
struct TPrinterResolution {
    int32_t DpiX = 300;
    int32_t DpiY = 300;
    QString Name;
    bool Present = false;
};
TPrinterResolution DefaultPrinterResolution();

class TResolutionForm : public QDialog {
    Q_OBJECT
public:
    // source is the stored choice (0 display, 1 printer, 2 user-defined),
    // written back on OK together with the image's new resolution.
    TResolutionForm(TDIBImage& image, int32_t& source, int32_t screenDpiX, int32_t screenDpiY,
                    const TPrinterResolution& printer, QWidget* parent = nullptr);

    QLabel *lbCurrentResolution, *lbDisplayRes, *lbPrinterRes, *lbPrinterName;
    QRadioButton *rbDispaly, *rbPrinter, *rbUser;
    QLineEdit *edtHorizontal, *edtVertical;

    int32_t HorizontalDpi() const { return Horizontal; }
    int32_t VerticalDpi() const { return Vertical; }

    void accept() override;

private:
    void SourceChanged();
    void EditChanged(QLineEdit* edit, int32_t& value);
    void ShowValues();

    TDIBImage& Image;
    int32_t& StoredSource;
    int32_t ScreenX, ScreenY;
    TPrinterResolution Printer;
    int32_t Horizontal = 72;
    int32_t Vertical = 72;
    bool Writing = false;
};
