// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/JPEGOptionsUnit.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QComboBox>
#include <QGroupBox>
#include <QVBoxLayout>

// The base constructor builds Group before cmbQuality is initialized, because base members come
// first, so the combo box can be created inside Group.
TJPEGOptions::TJPEGOptions(QWidget* parent, TLocalSettings& settings)
    : TSaveOptionsDialog(parent, settings, &TLocalSettings::ShowJPEGOptions,
                         Language().GetText(text::input_output::JPEGCaption),
                         Language().GetText(text::input_output::JPEGQuality)),
      cmbQuality(new QComboBox(Group)) {
    setObjectName(QStringLiteral("JPEGOptions"));
    cmbQuality->setObjectName(QStringLiteral("cmbQuality"));
    cmbQuality->setEditable(false);
    // Levels 1 to 9 become items 10% to 90%, so item index is level minus 1: level 7 is index 6,
    // shown as 70%.
    for (int level = 1; level <= 9; ++level)
        cmbQuality->addItem(QStringLiteral("%1%").arg(level * 10));
    // A stored 5 selects index 4, which is 50%, while a stored 0 or 10 gives -1 and shows no
    // choice.
    cmbQuality->setCurrentIndex(
        settings.JPEGQuality >= 1 && settings.JPEGQuality <= 9 ? settings.JPEGQuality - 1 : -1);
    auto* layout = new QVBoxLayout(Group);
    layout->addWidget(cmbQuality);
    // Called last: Finish fixes the dialog's size from sizeHint, so the combo box must already be
    // in Group's layout.
    Finish();
}

void TJPEGOptions::StoreValues(TLocalSettings& settings) {
    // With nothing chosen (a stored level out of range) the level stays as
    // it was rather than becoming 0.
    if (cmbQuality->currentIndex() >= 0)
        settings.JPEGQuality = cmbQuality->currentIndex() + 1;
}
