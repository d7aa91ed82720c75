// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/About.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"
#include "platform/Shell.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A line that looks and acts like a link: the whole visible text is the
// address, so the user sees exactly what will be opened.
QLabel* AddressLabel(const QUrl& address, const QString& shown, QWidget* parent) {
    // The address goes in as its fully encoded string and both it and the shown text are
    // HTML-escaped, so characters such as & or < cannot break the anchor markup; the href handed
    // back on activation parses back to the same QUrl.
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped(), shown.toHtmlEscaped()));
    // The link can be reached by mouse and by keyboard, and activating it only emits linkActivated
    // with the href, which the constructor routes to lbAddressLinkActivated.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(false); // every address goes through the shell stand-in
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Every label and the button are created with the dialog as parent, so Qt deletes them together
// with it; the version line is the translated version text filled in with ProductVersion.
TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent), lbProduct(new QLabel(QString::fromLatin1(ProductName), this)),
      lbVersion(new QLabel(FormatText(Language().GetText(text::about::Version), ProductVersion), this)),
      lbDescription(new QLabel(Language().GetText(text::about::Description), this)),
      lbWebPage(AddressLabel(WebPageAddress(), QString::fromLatin1(MakerWebPage), this)),
      lbMail(AddressLabel(MailAddress(), QString::fromLatin1(MakerMailAddress), this)),
      btOK(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(Language().GetText(text::about::Caption));
    setModal(true);

    QFont productFont = lbProduct->font();
    // The product name is drawn at 1.6 times the label's own point size, e.g. 9 pt becomes 14.4
    // pt, and bold.
    productFont.setPointSizeF(productFont.pointSizeF() * 1.6);
    productFont.setBold(true);
    lbProduct->setFont(productFont);
    for (QLabel* label : {lbProduct, lbVersion, lbDescription})
        label->setAlignment(Qt::AlignCenter);
    lbWebPage->setObjectName(QStringLiteral("lbWebPage"));
    lbMail->setObjectName(QStringLiteral("lbMail"));
    // Both address labels share one slot; it tells them apart only by the href it receives.
    connect(lbWebPage, &QLabel::linkActivated, this, &TAboutForm::lbAddressLinkActivated);
    connect(lbMail, &QLabel::linkActivated, this, &TAboutForm::lbAddressLinkActivated);

    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbProduct);
    layout->addWidget(lbVersion);
    layout->addWidget(lbDescription);
    layout->addSpacing(8);
    layout->addWidget(lbWebPage);
    layout->addWidget(lbMail);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setContentsMargins(32, 20, 32, 16);
    // SetFixedSize locks the dialog to the layout's size hint: the user cannot resize it, and it
    // still grows to fit longer translated texts.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QUrl TAboutForm::WebPageAddress() {
    return QUrl(QString::fromLatin1(MakerWebPage));
}

// The mailto: prefix makes the shell open the mail program instead of the browser that the plain
// web address reaches.
QUrl TAboutForm::MailAddress() {
    return QUrl(QStringLiteral("mailto:") + QString::fromLatin1(MakerMailAddress));
}

// The string is the href AddressLabel built, turned back into a QUrl; ShellOpen's result is
// discarded and nothing is shown to the user.
void TAboutForm::lbAddressLinkActivated(const QString& address) {
    (void)platform::ShellOpen(QUrl(address));
}

// Centring runs after the base showEvent so that frameGeometry already includes the window frame;
// the frame is centred on the screen's available area, which leaves out task bars, and with no
// screen the position is left unchanged.
void TAboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* shown = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
}
