// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/NumericEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

TNumericEdit::TNumericEdit(QWidget* parent)
    : QWidget(parent), LineEdit(new QLineEdit(this)), Up(new QToolButton(this)), Down(new QToolButton(this)) {
    for (QToolButton* button : {Up, Down}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setIconSize(QSize(16, 8));
    }
    connect(LineEdit, &QLineEdit::textChanged, this, &TNumericEdit::TextChanged);
    connect(LineEdit, &QLineEdit::editingFinished, this, [this] { ShowValue(); });
    connect(Up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(Down, &QToolButton::clicked, this, [this] { Step(-1); });
    LineEdit->installEventFilter(this);
    setFocusProxy(LineEdit);
    FollowEditHeight();
    resize(sizeHint());
    LayOut();
}

TNumericEdit::~TNumericEdit() {
    // The edit loses its focus while the widget base is destroyed and would
    // then ask the already destroyed subclass for its text.
    disconnect(LineEdit, nullptr, this, nullptr);
}

void TNumericEdit::FollowEditHeight() {
    // The control is as high as its edit wants to be.
    setFixedHeight(LineEdit->sizeHint().height());
}

QSize TNumericEdit::sizeHint() const {
    const QSize edit = LineEdit->sizeHint();
    return QSize(edit.width() / 2 + ArrowButtonWidth, edit.height());
}

QSize TNumericEdit::minimumSizeHint() const {
    return QSize(ArrowButtonWidth + 16, LineEdit->minimumSizeHint().height());
}

void TNumericEdit::SetEnabled(bool enabled) {
    setEnabled(enabled);
    LineEdit->setEnabled(enabled);
    Up->setEnabled(enabled);
    Down->setEnabled(enabled);
}

void TNumericEdit::SetFlatArrow(bool flat) {
    FlatArrowStyle = flat;
    Up->setAutoRaise(flat);
    Down->setAutoRaise(flat);
}

void TNumericEdit::SetArrowWidth(int width) {
    ArrowButtonWidth = std::max(0, width);
    LayOut();
}

QPixmap TNumericEdit::ArrowGlyph(int width, int height, bool up, const QColor& background) {
    const int d = std::min((width / 2) / 2, height / 2);
    if (d <= 0)
        return QPixmap();
    QImage glyph(2 * d, d + 1, QImage::Format_RGB32);
    glyph.fill(background);
    // Row by row, so the triangle is exactly the pixels between its edges and
    // looks the same on every style: apex at column d - 1, base 2d - 1 wide.
    for (int row = 0; row < d; ++row) {
        const int halfWidth = up ? row : d - 1 - row;
        for (int x = d - 1 - halfWidth; x <= d - 1 + halfWidth; ++x)
            glyph.setPixelColor(x, row, Qt::black);
    }
    return QPixmap::fromImage(glyph);
}

void TNumericEdit::LayOut() {
    const int arrowHeight = height() / 2;
    LineEdit->setGeometry(0, 0, std::max(0, width() - ArrowButtonWidth), height());
    Up->setGeometry(width() - ArrowButtonWidth, 0, ArrowButtonWidth, arrowHeight);
    Down->setGeometry(width() - ArrowButtonWidth, height() - arrowHeight, ArrowButtonWidth, arrowHeight);
    const QColor background = palette().color(QPalette::Button);
    const QPixmap upGlyph = ArrowGlyph(ArrowButtonWidth, arrowHeight, true, background);
    const QPixmap downGlyph = ArrowGlyph(ArrowButtonWidth, arrowHeight, false, background);
    Up->setIcon(QIcon(upGlyph));
    Down->setIcon(QIcon(downGlyph));
    Up->setIconSize(upGlyph.size());
    Down->setIconSize(downGlyph.size());
}

void TNumericEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void TNumericEdit::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FollowEditHeight();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        LayOut();
}

bool TNumericEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LineEdit && event->type() == QEvent::MouseButtonPress)
        emit OnClickEdit();
    return QWidget::eventFilter(watched, event);
}

bool TNumericEdit::IsPartialNumber(const QString& text) const {
    return text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+");
}

void TNumericEdit::ShowValue() {
    const QString text = FormattedText();
    if (LineEdit->text() != text)
        LineEdit->setText(text);
}

void TNumericEdit::TextChanged(const QString& text) {
    // The edit marks text as modified only when the user typed it; text set
    // by the program is always the formatted value already.
    const bool typed = LineEdit->isModified();
    TClamp clamp = TClamp::None;
    if (AcceptText(text, clamp)) {
        // While the user types an in-range number the text is left as typed
        // ("1.5" stays, so that "1.55" can follow); it is formatted when the
        // edit is left. A number above the maximum is replaced at once; one
        // below the minimum may still be the start of a valid one ("0" on
        // the way to "0.3"), so it waits for the edit to be left.
        if (!typed || clamp == TClamp::High)
            ShowValue();
    } else if (typed && IsPartialNumber(text)) {
        return; // the start of a number: wait for the next keystroke
    } else {
        QApplication::beep();
        ShowValue();
    }
    emit OnValueChanged();
}
