// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ScanProgressForm.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString T(const TTextId& id) {
    return Language().GetText(id);
}

// The bar counts thousandths of a page.
constexpr int BarSteps = 1000;
constexpr int MinimumStateWidth = 260;

} // namespace

TScanProgressForm::TScanProgressForm(QWidget* parent)
    : QDialog(parent), lbState(new QLabel(this)), pbPage(new QProgressBar(this)),
      btCancel(new QPushButton(this)) {
    using namespace text::scanner;
    setObjectName(QStringLiteral("ScanProgress"));
    setWindowTitle(T(ProgressCaption));
    setModal(false);
    lbState->setObjectName(QStringLiteral("lbState"));
    lbState->setTextFormat(Qt::PlainText);
    pbPage->setObjectName(QStringLiteral("pbPage"));
    pbPage->setTextVisible(false);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(T(text::common::Cancel));
    btCancel->setAutoDefault(false);
    // Hiding the button while devices are searched for must not make the
    // window jump in size.
    QSizePolicy keepRoom = btCancel->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    btCancel->setSizePolicy(keepRoom);
    connect(btCancel, &QPushButton::clicked, this, &TScanProgressForm::btCancelClick);

    // As wide as the longest state it will show, so that the window keeps
    // its size from state to state.
    const QFontMetrics metrics = lbState->fontMetrics();
    int stateWidth = MinimumStateWidth;
    for (const QString& state : {T(Searching), FormatText(T(ScanningPage), 999), T(Stopping)})
        stateWidth = std::max(stateWidth, metrics.horizontalAdvance(state));
    lbState->setMinimumWidth(stateWidth);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbState);
    layout->addWidget(pbPage);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ShowSearching();
}

void TScanProgressForm::ShowSearching() {
    if (!Cancelled)
        lbState->setText(T(text::scanner::Searching));
    pbPage->setRange(0, 0);
    btCancel->hide();
}

void TScanProgressForm::ShowPage(int number, double fraction) {
    if (!Cancelled)
        lbState->setText(FormatText(T(text::scanner::ScanningPage), number));
    if (fraction < 0 || !std::isfinite(fraction)) {
        pbPage->setRange(0, 0);
    } else {
        pbPage->setRange(0, BarSteps);
        pbPage->setValue(int(std::lround(std::min(fraction, 1.0) * BarSteps)));
    }
    btCancel->show();
}

void TScanProgressForm::btCancelClick() {
    if (Cancelled || btCancel->isHidden())
        return;
    Cancelled = true;
    lbState->setText(T(text::scanner::Stopping));
    btCancel->setEnabled(false);
}

void TScanProgressForm::reject() {
    btCancelClick();
}

void TScanProgressForm::closeEvent(QCloseEvent* event) {
    // Only the layer ends the window, once the device has stopped.
    event->ignore();
    btCancelClick();
}

TScanProgress::TScanProgress(QWidget* parent) : Form(new TScanProgressForm(parent)) {
    // A dialog with a parent is placed over the middle of it when shown.
    Form->show();
}

TScanProgress::~TScanProgress() {
    delete Form.data();
}

void TScanProgress::ShowSearching() {
    if (Form)
        Form->ShowSearching();
}

void TScanProgress::ShowPage(int number, double fraction) {
    if (Form)
        Form->ShowPage(number, fraction);
}

bool TScanProgress::CancelRequested() const {
    // A window gone with its parent can no longer be watched: stop.
    return Form.isNull() || Form->CancelRequested();
}

QWidget* TScanProgress::Window() {
    return Form.data();
}
