// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/TIFFOptionsUnit.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds the TIFF section of the shared save-options dialog. The base gets the ShowTIFFOptions
// setting, the caption and the group title, and the two radio buttons sit in its Group. A stored
// compression of 1 checks Packbits, and any other value checks Uncompressed. StoreValues writes
// back 1 or 0. Finish runs only after the buttons are laid out.
TTIFFOptions::TTIFFOptions(QWidget* parent, TLocalSettings& settings)
    : TSaveOptionsDialog(parent, settings, &TLocalSettings::ShowTIFFOptions,
                         Language().GetText(text::input_output::TIFFCaption),
                         Language().GetText(text::input_output::TIFFCompression)),
      rbtUncompressed(new QRadioButton(Language().GetText(text::input_output::TIFFUncompressed), Group)),
      rbtPackbits(new QRadioButton(QStringLiteral("Packbits"), Group)) {
    setObjectName(QStringLiteral("TIFFOptions"));
    rbtUncompressed->setObjectName(QStringLiteral("rbtUncompressed"));
    rbtPackbits->setObjectName(QStringLiteral("rbtPackbits"));
    (settings.TIFFCompression == 1 ? rbtPackbits : rbtUncompressed)->setChecked(true);
    auto* layout = new QVBoxLayout(Group);
    layout->addWidget(rbtUncompressed);
    layout->addWidget(rbtPackbits);
    Finish();
}

void TTIFFOptions::StoreValues(TLocalSettings& settings) {
    settings.TIFFCompression = rbtPackbits->isChecked() ? 1 : 0;
}
