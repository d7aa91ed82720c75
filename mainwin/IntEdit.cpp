// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/IntEdit.h"

#include <QLineEdit>

#include <algorithm>

// The default value 5 is shown at once, so the edit never starts blank.
TIntEdit::TIntEdit(QWidget* parent) : TNumericEdit(parent) { ShowValue(); }

// Using max(Min, Max) as the upper bound turns an inverted range into Min alone. For example, Min
// 10 and Max 3 always give 10.
int32_t TIntEdit::GetValue() const { return std::clamp(Value, MinValue, std::max(MinValue, MaxValue)); }

void TIntEdit::SetValue(int32_t value) {
    Value = value;
    ShowValue();
}

// Only ASCII digits, with one optional leading sign, are accepted. toInt rejects values beyond 32
// bits, such as "2147483648".
bool TIntEdit::Parse(const QString& text, int32_t& value) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (int i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == u'-' || c == u'+')))
            return false;
    }
    bool ok = false;
    const int parsed = trimmed.toInt(&ok, 10);
    if (!ok)
        return false;
    value = parsed;
    return true;
}

QString TIntEdit::FormattedText() const { return QString::number(Value); }

bool TIntEdit::AcceptText(const QString& text, TClamp& clamp) {
    int32_t parsed;
    if (!Parse(text, parsed))
        return false;
    Value = std::clamp(parsed, MinValue, std::max(MinValue, MaxValue));
    // If 50 is typed with Max 10, Value becomes 10 and the clamp is reported as High.
    clamp = parsed < Value ? TClamp::Low : parsed > Value ? TClamp::High : TClamp::None;
    return true;
}

void TIntEdit::Step(int direction) {
    // The step is computed in 64 bits so that Value plus the increment cannot overflow before it
    // is clamped.
    const int64_t stepped = int64_t(Value) + int64_t(direction) * IncrementValue;
    Value = int32_t(std::clamp<int64_t>(stepped, MinValue, std::max(MinValue, MaxValue)));
    // When the text already shows the new value, for instance at a limit, showing it again changes
    // no text, so the change is reported directly.
    if (Edit()->text() == FormattedText())
        emit OnValueChanged();
    else
        ShowValue();
}
