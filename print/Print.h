// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The print dialog: the user places the images of one print command on the
// sheet, sets their sizes and options and their titles in one common font,
// and sees the sheet with its printable area, the images and what earlier
// runs printed on it (the page memory of four sheets that may be fed through
// the printer again).

#include "print/PageFilling.h"
#include "print/PrintLayout.h"
#include "print/PrintedImage.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPointer>

#include <QImage>

#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class TDIBImage;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTabBar;
class TIntEdit;
class TPrintForm;
class TRealEdit;

// What the dialog keeps between print commands.
struct TPrintSettings {
    QFont TitleFont;
    QColor TitleColor = Qt::black;
    int Copies = 1;
    TPrintUnit Unit = UnitMillimetres;
};

// The sheet in small: drawn from the layout, and where the user drags an
// image to another place.
class TPrintPreview final : public QWidget {
    Q_OBJECT

public:
    explicit TPrintPreview(TPrintForm& form);

    // The sheet's size and the printable area on it, in preview pixels.
    QRect SheetRect() const { return Sheet; }
    QRect PrintableRect() const { return Printable; }
    // Preview pixels per printer dot.
    double FactorX = 1;
    double FactorY = 1;
    // Lays the sheet out for the page geometry in the space the widget has.
    void LayOut();
    // The image's rectangle in preview pixels.
    QRect ImageRect(const TPrintedImage& image) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A copy of the image small enough to draw quickly, made once.
    const QImage& ReducedImage(const TDIBImage* image);

    TPrintForm& Form;
    std::map<const TDIBImage*, QImage> Reduced;
    QRect Sheet;
    QRect Printable;
    bool Dragging = false;
    QPoint DragStart;
    QRect DragRect;
};

class TPrintForm final : public QDialog {
    Q_OBJECT

public:
    // list: the images to place, the active one first; it is changed in
    // place. pageMemoryFile: where the memory of printed sheets is kept.
    TPrintForm(QWidget* parent, TPrintList& list, QPrinter& printer, TPrintSettings& settings,
               const QString& pageMemoryFile);
    ~TPrintForm() override;

    // Runs the printer set-up; true when the user confirmed. Tests replace it.
    std::function<bool(QPrinter&)> RunPrinterSetup;
    // Asks for a title font; false when the user cancelled. Tests replace it.
    std::function<bool(QFont&)> ChooseFont;

    TPrintLayout& Layout() { return *PageLayout; }
    TPageFilling& PageMemory() { return Memory; }
    // The sheet the images go on (0 to 3).
    int SelectedSheet() const;
    // Reads the printer's page again and lays the preview out for it.
    void ReadGeometry();
    // Fills the controls from the active image.
    void ShowActive();
    // Makes the image at index active, as a click in the list or on the sheet does.
    void MakeActive(int index);

    QLabel *lbPrinterName, *lbPrinterResolution, *lbPageSize;
    QPushButton* btPrinterSetup;
    TRealEdit *edtTop, *edtLeft, *edtWidth, *edtHeight;
    QRadioButton *rbMillimetres, *rbInches;
    QCheckBox *chbCenterH, *chbCenterV, *chbKeepAspect, *chbFitToPage, *chbOneToOne;
    QLineEdit* edtTitle;
    QPushButton* btFont;
    QLabel* lbCurrentFont;
    TIntEdit* edtCopies;
    QListWidget* lstImages;
    QPushButton* btDelete;
    QLabel *lbImageSize, *lbImageResolution;
    QTabBar* tabSheets;
    QPushButton* btClear;
    TPrintPreview* Preview;
    QPushButton *btStart, *btHelp, *btCancel;

private:
    friend class TPrintPreview;

    void BuildControls();
    void TranslateControls();
    void ConfigureEdits();
    void ShowFont();
    void SetUnit(TPrintUnit unit);
    void OptionClicked(TPrintOption option, bool on);
    void ShowPlacement();
    void EditChanged(TRealEdit* edit);
    void StartClick();
    void FontClick();
    void PrinterSetupClick();
    void DeleteClick();
    void ClearClick();
    void RefillImageList();

    TPrintList& List;
    QPrinter& Printer;
    TPrintSettings& Settings;
    QString PageMemoryFile;
    TPageFilling Memory;
    std::unique_ptr<TPrintLayout> PageLayout;
    QFont TitleFont;
    QColor TitleColor;
    // The controls are being filled: their change signals are not the user's.
    bool Filling = false;
};
