// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/BackgroundForm.h"

#include "engine/MathProcs.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"
#include "mainwin/RealEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// The brightest of the three channels; it is the end of the damping ramp and the index into it.
uint8_t LargestChannel(TColorTriple color) {
    return std::max({color.B, color.G, color.R});
}

// Any value other than DampedGreen or DampedRed selects blue.
uint8_t& Channel(TColorTriple& color, int32_t channel) {
    switch (channel) {
    case DampedGreen:
        return color.G;
    case DampedRed:
        return color.R;
    default:
        return color.B;
    }
}

} // namespace

TBackgroundMeasure MeasureBackground(TColorTriple white, TColorTriple black) {
    // Example: white (B200, G180, R220) and black (B20, G100, R30) give spreads 180, 80 and 190;
    // green is the smallest, 80 / 190 ≈ 0.42, so the background is strong and green is damped.
    const std::array<int, 3> spreads = {std::abs(int(white.B) - int(black.B)),
                                        std::abs(int(white.G) - int(black.G)),
                                        std::abs(int(white.R) - int(black.R))};
    int largest = *std::max_element(spreads.begin(), spreads.end());
    if (largest == 0)
        largest = 1;
    TBackgroundMeasure measure;
    // min_element keeps the first of equal values: blue before green before red.
    const auto smallest = std::min_element(spreads.begin(), spreads.end());
    // The position 0, 1 or 2 of the smallest spread in the blue, green, red array is added to
    // DampedBlue to pick the damped-channel constant.
    measure.DampedChannel = DampedBlue + int32_t(smallest - spreads.begin());
    measure.SmallestRatio = (long double)*smallest / largest;
    // A ratio of exactly 0.5 counts as strong. When white equals black, every spread is 0, largest
    // becomes 1 and the ratio is 0, so that case is strong too, with blue damped.
    measure.StrongBackground = !(measure.SmallestRatio > 0.5L);
    return measure;
}

// NaN or infinity gives the default 1.0; other values are clamped, e.g. 0 becomes 0.01 and 25
// becomes 9.99.
long double UsableBackgroundCoefficient(long double stored) {
    if (!std::isfinite(stored))
        return DefaultBackgroundCoefficient;
    return std::clamp(stored, MinBackgroundCoefficient, MaxBackgroundCoefficient);
}

// Only Special computes a gamma: coefficient 2 gives 0.5, and a stored 0 clamps to 0.01 and gives
// 100. Usual and Cancel keep gamma 1.0.
TBackgroundDecision DecideBackground(TBackgroundAnswer answer, long double coefficient) {
    TBackgroundDecision decision;
    decision.Abandon = answer == TBackgroundAnswer::Cancel;
    decision.UseDamping = answer == TBackgroundAnswer::Special;
    if (decision.UseDamping)
        decision.RampGamma = static_cast<float>(1.0L / UsableBackgroundCoefficient(coefficient));
    return decision;
}

TBackgroundAnswer TBackgroundDialogQuestion::AskBackground(TConfigSettings& settings) {
    // The form lives on the stack for this one question and is destroyed when the answer is
    // returned.
    TBackgroundForm form(settings, Parent);
    return form.Ask();
}

bool ChannelDamping(TColorTriple white, TColorTriple& black, TConfigSettings& settings,
                    TBackgroundQuestion& question, CorrectionParams& params) {
    // Damping is switched off first, and the channel is recorded, even when no question follows,
    // so nothing from an earlier run carries over.
    params.UseBackgroundDamping = false;
    const TBackgroundMeasure measure = MeasureBackground(white, black);
    params.DampedChannel = measure.DampedChannel;
    if (!measure.StrongBackground)
        return true;
    const TBackgroundAnswer answer = question.AskBackground(settings);
    // The coefficient is read only after the answer, so a change made in the dialog before
    // pressing a button is used.
    const TBackgroundDecision decision = DecideBackground(answer, settings.BackgroundValue());
    if (decision.Abandon)
        return false;
    if (!decision.UseDamping)
        return true;
    params.UseBackgroundDamping = true;
    // The ramp is built into params.DampingCurve up to the white point's largest channel. The
    // black point's damped channel is then multiplied by the curve entry at the black point's
    // largest channel, rounded and clamped to 0..255.
    BuildGammaRamp(LargestChannel(white), params.DampingCurve, decision.RampGamma);
    uint8_t& damped = Channel(black, measure.DampedChannel);
    damped = ClampToByte(Round((long double)params.DampingCurve[LargestChannel(black)] * damped));
    return true;
}

