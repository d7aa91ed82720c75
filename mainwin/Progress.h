// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The progress window shared by every long operation. Operations run on the
// user-interface thread and report through Step after each row; Step keeps the
// window current, lets the application handle pending input (so that Cancel
// can be pressed) and tells the operation whether to go on.
//
// The window appears only once an operation has run for the chosen delay, so
// that short operations do not flash it. It shows the per cent done, the time
// elapsed and the estimated total time; the times are refreshed at most once
// a second, and once more when the operation reports that it is done.
//
// The owner disables itself while an operation runs, and Qt disables a child
// window together with its parent; the progress window is therefore created
// without a parent widget and owned by a std::unique_ptr, so that its Cancel
// button stays usable.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    // Milliseconds on a clock that never goes back. The default one runs from
    // the window's creation; tests hand in their own to step time by hand.
    using TMillisecondClock = std::function<int64_t()>;

    explicit TProgressForm(QWidget* parent = nullptr, TMillisecondClock clock = {});

    // Takes the captions of the loaded language: the main window makes this
    // window before it reads the language file.
    void TranslateControls();

    // Prepares the window for a new operation without showing it: caption,
    // whether Cancel may be pressed, the delay before the window appears,
    // times "00:00:00", per cent empty, not cancelled.
    void Reset(const QString& caption, bool cancelAllowed, int delayMs);
    // Reports the fraction done, 0 to 1, and handles pending input. The first
    // report after Reset with a fraction above 0 starts the clock. False once
    // the user has cancelled.
    [[nodiscard]] bool Step(float fraction);

    bool Cancelled() const { return IsCancelled; }

    // What the window shows, for callers that report it elsewhere and tests.
    QString PercentText() const;
    QString ElapsedText() const;
    QString EstimatedText() const;
    int BarValue() const;
    bool CancelEnabled() const;

    // "hh:mm:ss" of a duration; hours beyond 99 take more digits.
    static QString FormatDuration(int64_t milliseconds);

public slots:
    void btCancelClick();

protected:
    // Escape and the window's close request count as Cancel when Cancel is
    // allowed and are ignored otherwise: only the operation ends the window.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* lbPercent;
    QProgressBar* pbProgress;
    QLabel* lbEstimatedCaption;
    QLabel* lbEstimatedTime;
    QLabel* lbElapsedCaption;
    QLabel* lbElapsedTime;
    QPushButton* btCancel;

    TMillisecondClock Clock;
    int64_t DelayMs = 0;
    int64_t StartTime = 0;
    int64_t LastUpdate = 0;
    float PreviousFraction = 0;
    bool IsCancelled = false;
};
