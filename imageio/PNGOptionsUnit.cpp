// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/PNGOptionsUnit.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

// Both radio buttons are children of Group, so Qt makes them exclusive of each other: checking one
// unchecks the other.
TPNGOptions::TPNGOptions(QWidget* parent, TLocalSettings& settings)
    : TSaveOptionsDialog(parent, settings, &TLocalSettings::ShowPNGOptions,
                         Language().GetText(text::input_output::PNGCaption), QStringLiteral("Interlacing")),
      rbtInterlaced(new QRadioButton(QStringLiteral("Interlaced"), Group)),
      rbtNoninterlaced(new QRadioButton(QStringLiteral("Noninterlaced"), Group)) {
    setObjectName(QStringLiteral("PNGOptions"));
    rbtInterlaced->setObjectName(QStringLiteral("rbtInterlaced"));
    rbtNoninterlaced->setObjectName(QStringLiteral("rbtNoninterlaced"));
    (settings.PNGInterlaced != 0 ? rbtInterlaced : rbtNoninterlaced)->setChecked(true);
    auto* layout = new QVBoxLayout(Group);
    layout->addWidget(rbtInterlaced);
    layout->addWidget(rbtNoninterlaced);
    // Finish runs after both buttons are laid out, because it fixes the dialog's size from its
    // size hint.
    Finish();
}

void TPNGOptions::StoreValues(TLocalSettings& settings) {
    // Any nonzero stored value opens as interlaced, but the value is written back as exactly 1 or
    // 0.
    settings.PNGInterlaced = rbtInterlaced->isChecked() ? 1 : 0;
}
