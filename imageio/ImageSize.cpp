// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ImageSize.h"

#include "engine/DIBImageUnit.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Fetches one dialog text in the current language, so the constructor's many lookups stay short.
QString T(const TTextId& id) {
    return Language().GetText(id);
}
} // namespace

TImageSizeForm::TImageSizeForm(const TDIBImage& image, int32_t& unit, bool keepProportions, QWidget* parent)
    : QDialog(parent), StoredUnit(unit) {
    using namespace text;
    // Width, Height and the two resolutions are working copies: the edits convert through them,
    // and NewWidth and NewHeight report them once the dialog closes.
    Width = image.Width();
    Height = image.Height();
    // An image with no header info gets zero pixels per metre, which HasResolution treats as no
    // resolution, so only pixels can be chosen.
    PixelsPerMeterX = image.Info ? image.Info->biXPelsPerMeter : 0;
    PixelsPerMeterY = image.Info ? image.Info->biYPelsPerMeter : 0;
    // Aspect keeps the original proportions and every proportional update divides or multiplies by
    // it: for 400 by 300 pixels it is 1.3333, so a width of 200 gives a height of 150. A zero
    // height falls back to 1.
    Aspect = Height > 0 ? (long double)Width / Height : 1.0L;
    setWindowTitle(T(image_size::Caption));

    auto* layout = new QVBoxLayout(this);
    auto* current = new QGroupBox(T(image_size::CurrentImage), this);
    auto* currentGrid = new QGridLayout(current);
    lbWidth = new QLabel(QStringLiteral("%1 %2").arg(Width).arg(T(common::WordPixels)), current);
    lbHeight = new QLabel(QStringLiteral("%1 %2").arg(Height).arg(T(common::WordPixels)), current);
    lbResolution = new QLabel(QStringLiteral("%1x%2 dpi")
                                  .arg(DpiFromPixelsPerMeter(PixelsPerMeterX))
                                  .arg(DpiFromPixelsPerMeter(PixelsPerMeterY)),
                              current);
    currentGrid->addWidget(new QLabel(T(common::Width) + QLatin1Char(':'), current), 0, 0);
    currentGrid->addWidget(lbWidth, 0, 1);
    currentGrid->addWidget(new QLabel(T(common::Height) + QLatin1Char(':'), current), 1, 0);
    currentGrid->addWidget(lbHeight, 1, 1);
    currentGrid->addWidget(new QLabel(T(common::Resolution) + QLatin1Char(':'), current), 2, 0);
    currentGrid->addWidget(lbResolution, 2, 1);
    layout->addWidget(current);

    auto* fresh = new QGroupBox(T(image_size::NewImage), this);
    auto* grid = new QGridLayout(fresh);
    edtWidth = new QLineEdit(fresh);
    edtHeight = new QLineEdit(fresh);
    // Five characters is as long as any text LengthText writes, such as "25.39".
    for (QLineEdit* edit : {edtWidth, edtHeight})
        edit->setMaxLength(5);
    cmbUnits = new QComboBox(fresh);
    cmbUnits->addItems({T(common::UnitPixels), T(common::UnitInches), T(common::UnitCentimeters)});
    chbProportions = new QCheckBox(T(image_size::Proportions), fresh);
    grid->addWidget(new QLabel(T(common::Width), fresh), 0, 0);
    grid->addWidget(edtWidth, 0, 1);
    grid->addWidget(new QLabel(T(common::Height), fresh), 1, 0);
    grid->addWidget(edtHeight, 1, 1);
    grid->addWidget(new QLabel(T(image_size::Units), fresh), 0, 2);
    grid->addWidget(cmbUnits, 0, 3);
    grid->addWidget(chbProportions, 1, 2, 1, 2);
    layout->addWidget(fresh);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btOK = new QPushButton(T(common::Start), this);
    btCancel = new QPushButton(T(common::Cancel), this);
    btOK->setDefault(true);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &TImageSizeForm::accept);
    connect(btCancel, &QPushButton::clicked, this, &TImageSizeForm::reject);

    // Without a resolution in the header only pixels can be converted. The
    // user's stored unit is left for the next picture that has one.
    CurrentUnit = TSizeUnit(std::clamp<int32_t>(StoredUnit, UnitPixels, UnitCentimeters));
    if (!HasResolution()) {
        cmbUnits->setEnabled(false);
        CurrentUnit = UnitPixels;
    }
    // The unit index and both texts are set before the signals are connected below, so none of
    // these writes reaches a handler and the stored pixel sizes stay exact.
    cmbUnits->setCurrentIndex(CurrentUnit);
    ShowSize(edtWidth, Width, PixelsPerMeterX);
    ShowSize(edtHeight, Height, PixelsPerMeterY);
    chbProportions->setChecked(keepProportions);

    connect(cmbUnits, &QComboBox::currentIndexChanged, this, &TImageSizeForm::cmbUnitsChange);
    connect(edtWidth, &QLineEdit::textChanged, this, &TImageSizeForm::edtWidthChange);
    connect(edtHeight, &QLineEdit::textChanged, this, &TImageSizeForm::edtHeightChange);
    // Leaving an edit judges whatever was left in it; see edtFinished.
    connect(edtWidth, &QLineEdit::editingFinished, this, [this] { edtFinished(edtWidth); });
    connect(edtHeight, &QLineEdit::editingFinished, this, [this] { edtFinished(edtHeight); });
    connect(chbProportions, &QCheckBox::toggled, this, &TImageSizeForm::chbProportionsClick);
}

