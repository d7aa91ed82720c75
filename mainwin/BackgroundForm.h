// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Background suppression. When the white and the black point of a correction
// lie close together in one channel, the picture is mostly one colour (a
// dominant background) and a plain correction would stretch that channel far
// too much. The user is then asked whether to damp that channel instead, and
// how strongly (the suppression coefficient of the working parameters).
//
// The decision is made by plain functions; the question goes through
// TBackgroundQuestion, so that the processing driver and its tests can answer
// it without a dialog on screen.

#include "engine/CorrectImage.h"
#include "engine/Types.h"
#include "mainwin/Settings.h"

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;
class TRealEdit;

// The range and the shown precision of the suppression coefficient.
inline constexpr long double MinBackgroundCoefficient = 0.01L;
inline constexpr long double MaxBackgroundCoefficient = 9.99L;
inline constexpr long double DefaultBackgroundCoefficient = 1.0L;

// The user's answer: the dialog's three buttons.
enum class TBackgroundAnswer {
    Special, // suppress the background (modal result Yes)
    Usual,   // correct as usual (No)
    Cancel,  // abandon the whole processing run
};

// What the white and black points reveal. A channel whose spread between the
// two points is at most half the largest spread marks a strong background.
struct TBackgroundMeasure {
    bool StrongBackground = false;
    int32_t DampedChannel = DampedBlue; // the channel with the smallest spread
    long double SmallestRatio = 1.0L;   // its spread over the largest spread
};

// Spreads are compared in the order blue, green, red; the first of equal
// smallest spreads is taken. When all spreads are 0 the largest counts as 1.
TBackgroundMeasure MeasureBackground(TColorTriple white, TColorTriple black);

// The stored coefficient as it may be used: a damaged record could hold 0, a
// negative value, a huge one or no number at all, and the coefficient is
// divided by. Out-of-range values are clamped; anything not finite gives the
// default.
long double UsableBackgroundCoefficient(long double stored);

// What a run does after the question.
struct TBackgroundDecision {
    bool Abandon = false;    // Cancel: no result at all
    bool UseDamping = false; // Special
    float RampGamma = 1.0f;  // 1 / coefficient, the gamma of the damping ramp
};

TBackgroundDecision DecideBackground(TBackgroundAnswer answer, long double coefficient);

// Asks the user; a test or an example player puts its own answer in place.
class TBackgroundQuestion {
public:
    virtual ~TBackgroundQuestion() = default;
    // The user may change settings' coefficient while being asked; it is read
    // only once the answer is given.
    virtual TBackgroundAnswer AskBackground(TConfigSettings& settings) = 0;
};

// Asks through a modal TBackgroundForm owned by parent.
class TBackgroundDialogQuestion : public TBackgroundQuestion {
public:
    explicit TBackgroundDialogQuestion(QWidget* parent) : Parent(parent) {}
    TBackgroundAnswer AskBackground(TConfigSettings& settings) override;

private:
    QWidget* Parent;
};

// The whole background step of building a correction, run once the white and
// the black point are known and before the tone tables are built. Without a
// strong background nothing is asked and damping is off. With one, question
// decides: Usual turns damping off; Special turns it on for the measured
// channel with a ramp up to the white point's largest channel, and pulls the
// black point's damped channel down by the ramp's factor at the black point's
// largest channel, so that the tables start from where the kernel will damp
// it to. False when the user cancelled: the run must end without a result.
[[nodiscard]] bool ChannelDamping(TColorTriple white, TColorTriple& black, TConfigSettings& settings,
                                  TBackgroundQuestion& question, CorrectionParams& params);

class TBackgroundForm : public QDialog {
    Q_OBJECT
public:
    // Shows settings' coefficient; every change of the edit is written back
    // at once, whichever button then ends the dialog.
    TBackgroundForm(TConfigSettings& settings, QWidget* parent);

    // Runs the dialog modally. Closing it or Escape count as Cancel.
    TBackgroundAnswer Ask();
    TBackgroundAnswer Answer() const { return Result; }

    QLabel* lbMessage;
    QLabel* lbCoefficient;
    TRealEdit* edtCoefficient;
    QPushButton* btSpecial;
    QPushButton* btUsual;
    QPushButton* btCancel;

public slots:
    void edtCoefficientValueChanged();

private:
    void Finish(TBackgroundAnswer answer);

    TConfigSettings& Settings;
    TBackgroundAnswer Result = TBackgroundAnswer::Cancel;
};