// Settings is kept as a reference, so the settings object must outlive the form.
TBackgroundForm::TBackgroundForm(TConfigSettings& settings, QWidget* parent)
    : QDialog(parent), lbMessage(new QLabel(this)), lbCoefficient(new QLabel(this)),
      edtCoefficient(new TRealEdit(this)), btSpecial(new QPushButton(this)), btUsual(new QPushButton(this)),
      btCancel(new QPushButton(this)), Settings(settings) {
    namespace t = text::background_box;
    const TLanguage& language = Language();
    setObjectName(QStringLiteral("BackgroundForm"));
    setWindowTitle(QString::fromLatin1(ProductName));
    setModal(true);

    lbMessage->setText(language.GetText(t::Message));
    lbMessage->setWordWrap(true);
    lbCoefficient->setText(language.GetText(t::Coefficient));
    lbCoefficient->setBuddy(edtCoefficient);
    btSpecial->setText(language.GetText(t::Special));
    btUsual->setText(language.GetText(t::Usual));
    btCancel->setText(language.GetText(text::common::Cancel));
    btSpecial->setObjectName(QStringLiteral("btSpecial"));
    btUsual->setObjectName(QStringLiteral("btUsual"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    edtCoefficient->setObjectName(QStringLiteral("edtCoefficient"));
    // The message recommends the special correction, so it is what Return picks.
    btSpecial->setDefault(true);

    // The edit allows exactly the range UsableBackgroundCoefficient clamps to, with one digit
    // before the point and two after (e.g. 9.99); a damaged stored value is shown already clamped.
    edtCoefficient->SetMin(MinBackgroundCoefficient);
    edtCoefficient->SetMax(MaxBackgroundCoefficient);
    edtCoefficient->SetIncrement(0.1L);
    edtCoefficient->SetBeforePoint(1);
    edtCoefficient->SetAfterPoint(2);
    edtCoefficient->SetValue(UsableBackgroundCoefficient(Settings.BackgroundValue()));
    // The tooltip gives the allowed range, both ends shown with two decimals.
    edtCoefficient->setToolTip(QStringLiteral("%1 .. %2")
                                   .arg(TRealEdit::Format(MinBackgroundCoefficient, 2),
                                        TRealEdit::Format(MaxBackgroundCoefficient, 2)));
    edtCoefficient->setMinimumWidth(64);

    auto* coefficientRow = new QHBoxLayout;
    coefficientRow->addWidget(lbCoefficient);
    coefficientRow->addWidget(edtCoefficient);
    coefficientRow->addStretch(1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(btSpecial);
    buttonRow->addWidget(btUsual);
    buttonRow->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbMessage);
    layout->addLayout(coefficientRow);
    layout->addLayout(buttonRow);

    // The connection is made after SetValue, so loading the initial value cannot call the slot
    // that writes the value back to the settings.
    connect(edtCoefficient, &TNumericEdit::OnValueChanged, this,
            &TBackgroundForm::edtCoefficientValueChanged);
    connect(btSpecial, &QPushButton::clicked, this, [this] { Finish(TBackgroundAnswer::Special); });
    connect(btUsual, &QPushButton::clicked, this, [this] { Finish(TBackgroundAnswer::Usual); });
    connect(btCancel, &QPushButton::clicked, this, [this] { Finish(TBackgroundAnswer::Cancel); });
}

// Result is reset on every call, so a form asked twice cannot return the previous answer.
TBackgroundAnswer TBackgroundForm::Ask() {
    // Anything that ends the dialog without a button (Escape, the close box)
    // leaves Cancel in place.
    Result = TBackgroundAnswer::Cancel;
    exec();
    return Result;
}

void TBackgroundForm::Finish(TBackgroundAnswer answer) {
    Result = answer;
    // Cancel rejects and the other answers accept, but Ask returns Result and ignores exec's
    // return code.
    done(answer == TBackgroundAnswer::Cancel ? QDialog::Rejected : QDialog::Accepted);
}

// Each change is stored at once, so even Cancel leaves the edited coefficient in the settings.
void TBackgroundForm::edtCoefficientValueChanged() {
    Settings.SetBackgroundValue(edtCoefficient->GetValue());
}
