// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/Progress.h"

#include "engine/Types.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The per cent and the bar change on every report; only the two times wait for this interval,
// counted from LastUpdate, or for a fraction of 1.
constexpr int64_t RefreshIntervalMs = 1000;
// An estimate from a fraction near 0 can be any size; the cap keeps it a
// number that fits the conversion and still reads as "very long".
constexpr long double MaxEstimateMs = 1e12L;

// The lambda holds a shared pointer, so each copy of the clock keeps the timer alive; the timer
// starts here, so the clock counts from the window's creation.
TProgressForm::TMillisecondClock SteadyClock() {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return int64_t(timer->elapsed()); };
}

} // namespace

// A null clock is replaced by SteadyClock, so Step can always call Clock.
TProgressForm::TProgressForm(QWidget* parent, TMillisecondClock clock)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      lbPercent(new QLabel(this)), pbProgress(new QProgressBar(this)), lbEstimatedCaption(new QLabel(this)),
      lbEstimatedTime(new QLabel(this)), lbElapsedCaption(new QLabel(this)), lbElapsedTime(new QLabel(this)),
      btCancel(new QPushButton(this)), Clock(clock ? std::move(clock) : SteadyClock()) {
    setObjectName(QStringLiteral("ProgressForm"));
    setModal(false);
    // The busy arrow tells that the program works but still takes the click
    // on Cancel.
    setCursor(Qt::BusyCursor);

    lbPercent->setObjectName(QStringLiteral("lbPercent"));
    lbPercent->setAlignment(Qt::AlignCenter);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    pbProgress->setTextVisible(false); // the label above shows the per cent
    pbProgress->setMinimumWidth(320);
    lbEstimatedTime->setObjectName(QStringLiteral("lbEstimatedTime"));
    lbElapsedTime->setObjectName(QStringLiteral("lbElapsedTime"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Enter in the dialog must not press Cancel as if it were the default button.
    btCancel->setAutoDefault(false);
    connect(btCancel, &QPushButton::clicked, this, &TProgressForm::btCancelClick);

    auto* times = new QGridLayout;
    times->addWidget(lbEstimatedCaption, 0, 0);
    times->addWidget(lbEstimatedTime, 0, 1, Qt::AlignRight);
    times->addWidget(lbElapsedCaption, 1, 0);
    times->addWidget(lbElapsedTime, 1, 1, Qt::AlignRight);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbPercent);
    layout->addWidget(pbProgress);
    layout->addLayout(times);
    layout->addLayout(buttons);
    // The window takes the size its contents need, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    TranslateControls();
    // Reset never shows the window; with delay 0 the first Step shows it at once.
    Reset(QString(), true, 0);
}

void TProgressForm::TranslateControls() {
    lbEstimatedCaption->setText(Language().GetText(text::progress_box::EstimatedTime));
    lbElapsedCaption->setText(Language().GetText(text::progress_box::ElapsedTime));
    btCancel->setText(Language().GetText(text::common::Cancel));
}

void TProgressForm::Reset(const QString& caption, bool cancelAllowed, int delayMs) {
    setWindowTitle(caption);
    btCancel->setEnabled(cancelAllowed);
    // A negative delay counts as none.
    DelayMs = std::max(delayMs, 0);
    lbEstimatedTime->setText(FormatDuration(0));
    lbElapsedTime->setText(FormatDuration(0));
    lbPercent->clear();
    pbProgress->setValue(0);
    // A PreviousFraction of 0 makes the next Step take its time as the start.
    PreviousFraction = 0;
    IsCancelled = false;
}

bool TProgressForm::Step(float fraction) {
    // A fraction outside 0..1 (or not a number) can only come from a faulty
    // caller; held to the range, it cannot break the bar or the estimate.
    fraction = fraction >= 0 ? std::min(fraction, 1.0f) : 0.0f;
    // Truncating keeps 100 for the finished run: a fraction of 0.999 gives 99.9 and shows 99.
    const int percent = int(Trunc(static_cast<long double>(fraction) * 100));
    lbPercent->setText(QStringLiteral("%1%").arg(percent));
    pbProgress->setValue(percent);

    // Once cancelled the window stays away, even if the operation goes on
    // reporting before it notices.
    const int64_t now = Clock();
    // While reports stay at 0 each one moves the start. Example: Step(0.25) at 500 ms sets
    // StartTime 500; Step(0.5) at 2500 ms is 2000 ms after LastUpdate, so it refreshes and shows
    // elapsed 00:00:02 and estimate 2000 / 0.5 = 4000 ms, 00:00:04.
    if (PreviousFraction == 0) {
        StartTime = now;
        LastUpdate = now;
        if (DelayMs == 0 && !IsCancelled)
            show();
    } else {
        // The delay counts from StartTime and is checked only when a report comes: with 500 ms,
        // the window appears on the first report at least 500 ms after the start.
        if (now - StartTime >= DelayMs && isHidden() && !IsCancelled)
            show();
        const bool refreshDue = now - LastUpdate >= RefreshIntervalMs;
        if (refreshDue || fraction >= 1) {
            const int64_t elapsed = std::max<int64_t>(now - StartTime, 0);
            lbElapsedTime->setText(FormatDuration(elapsed));
            // A later report of 0 would divide by zero, so the estimate then keeps its last text.
            if (fraction > 0) {
                // The estimate is the total time at the rate so far: 3000 ms elapsed at 0.2 gives
                // 15000 ms.
                const long double estimate =
                    std::min(elapsed / static_cast<long double>(fraction), MaxEstimateMs);
                lbEstimatedTime->setText(FormatDuration(Round(estimate)));
            }
        }
        // Only a timed refresh moves LastUpdate, so the refresh for a fraction of 1 does not put
        // off the next timed one.
        if (refreshDue)
            LastUpdate = now;
    }
    PreviousFraction = fraction;

    // Handling pending events here is what lets Cancel, Escape and the close button run while the
    // operation holds the thread; they may set IsCancelled during this call, and the return reads
    // it afterwards.
    QCoreApplication::processEvents();
    return !IsCancelled;
}

QString TProgressForm::PercentText() const {
    return lbPercent->text();
}

QString TProgressForm::ElapsedText() const {
    return lbElapsedTime->text();
}

QString TProgressForm::EstimatedText() const {
    return lbEstimatedTime->text();
}

int TProgressForm::BarValue() const {
    return pbProgress->value();
}

bool TProgressForm::CancelEnabled() const {
    return btCancel->isEnabled();
}

QString TProgressForm::FormatDuration(int64_t milliseconds) {
    // Parts of a second are dropped, not rounded: 59999 ms shows 00:00:59, and a negative duration
    // shows 00:00:00.
    const int64_t seconds = std::max<int64_t>(milliseconds, 0) / 1000;
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, zero)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

// The run is not ended here; the operation sees false from its next Step and stops itself.
void TProgressForm::btCancelClick() {
    IsCancelled = true;
    hide();
}

void TProgressForm::reject() {
    // With Cancel disabled, Escape does nothing, since QDialog's own reject would hide the window.
    if (btCancel->isEnabled())
        btCancelClick();
}

void TProgressForm::closeEvent(QCloseEvent* event) {
    // The close itself is always refused; reject decides, exactly as for Escape.
    event->ignore();
    reject();
}
