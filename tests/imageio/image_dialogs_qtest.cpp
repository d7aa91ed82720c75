// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DIBImageUnit.h"
#include "engine/TestImages.h"
#include "imageio/ImageInformation.h"
#include "imageio/ImageResolution.h"
#include "imageio/ImageSize.h"
#include "imageio/ImageUnits.h"
#include "lang/LanguageUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

namespace {

// Makes a blank picture with the same pixels per meter across and down; a value of 0 gives a
// picture with no resolution, which the size dialog treats specially.
std::unique_ptr<TDIBImage> Image(int32_t width, int32_t height, int32_t pixelsPerMeter) {
    auto image = testimages::Blank(width, height);
    image->Info->biXPelsPerMeter = pixelsPerMeter;
    image->Info->biYPelsPerMeter = pixelsPerMeter;
    return image;
}

// Selects the whole text first so that the typed text replaces what the edit held instead of being
// added to it.
void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

class ImageDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Every dialog takes its captions from the loaded language, so the English file must be loaded
    // before any form is built.
    void initTestCase() {
        QVERIFY(Language().LoadLanguageFile(QStringLiteral(HUEBROOK_DATA_DIR "/Language/English.ini")));
    }

    // 2835 pixels per meter is 2835 * 0.0254 = 72.009 dpi. So 720 px is 9.99875 inches and 25.3968
    // cm, and 35000 px is 1234.57 cm. The expected texts show the value cut to five characters
    // rather than rounded.
    void conversions_data() {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("ppm");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("text");
        QTest::newRow("720 px at 72 dpi in inches") << 720 << 2835 << int(UnitInches) << "9.998";
        QTest::newRow("720 px at 72 dpi in cm") << 720 << 2835 << int(UnitCentimeters) << "25.39";
        QTest::newRow("pixels as they are") << 720 << 2835 << int(UnitPixels) << "720";
        QTest::newRow("long lengths cut to five characters")
            << 35000 << 2835 << int(UnitCentimeters) << "1234.";
    }

    void conversions() {
        QFETCH(int, pixels);
        QFETCH(int, ppm);
        QFETCH(int, unit);
        QFETCH(QString, text);
        QCOMPARE(UnitText(pixels, ppm, TSizeUnit(unit)), text);
    }

    // "5" inches at 72.009 dpi is 360.045 pixels, which gives 360. A comma is refused as a decimal
    // mark, and pixels take no fraction. 300 dpi is 300 / 0.0254 = 11811.02 pixels per meter, and
    // 2835 ppm is 72.009 dpi, so both round down.
    void unitsAndResolutionArithmetic() {
        int64_t pixels = 0;
        QVERIFY(ParseUnitText(QStringLiteral("5"), 2835, UnitInches, pixels));
        QCOMPARE(pixels, int64_t(360));
        QVERIFY(!ParseUnitText(QStringLiteral("5,5"), 2835, UnitInches, pixels));
        QVERIFY(!ParseUnitText(QStringLiteral("1.5"), 2835, UnitPixels, pixels));
        QCOMPARE(PixelsPerMeterFromDpi(300), 11811);
        QCOMPARE(DpiFromPixelsPerMeter(2835), 72);
    }

