// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ImageInformation.h"

#include "engine/DIBImageUnit.h"
#include "imageio/ImageUnits.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"
#include "platform/ImageMetadata.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

namespace {
QString T(const TTextId& id) {
    return Language().GetText(id);
}
} // namespace

TImageInformationForm::TImageInformationForm(const TDIBImage& image, QWidget* parent,
                                             const platform::TImageMetadata* metadata)
    : QDialog(parent) {
    using namespace text;
    setWindowTitle(T(image_information::Caption));
    auto* form = new QFormLayout(this);
    // An image without a header reads as 0 pixels per metre on both axes, and 0 is what reaches
    // the dpi conversion.
    const int32_t ppmX = image.Info ? image.Info->biXPelsPerMeter : 0;
    const int32_t ppmY = image.Info ? image.Info->biYPelsPerMeter : 0;
    lbBitDepth = new QLabel(QStringLiteral("%1 %2").arg(image.BitCount()).arg(T(common::WordBits)), this);
    lbWidth = new QLabel(QStringLiteral("%1 %2").arg(image.Width()).arg(T(common::WordPixels)), this);
    lbHeight = new QLabel(QStringLiteral("%1 %2").arg(image.Height()).arg(T(common::WordPixels)), this);
    lbResolution = new QLabel(
        QStringLiteral("%1 x %2 dpi").arg(DpiFromPixelsPerMeter(ppmX)).arg(DpiFromPixelsPerMeter(ppmY)),
        this);
    // The size counts the header and the pixel data together, divided as long double so that
    // nothing is cut off before rounding. For example, a 1064-byte header and 30720 bytes of
    // pixels give 31784 / 1024 ≈ 31.04, which is then passed to Round.
    const long double kilobytes = ((long double)image.HeaderSize() + image.ImageSize()) / 1024;
    lbFullSize = new QLabel(QStringLiteral("%1 K").arg(Round(kilobytes)), this);
    form->addRow(T(image_information::BitDepth), lbBitDepth);
    form->addRow(T(common::Width) + QLatin1Char(':'), lbWidth);
    form->addRow(T(common::Height) + QLatin1Char(':'), lbHeight);
    form->addRow(T(common::Resolution) + QLatin1Char(':'), lbResolution);
    form->addRow(T(image_information::FullSize), lbFullSize);
    // Below the picture's own facts, so that a picture without metadata shows
    // the dialog as it always was.
    if (metadata) {
        // The lambda reads one EXIF entry as text; a key the photograph lacks comes back empty,
        // and the loop below drops its row.
        const auto text = [metadata](const char* key) { return QString::fromStdString(metadata->ExifText(key)); };
        // Many makers repeat their name in the model ("Canon" "Canon EOS 400D").
        const QString make = text("Exif.Image.Make").trimmed(), model = text("Exif.Image.Model").trimmed();
        // If the model already begins with the make, the model alone is shown: "Canon" with "Canon
        // EOS 400D" gives "Canon EOS 400D". An empty make also matches, since every string starts
        // with the empty string. An empty model with a make gives "make " with a trailing space,
        // which the trimmed() in the table removes.
        const QString camera = model.startsWith(make, Qt::CaseInsensitive) ? model : make + QLatin1Char(' ') + model;
        const std::pair<TTextId, QString> rows[] = {
            {image_information::Camera, camera.trimmed()},
            {image_information::Lens, text("Exif.Photo.LensModel")},
            {image_information::Taken, text("Exif.Photo.DateTimeOriginal")},
            {image_information::ExposureTime, text("Exif.Photo.ExposureTime")},
            {image_information::Aperture, text("Exif.Photo.FNumber")},
            {image_information::Sensitivity, text("Exif.Photo.ISOSpeedRatings")},
            {image_information::FocalLength, text("Exif.Photo.FocalLength")},
        };
        // Only non-empty values get a row, so CameraFields holds the present fields in the table's
        // order and may be empty.
        for (const auto& [label, value] : rows)
            if (!value.isEmpty()) {
                auto* field = new QLabel(value, this);
                // The values are selectable so that they can be copied, though they stay
                // read-only.
                field->setTextInteractionFlags(Qt::TextSelectableByMouse);
                CameraFields << field;
                form->addRow(T(label), field);
            }
    }
    // The box has only OK, and it closes the dialog through accept.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    form->addRow(buttons);
}
