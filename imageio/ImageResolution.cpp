// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ImageResolution.h"

#include "engine/DIBImageUnit.h"
#include "imageio/ImageUnits.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QString T(const TTextId& id) {
    return Language().GetText(id);
}
QString DpiText(int32_t x, int32_t y) {
    return QStringLiteral("%1 x %2 dpi").arg(x).arg(y);
}
} // namespace

// Without a default printer, Present stays false and the name becomes the no-printer text; every
// other field keeps its default from TPrinterResolution.
TPrinterResolution DefaultPrinterResolution() {
    TPrinterResolution result;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        result.Name = T(text::image_resolution::NoPrinter);
        return result;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    result.Present = true;
    result.Name = info.printerName();
    // A printer that reports no positive logical dpi is taken as 300 on that axis.
    result.DpiX = printer.logicalDpiX() > 0 ? printer.logicalDpiX() : 300;
    result.DpiY = printer.logicalDpiY() > 0 ? printer.logicalDpiY() : 300;
    return result;
}

TResolutionForm::TResolutionForm(TDIBImage& image, int32_t& source, int32_t screenDpiX, int32_t screenDpiY,
                                 const TPrinterResolution& printer, QWidget* parent)
    : QDialog(parent), Image(image), StoredSource(source), ScreenX(screenDpiX), ScreenY(screenDpiY),
      Printer(printer) {
    using namespace text::image_resolution;
    setWindowTitle(T(Caption));
    // Both values start from the header's pixels per metre; an image without a header converts 0.
    Horizontal = DpiFromPixelsPerMeter(image.Info ? image.Info->biXPelsPerMeter : 0);
    Vertical = DpiFromPixelsPerMeter(image.Info ? image.Info->biYPelsPerMeter : 0);

    auto* layout = new QVBoxLayout(this);
    lbCurrentResolution =
        new QLabel(T(CurrentResolution) + QStringLiteral(" %1 x %2 dpi").arg(Horizontal).arg(Vertical), this);
    layout->addWidget(lbCurrentResolution);
    auto* group = new QGroupBox(T(NewResolution), this);
    auto* grid = new QGridLayout(group);
    rbDispaly = new QRadioButton(T(text::image_resolution::Display), group);
    rbPrinter = new QRadioButton(T(text::image_resolution::Printer), group);
    rbUser = new QRadioButton(T(UserDefined), group);
    lbDisplayRes = new QLabel(DpiText(ScreenX, ScreenY), group);
    lbPrinterRes = new QLabel(DpiText(Printer.DpiX, Printer.DpiY), group);
    lbPrinterName = new QLabel(Printer.Name, group);
    edtHorizontal = new QLineEdit(group);
    edtVertical = new QLineEdit(group);
    // At most five characters, so typed values stay at or below 99999.
    for (QLineEdit* edit : {edtHorizontal, edtVertical})
        edit->setMaxLength(5);
    grid->addWidget(rbDispaly, 0, 0);
    grid->addWidget(lbDisplayRes, 0, 1);
    grid->addWidget(rbPrinter, 1, 0);
    grid->addWidget(lbPrinterRes, 1, 1);
    grid->addWidget(lbPrinterName, 1, 2);
    grid->addWidget(rbUser, 2, 0);
    grid->addWidget(new QLabel(T(text::image_resolution::Horizontal), group), 3, 0);
    grid->addWidget(edtHorizontal, 3, 1);
    grid->addWidget(new QLabel(T(text::image_resolution::Vertical), group), 4, 0);
    grid->addWidget(edtVertical, 4, 1);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(T(text::common::Cancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &TResolutionForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TResolutionForm::reject);
    layout->addWidget(buttons);

    (StoredSource == 0 ? rbDispaly : StoredSource == 1 ? rbPrinter : rbUser)->setChecked(true);
    // The radio button is checked before toggled is connected, so this explicit call is what fills
    // the edits the first time.
    SourceChanged();
    for (QRadioButton* button : {rbDispaly, rbPrinter, rbUser})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                SourceChanged();
        });
    // Each edit writes only into its own member, which is passed by reference, so the horizontal
    // and vertical values never mix.
    connect(edtHorizontal, &QLineEdit::textChanged, this, [this] { EditChanged(edtHorizontal, Horizontal); });
    connect(edtVertical, &QLineEdit::textChanged, this, [this] { EditChanged(edtVertical, Vertical); });
}

// Writing stays set during the program's own setText calls. This stops EditChanged from treating
// them as user input, which would re-check and rewrite the text.
void TResolutionForm::ShowValues() {
    Writing = true;
    edtHorizontal->setText(QString::number(Horizontal));
    edtVertical->setText(QString::number(Vertical));
    Writing = false;
}

void TResolutionForm::SourceChanged() {
    // Display and printer put their values in; user-defined keeps whatever
    // the edits held last, now editable.
    if (rbDispaly->isChecked()) {
        Horizontal = ScreenX;
        Vertical = ScreenY;
    } else if (rbPrinter->isChecked()) {
        Horizontal = Printer.DpiX;
        Vertical = Printer.DpiY;
    }
    // Only user-defined makes the edits editable. Display and printer fill them but leave them
    // disabled.
    const bool editable = rbUser->isChecked();
    edtHorizontal->setEnabled(editable);
    edtVertical->setEnabled(editable);
    ShowValues();
}

// Valid text is stored without a word: "300" sets value to 300. Text that is not a number, such as
// "abc", beeps and puts the previous value back. A number of 0 or less, such as "-5", beeps and
// sets 1. A user-cleared, empty edit is left alone, and value keeps its last number.
void TResolutionForm::EditChanged(QLineEdit* edit, int32_t& value) {
    if (Writing)
        return;
    const QString text = edit->text().trimmed();
    if (text.isEmpty() && edit->isModified())
        return; // the user cleared the edit to type anew
    bool ok = false;
    const int parsed = text.toInt(&ok);
    if (!ok) {
        QApplication::beep();
    } else if (parsed <= 0) {
        QApplication::beep();
        value = 1;
    } else {
        value = parsed;
        return;
    }
    // The rewrite is guarded by Writing so that its own textChanged does not come back into this
    // method.
    Writing = true;
    edit->setText(QString::number(value));
    Writing = false;
}

void TResolutionForm::accept() {
    // The source is stored back with the same 0, 1, 2 coding the constructor reads.
    StoredSource = rbDispaly->isChecked() ? 0 : rbPrinter->isChecked() ? 1 : 2;
    // An image without a header still gets its source stored but no resolution. Otherwise both dpi
    // values go back into the header as pixels per metre.
    if (Image.Info) {
        Image.Info->biXPelsPerMeter = PixelsPerMeterFromDpi(Horizontal);
        Image.Info->biYPelsPerMeter = PixelsPerMeterFromDpi(Vertical);
    }
    QDialog::accept();
}