    // With proportions kept on a 400 by 300 picture, a width of 200 gives a height of 200 * 300 /
    // 400 = 150. A width of 0 is undone when editing finishes. In inches, 5 becomes 360 px and the
    // height becomes 270. Only accept writes the chosen unit back to the caller's variable.
    void sizeKeepsProportionsAndRefusesZero() {
        auto image = Image(400, 300, 2835);
        int32_t unit = UnitPixels;
        TImageSizeForm form(*image, unit, true);
        Type(form.edtWidth, QStringLiteral("200"));
        QCOMPARE(form.NewWidth(), 200);
        QCOMPARE(form.NewHeight(), 150);
        QCOMPARE(form.edtHeight->text(), QStringLiteral("150"));
        QCOMPARE(form.edtWidth->text(), QStringLiteral("200"));

        Type(form.edtWidth, QStringLiteral("0"));
        emit form.edtWidth->editingFinished();
        QCOMPARE(form.edtWidth->text(), QStringLiteral("200"));
        QCOMPARE(form.NewWidth(), 200);

        form.cmbUnits->setCurrentIndex(UnitInches);
        QCOMPARE(form.edtWidth->text(), LengthText(200 / (2835 * 0.0254L)));
        Type(form.edtWidth, QStringLiteral("5"));
        QCOMPARE(form.NewWidth(), 360);
        QCOMPARE(form.NewHeight(), 270);
        form.accept();
        QCOMPARE(unit, int32_t(UnitInches));
    }

    // With no resolution the form can only work in pixels: the unit list is disabled, and the
    // caller's unit is neither read for display nor overwritten.
    void sizeWithoutResolutionStaysInPixels() {
        auto image = Image(40, 30, 0);
        // The user's unit survives a picture without a resolution, whether
        // the dialog is cancelled or accepted.
        for (const bool accepted : {false, true}) {
            int32_t unit = UnitCentimeters;
            TImageSizeForm form(*image, unit, false);
            QCOMPARE(form.Unit(), UnitPixels);
            QVERIFY(!form.cmbUnits->isEnabled());
            QCOMPARE(form.edtWidth->text(), QStringLiteral("40"));
            QCOMPARE(unit, int32_t(UnitCentimeters));
            accepted ? form.accept() : form.reject();
            QCOMPARE(unit, int32_t(UnitCentimeters));
        }
    }

    // With source 1 the form shows the printer's 600 by 300 dpi and locks the edits. Choosing the
    // user's values unlocks them. A typed 0 is raised to 1. On accept, source becomes 2 and the
    // dpi are stored as 23622 and 11811 pixels per meter.
    void resolutionSourcesAndGuards() {
        auto image = Image(10, 10, 2835);
        int32_t source = 1;
        TPrinterResolution printer;
        printer.DpiX = 600;
        printer.DpiY = 300;
        printer.Name = QStringLiteral("Test printer");
        TResolutionForm form(*image, source, 96, 96, printer);
        QCOMPARE(form.edtHorizontal->text(), QStringLiteral("600"));
        QVERIFY(!form.edtHorizontal->isEnabled());
        form.rbUser->setChecked(true);
        QVERIFY(form.edtHorizontal->isEnabled());
        QCOMPARE(form.edtHorizontal->text(), QStringLiteral("600")); // the printer's values stay
        Type(form.edtVertical, QStringLiteral("0"));
        // The vertical edit shows 1 right after the 0 is typed, before any editing-finished
        // signal, so the least value is enforced as the text changes.
        QCOMPARE(form.edtVertical->text(), QStringLiteral("1"));
        Type(form.edtVertical, QStringLiteral("300"));
        form.accept();
        QCOMPARE(source, 2);
        QCOMPARE(image->Info->biXPelsPerMeter, 23622);
        QCOMPARE(image->Info->biYPelsPerMeter, 11811);
    }

    void informationShowsTheHeader() {
        // 3780 pixels per meter is 96.012 dpi, which the resolution label shows as 96.
        auto image = Image(100, 50, 3780);
        TImageInformationForm form(*image);
        QVERIFY(form.lbBitDepth->text().startsWith(QStringLiteral("24 ")));
        QCOMPARE(form.lbResolution->text(), QStringLiteral("96 x 96 dpi"));
        QCOMPARE(form.lbFullSize->text(), QStringLiteral("15 K")); // (40 + 300 * 50) / 1024 = 14.69
    }
};

// Builds the application object that the forms need and runs each private slot in turn.
QTEST_MAIN(ImageDialogsTest)
#include "image_dialogs_qtest.moc"
