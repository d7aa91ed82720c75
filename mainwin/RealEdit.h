// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Edit control for a real number (gamma, background value, resolutions),
// shown with a point as decimal separator whatever the user's locale.

#include "mainwin/NumericEdit.h"

class TRealEdit : public TNumericEdit {
    Q_OBJECT
public:
    explicit TRealEdit(QWidget* parent = nullptr);

    // The stored value clamped into Min..Max.
    long double GetValue() const;
    // Stores the value unclamped and shows it; when that changes the text, the
    // text processing clamps it and reports the change.
    void SetValue(long double value);
    long double Min() const { return MinValue; }
    void SetMin(long double min) { MinValue = min; }
    long double Max() const { return MaxValue; }
    void SetMax(long double max) { MaxValue = max; }
    long double Increment() const { return IncrementValue; }
    // A step of 0 would make the arrows do nothing; it is stored as 1.
    void SetIncrement(long double increment) { IncrementValue = increment == 0 ? 1.0L : increment; }
    int BeforePoint() const { return DigitsBeforePoint; }
    void SetBeforePoint(int digits);
    int AfterPoint() const { return DigitsAfterPoint; }
    void SetAfterPoint(int digits);

    // The value with afterPoint decimals and a point, no blanks: 0.5 -> "0.50".
    static QString Format(long double value, int afterPoint);
    // Decimal text with a point; false when the text is not such a number.
    static bool Parse(const QString& text, long double& value);

protected:
    QString FormattedText() const override;
    bool AcceptText(const QString& text, TClamp& clamp) override;
    void Step(int direction) override;
    bool IsPartialNumber(const QString& text) const override;

private:
    long double Value = 0.5L;
    long double MinValue = -1.0L;
    long double MaxValue = 1.0L;
    long double IncrementValue = 0.1L;
    int DigitsBeforePoint = 1;
    int DigitsAfterPoint = 2;
};
