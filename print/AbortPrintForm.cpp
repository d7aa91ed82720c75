// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/AbortPrintForm.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

QLabel* CenteredLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    // Names are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TAbortPrintForm::TAbortPrintForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      lbPrinting(CenteredLabel(this, "lbPrinting")), lbImageName(CenteredLabel(this, "lbImageName")),
      lbPrinter(CenteredLabel(this, "lbPrinter")), btCancel(new QPushButton(this)) {
    setObjectName(QStringLiteral("AbortPrintForm"));
    setWindowModality(Qt::ApplicationModal);
    // The busy arrow tells that the program works but still takes the click
    // on Cancel.
    setCursor(Qt::BusyCursor);
    lbImageName->setMinimumWidth(280);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    connect(btCancel, &QPushButton::clicked, this, &TAbortPrintForm::btCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbPrinting);
    layout->addWidget(lbImageName);
    layout->addWidget(lbPrinter);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setWindowTitle(Language().GetText(text::abort_printing::Caption));
    lbPrinting->setText(Language().GetText(text::abort_printing::Printing));
    btCancel->setText(Language().GetText(text::common::Cancel));
    SetPrinterName(QString());
}

void TAbortPrintForm::SetImageName(const QString& name) {
    lbImageName->setText(name);
}

void TAbortPrintForm::SetPrinterName(const QString& name) {
    lbPrinter->setText(FormatText(Language().GetText(text::abort_printing::OnPrinter), name));
}

QString TAbortPrintForm::ImageName() const {
    return lbImageName->text();
}

QString TAbortPrintForm::PrinterText() const {
    return lbPrinter->text();
}

void TAbortPrintForm::btCancelClick() {
    // Forgotten before it runs, so that a second click, or a click the
    // notification itself lets through, cannot tell the run twice.
    std::function<void()> notify = std::exchange(OnCancel, nullptr);
    hide();
    if (notify)
        notify();
}

void TAbortPrintForm::reject() {
    btCancelClick();
}

void TAbortPrintForm::closeEvent(QCloseEvent* event) {
    event->ignore();
    btCancelClick();
}