// Writes a stored pixel count in the chosen unit. Callers lower the matching guard first when the
// write must not be parsed back.
void TImageSizeForm::ShowSize(QLineEdit* edit, int32_t pixels, int32_t pixelsPerMeter) {
    edit->setText(UnitText(pixels, pixelsPerMeter, CurrentUnit));
}

void TImageSizeForm::cmbUnitsChange() {
    // The index is clamped to the three units the combo holds.
    CurrentUnit = TSizeUnit(std::clamp(cmbUnits->currentIndex(), 0, 2));
    // Both guards are lowered so the rewrites are not parsed back: a rounded length in inches or
    // centimetres, read again, could move the pixel count. Afterwards they are put back as they
    // were.
    const bool widthGuard = WidthGuard, heightGuard = HeightGuard;
    WidthGuard = HeightGuard = false; // both edits show the stored pixels, nothing recomputed
    ShowSize(edtWidth, Width, PixelsPerMeterX);
    ShowSize(edtHeight, Height, PixelsPerMeterY);
    WidthGuard = widthGuard;
    HeightGuard = heightGuard;
}

void TImageSizeForm::edtWidthChange(const QString& text) {
    // A lowered guard means the text is being written by this dialog, not typed.
    if (!WidthGuard)
        return;
    int64_t pixels;
    // Refuses a text that is not a number in the current unit, and any count outside 1 to
    // INT32_MAX, such as "0" or "-3".
    if (!ParseUnitText(text, PixelsPerMeterX, CurrentUnit, pixels) || pixels < 1 || pixels > INT32_MAX) {
        // While the user is typing, a text on its way to a number ("", "0.")
        // waits for the next key; it is judged when the edit is left.
        if (edtWidth->isModified())
            return;
        // A refused text that the user did not type, such as a width written from the height,
        // beeps and is replaced by the stored width.
        QApplication::beep();
        WidthGuard = false;
        ShowSize(edtWidth, Width, PixelsPerMeterX);
        WidthGuard = true;
        return;
    }
    // Stored at once, so NewWidth follows every valid keystroke.
    Width = int32_t(pixels);
    if (chbProportions->isChecked()) {
        // WidthGuard is lowered while the height is written: edtHeightChange still stores the new
        // Height, but it sees the lowered guard and does not write the width back.
        WidthGuard = false;
        // At least one pixel: with an Aspect of 4, a width of 1 would round to zero.
        edtHeight->setText(
            UnitText(int32_t(std::max<int64_t>(1, Round(Width / Aspect))), PixelsPerMeterY, CurrentUnit));
        WidthGuard = true;
    }
}

void TImageSizeForm::edtHeightChange(const QString& text) {
    if (!HeightGuard)
        return;
    int64_t pixels;
    if (!ParseUnitText(text, PixelsPerMeterY, CurrentUnit, pixels) || pixels < 1 || pixels > INT32_MAX) {
        if (edtHeight->isModified())
            return;
        QApplication::beep();
        HeightGuard = false;
        ShowSize(edtHeight, Height, PixelsPerMeterY);
        HeightGuard = true;
        return;
    }
    Height = int32_t(pixels);
    // A height written because the width changed does not write the width
    // back: that would replace what the user is typing there.
    if (chbProportions->isChecked() && WidthGuard) {
        // HeightGuard is lowered only around this write. edtWidthChange then stores the width and
        // rewrites the height from it, and with HeightGuard down that second write is not handled
        // again.
        HeightGuard = false;
        edtWidth->setText(
            UnitText(int32_t(std::max<int64_t>(1, Round(Height * Aspect))), PixelsPerMeterX, CurrentUnit));
        HeightGuard = true;
    }
}

void TImageSizeForm::edtFinished(QLineEdit* edit) {
    // One routine serves both edits; the side decides which stored size and resolution apply.
    const bool isWidth = edit == edtWidth;
    const int32_t stored = isWidth ? Width : Height;
    const int32_t pixelsPerMeter = isWidth ? PixelsPerMeterX : PixelsPerMeterY;
    int64_t pixels;
    // The text is put back to the stored size when it is not a positive number, or when it reads
    // as a count other than the stored one, as with a count the change handler refused. A text
    // that reads as the stored count, such as "3.5" in place of "3.500", is kept.
    if (!ParseUnitText(edit->text(), pixelsPerMeter, CurrentUnit, pixels) || pixels < 1 || pixels != stored) {
        // Only a text that is not a positive number beeps; a valid count that the handler refused
        // is restored silently.
        if (!ParseUnitText(edit->text(), pixelsPerMeter, CurrentUnit, pixels) || pixels < 1)
            QApplication::beep();
        bool& guard = isWidth ? WidthGuard : HeightGuard;
        guard = false;
        ShowSize(edit, stored, pixelsPerMeter);
        guard = true;
    }
    // The flag goes back to false once the edit has been judged, ready for the next typing.
    edit->setModified(false);
}

void TImageSizeForm::chbProportionsClick(bool checked) {
    // Turning the option off leaves both sizes as they are.
    if (!checked)
        return;
    // Turning it on makes the height follow the current width at the original proportions. Both
    // edits are rewritten with the guards down, so neither write is parsed back.
    Height = int32_t(std::max<int64_t>(1, Round(Width / Aspect)));
    WidthGuard = HeightGuard = false;
    ShowSize(edtWidth, Width, PixelsPerMeterX);
    ShowSize(edtHeight, Height, PixelsPerMeterY);
    WidthGuard = HeightGuard = true;
}

void TImageSizeForm::accept() {
    // Pixels forced by a missing resolution are not the user's choice.
    if (HasResolution())
        StoredUnit = CurrentUnit;
    QDialog::accept();
}
