// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/TipUnit.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"
#include "mainwin/Settings.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QString T(const TTextId& id) { return Language().GetText(id); }
} // namespace

// Settings is held by reference, so the dialog changes the caller's record directly and no copy
// has to be handed back.
TTipBox::TTipBox(TLocalSettings& settings, QWidget* parent) : QDialog(parent), Settings(settings) {
    using namespace text::techniques;
    setWindowTitle(T(Caption));
    auto* layout = new QVBoxLayout(this);
    lbHeading = new QLabel(this);
    QFont headingFont = lbHeading->font();
    headingFont.setBold(true);
    // The heading is 1.3 times the label's normal point size: for example, 9 points becomes 11.7.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    lbHeading->setFont(headingFont);
    lbBody = new QLabel(this);
    lbBody->setWordWrap(true);
    lbBody->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(lbHeading);
    layout->addWidget(lbBody, 1);
    auto* comment = new QLabel(T(Comment), this);
    comment->setWordWrap(true);
    layout->addWidget(comment);

    chbDisplayAgain = new QCheckBox(T(DisplayAgain), this);
    // Any non-zero byte counts as checked.
    chbDisplayAgain->setChecked(Settings.ShowTechniques != 0);
    // The start-up setting follows the box at once, however the dialog ends.
    connect(chbDisplayAgain, &QCheckBox::toggled, this, [this](bool on) { Settings.ShowTechniques = on ? 1 : 0; });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chbDisplayAgain);
    buttons->addStretch(1);
    btYes = new QPushButton(T(text::common::Yes), this);
    btNo = new QPushButton(T(text::common::No), this);
    btNext = new QPushButton(T(text::common::Next), this);
    // Yes is the default button, so pressing Enter closes the dialog as Yes.
    btYes->setDefault(true);
    for (QPushButton* b : {btYes, btNo, btNext})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // Yes accepts and No rejects. Both go through done, which moves the stored next technique on.
    connect(btYes, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btNo, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // Next wraps from 15 back to 1 through Following, and ShowTechnique stores the new technique
    // at once.
    connect(btNext, &QPushButton::clicked, this, [this] { ShowTechnique(Following(Current)); });

    // The body keeps the height of the longest technique, so that "Next"
    // never cuts off the question that "Yes" answers and the buttons stay put.
    int bodyHeight = 0;
    // Each body text is laid out at the fixed width of 460 and the tallest height is kept. The
    // text left in the label from this loop is replaced by ShowTechnique below.
    for (int technique = 1; technique <= TechniqueCount; ++technique) {
        lbBody->setText(BodyText(technique));
        bodyHeight = std::max(bodyHeight, lbBody->heightForWidth(BodyWidth));
    }
    lbBody->setMinimumSize(BodyWidth, bodyHeight);
    // A stored value outside 1 to 15, such as 0 from zeroed bytes, shows technique 1.
    ShowTechnique(Settings.NextTechnique >= 1 && Settings.NextTechnique <= TechniqueCount ? Settings.NextTechnique
                                                                                             : 1);
    adjustSize();
    // The dialog is centred on the primary screen. If there is no screen, it stays where it was
    // placed.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TTipBox::ShowTechnique(int technique) {
    using namespace text::techniques;
    // An out-of-range number is clamped: 0 shows 1 and 20 shows 15. Storing the number at once
    // keeps the settings on the technique now shown until done moves it on.
    Current = std::clamp(technique, 1, TechniqueCount);
    Settings.NextTechnique = Current;
    lbHeading->setText(T(Heading) + QLatin1Char(' ') + QString::number(Current));
    lbBody->setText(BodyText(Current));
}

QString TTipBox::BodyText(int technique) {
    using namespace text::techniques;
    // Bodies is indexed from 0, so technique 1 reads Bodies[0]. The question, formatted with the
    // technique number, follows after a blank line.
    return T(Bodies[technique - 1]) + QStringLiteral("\n\n") + FormatText(T(Question), technique);
}

// This undoes the step taken in done. If technique 5 is shown, 6 is stored and 6 gives back 5. If
// 15 is shown, 1 is stored and 1 gives 15. Any stored value of 1 or less, including 0, gives 15.
int TTipBox::TechniqueToPlay(int storedNext) { return storedNext <= 1 ? TechniqueCount : storedNext - 1; }

void TTipBox::done(int result) {
    // Closing in any way moves on, so the next start shows the following technique.
    Settings.NextTechnique = Following(Current);
    // Escape and the window's close button also end here, because QDialog rejects through done.
    QDialog::done(result);
}
