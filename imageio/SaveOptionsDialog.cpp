// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/SaveOptionsDialog.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The members are initialized in their declaration order. ShowSetting picks the one byte of
// settings that this format's Display box reads and writes.
TSaveOptionsDialog::TSaveOptionsDialog(QWidget* parent, TLocalSettings& settings,
                                       uint8_t TLocalSettings::*showSetting, const QString& caption,
                                       const QString& groupCaption)
    : QDialog(parent), Group(new QGroupBox(groupCaption, this)),
      chbDisplay(new QCheckBox(Language().GetText(text::input_output::Display), this)),
      btOK(new QPushButton(QStringLiteral("OK"), this)),
      btCancel(new QPushButton(Language().GetText(text::common::Cancel), this)), Settings(settings),
      ShowSetting(showSetting) {
    setWindowTitle(caption);
    setModal(true);
    Group->setObjectName(QStringLiteral("Group"));
    chbDisplay->setObjectName(QStringLiteral("chbDisplay"));
    // Any nonzero byte checks the box.
    chbDisplay->setChecked(settings.*showSetting != 0);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // OK goes through the accept override, which stores the values. Cancel only rejects, so
    // nothing is written.
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Derived constructors call this after filling Group. It stacks Group, the Display box and a
// right-aligned OK and Cancel row.
void TSaveOptionsDialog::Finish() {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group);
    layout->addWidget(chbDisplay);
    layout->addLayout(buttons);
    // Must come after every widget is in a layout. The size hint is then final, and the dialog
    // cannot be resized.
    setFixedSize(sizeHint());
}

// The settings are written before QDialog::accept closes the dialog with Accepted, so the caller
// sees the new values as soon as the dialog returns.
void TSaveOptionsDialog::accept() {
    StoreValues(Settings);
    Settings.*ShowSetting = chbDisplay->isChecked() ? 1 : 0;
    QDialog::accept();
}
