// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the integer and the real edit controls share: a borderless panel with
// a one-line text edit and, to its right, two small stacked arrow buttons. The
// number lives in the subclass; the text always shows it formatted.

#include <QPixmap>
#include <QWidget>

class QLineEdit;
class QToolButton;

class TNumericEdit : public QWidget {
    Q_OBJECT
public:
    explicit TNumericEdit(QWidget* parent = nullptr);
    ~TNumericEdit() override;

    void SetEnabled(bool enabled);
    bool FlatArrow() const { return FlatArrowStyle; }
    void SetFlatArrow(bool flat);
    int ArrowWidth() const { return ArrowButtonWidth; }
    void SetArrowWidth(int width);

    QLineEdit* Edit() const { return LineEdit; }
    QToolButton* UpButton() const { return Up; }
    QToolButton* DownButton() const { return Down; }

    // The glyph of an arrow button of w x h pixels: a black triangle, apex up
    // or down, on the control's colour.
    static QPixmap ArrowGlyph(int width, int height, bool up, const QColor& background);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // After every change of the text that the control has processed.
    void OnValueChanged();
    // When the text edit is clicked.
    void OnClickEdit();

protected:
    // The value's text as the control shows it.
    virtual QString FormattedText() const = 0;
    enum class TClamp { None, Low, High };
    // Converts and stores text; false when it is not a number of the control's
    // kind. clamp tells whether and on which side the number was limited.
    virtual bool AcceptText(const QString& text, TClamp& clamp) = 0;
    // Moves the value by one increment up (+1) or down (-1), clamped.
    virtual void Step(int direction) = 0;
    // Text a user may pass through while typing a number ("", "-", "."):
    // not a number yet, but not a mistake either.
    virtual bool IsPartialNumber(const QString& text) const;

    // Shows the formatted value; runs the text processing when the text changes.
    void ShowValue();

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TextChanged(const QString& text);
    void LayOut();
    void FollowEditHeight();

    QLineEdit* LineEdit;
    QToolButton* Up;
    QToolButton* Down;
    bool FlatArrowStyle = false;
    int ArrowButtonWidth = 16;
};
