// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/RealEdit.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

TRealEdit::TRealEdit(QWidget* parent) : TNumericEdit(parent) { ShowValue(); }

// Value may lie outside the range after SetValue; the reading is clamped, and a MaxValue below
// MinValue collapses the range to MinValue, keeping std::clamp's low-not-above-high precondition.
long double TRealEdit::GetValue() const { return std::clamp(Value, MinValue, std::max(MinValue, MaxValue)); }

void TRealEdit::SetValue(long double value) {
    Value = value;
    ShowValue();
}

void TRealEdit::SetBeforePoint(int digits) {
    DigitsBeforePoint = digits;
    ShowValue();
}

void TRealEdit::SetAfterPoint(int digits) {
    // Held to 0..18, the same range Format applies.
    DigitsAfterPoint = std::clamp(digits, 0, 18);
    ShowValue();
}

QString TRealEdit::Format(long double value, int afterPoint) {
    // to_chars never looks at the locale, so the separator is always a point.
    char buffer[128];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                      std::clamp(afterPoint, 0, 18));
    // A value whose fixed form does not fit the buffer, such as 1e4000, shows as 0.
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

bool TRealEdit::Parse(const QString& text, long double& value) {
    // Accepts forms like "12", "-3.", ".5" and "1e-3" with spaces around them, and rejects "inf",
    // "nan" and hexadecimal, which from_chars alone might read.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!number.match(text).hasMatch())
        return false;
    QByteArray bytes = text.trimmed().toLatin1();
    // from_chars does not take a leading plus sign, so it goes after the pattern has allowed it.
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    long double parsed = 0;
    const auto result = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), parsed);
    // An exponent beyond the long double range, such as 1e99999, fails here instead of being
    // stored.
    if (result.ec != std::errc() || result.ptr != bytes.constData() + bytes.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

QString TRealEdit::FormattedText() const { return Format(Value, DigitsAfterPoint); }

bool TRealEdit::AcceptText(const QString& text, TClamp& clamp) {
    long double parsed;
    if (!Parse(text, parsed))
        return false;
    Value = std::clamp(parsed, MinValue, std::max(MinValue, MaxValue));
    // Tells the caller which bound was hit: text 150 with MaxValue 100 stores 100 and reports
    // High.
    clamp = parsed < Value ? TClamp::Low : parsed > Value ? TClamp::High : TClamp::None;
    return true;
}

void TRealEdit::Step(int direction) {
    Value = std::clamp(Value + direction * IncrementValue, MinValue, std::max(MinValue, MaxValue));
    // When the shown text already matches the new value, as when stepping stops at a bound, only
    // the signal is sent; otherwise ShowValue rewrites the text.
    if (Edit()->text() == FormattedText())
        emit OnValueChanged();
    else
        ShowValue();
}

// A lone point, signed or not, must be accepted while typing so that entries like ".5" can be
// started.
bool TRealEdit::IsPartialNumber(const QString& text) const {
    return TNumericEdit::IsPartialNumber(text) || text == QLatin1String(".") || text == QLatin1String("-.") ||
           text == QLatin1String("+.");
}
