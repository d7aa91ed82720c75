// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Edit control for an integer (layer and filter range, passes, progress
// delay, copies, sizes).

#include "mainwin/NumericEdit.h"

#include <cstdint>

class TIntEdit : public TNumericEdit {
    Q_OBJECT
public:
    explicit TIntEdit(QWidget* parent = nullptr);

    // The stored value clamped into Min..Max.
    int32_t GetValue() const;
    // Stores the value unclamped and shows it; when that changes the text, the
    // text processing clamps it and reports the change.
    void SetValue(int32_t value);
    int32_t Min() const { return MinValue; }
    void SetMin(int32_t min) { MinValue = min; }
    int32_t Max() const { return MaxValue; }
    void SetMax(int32_t max) { MaxValue = max; }
    int32_t Increment() const { return IncrementValue; }
    // A step of 0 would make the arrows do nothing; it is stored as 1.
    void SetIncrement(int32_t increment) { IncrementValue = increment == 0 ? 1 : increment; }

    // Decimal integer text; false when the text is not a 32-bit integer.
    static bool Parse(const QString& text, int32_t& value);

protected:
    QString FormattedText() const override;
    bool AcceptText(const QString& text, TClamp& clamp) override;
    void Step(int direction) override;

private:
    int32_t Value = 5;
    int32_t MinValue = -10;
    int32_t MaxValue = 10;
    int32_t IncrementValue = 1;
};
