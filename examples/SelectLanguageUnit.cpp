// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/SelectLanguageUnit.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Rows follow the given order, so row i is languages[i]. A current value out of range selects no
// row.
TSelectLanguageForm::TSelectLanguageForm(QWidget* parent, const QStringList& languages, int current)
    : QDialog(parent) {
    using namespace text::play_example;
    setWindowTitle(Language().GetText(SelectLanguageCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Language().GetText(SelectLanguageLabel), this));
    lstLanguages = new QListWidget(this);
    lstLanguages->addItems(languages);
    if (current >= 0 && current < languages.size())
        lstLanguages->setCurrentRow(current);
    layout->addWidget(lstLanguages);
    auto* buttons = new QDialogButtonBox(this);
    // OK is the default, so Enter accepts, and a double click on a language accepts as well.
    btOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btCancel = buttons->addButton(Language().GetText(text::common::Cancel), QDialogButtonBox::RejectRole);
    btOK->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lstLanguages, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Modal. Rejecting gives -1, and accepting with no row selected gives currentRow's -1 too.
int TSelectLanguageForm::Choose(QWidget* parent, const QStringList& languages, int current) {
    TSelectLanguageForm form(parent, languages, current);
    if (form.exec() != QDialog::Accepted)
        return -1;
    return form.lstLanguages->currentRow();
}
