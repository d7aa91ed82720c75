// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagewin/PalettePanel.h"

#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <qdrawutil.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int MinimumButtonSize = 10;
constexpr int ArrowButtonWidth = 16;
// Keeps the move buttons apart from the scroll buttons they look like.
constexpr int MoveButtonsGap = 4;
// The strip is two pixels wider than its buttons.
constexpr int StripExtraWidth = 2;
// How far the colour sits inside its button frame.
constexpr int ColorInset = 4;

enum class TArrow { Left, Right };

// A triangle d pixels wide and 2d - 1 high, apex towards the arrow's side;
// a move glyph carries a small block behind the apex, the entry being pushed.
QPixmap ArrowGlyph(TArrow arrow, bool carriesEntry, const QColor& background, const QColor& ink,
                   const QColor* shadow) {
    constexpr int d = 5;
    constexpr int blockWidth = 3;
    constexpr int blockGap = 1;
    const int width = d + (carriesEntry ? blockGap + blockWidth : 0) + 1;
    const int height = 2 * d - 1 + 1; // one spare row and column for the shadow
    QImage glyph(width, height, QImage::Format_RGB32);
    glyph.fill(background);
    auto plot = [&](int offset, const QColor& colour) {
        const int triangleLeft = arrow == TArrow::Left ? 0 : (carriesEntry ? blockWidth + blockGap : 0);
        for (int column = 0; column < d; ++column) {
            // Distance of the column from the apex.
            const int reach = arrow == TArrow::Left ? column : d - 1 - column;
            for (int row = d - 1 - reach; row <= d - 1 + reach; ++row)
                glyph.setPixelColor(triangleLeft + column + offset, row + offset, colour);
        }
        if (carriesEntry) {
            const int blockLeft = arrow == TArrow::Left ? d + blockGap : 0;
            for (int row = d - 2; row <= d; ++row)
                for (int column = 0; column < blockWidth; ++column)
                    glyph.setPixelColor(blockLeft + column + offset, row + offset, colour);
        }
    };
    // A disabled glyph is engraved: a light copy one pixel down and right
    // under the grey one, as disabled controls look on the panel.
    if (shadow)
        plot(1, *shadow);
    plot(0, ink);
    return QPixmap::fromImage(glyph);
}

QIcon ArrowIcon(TArrow arrow, bool carriesEntry, const QPalette& palette) {
    const QColor background = palette.color(QPalette::Button);
    const QColor light = palette.color(QPalette::Light);
    QIcon icon;
    icon.addPixmap(ArrowGlyph(arrow, carriesEntry, background, palette.color(QPalette::ButtonText), nullptr),
                   QIcon::Normal);
    icon.addPixmap(ArrowGlyph(arrow, carriesEntry, background, palette.color(QPalette::Dark), &light),
                   QIcon::Disabled);
    return icon;
}

} // namespace

// The paint box of colour buttons; all it knows is handed to the panel.
class TPaletteStrip final : public QWidget {
public:
    explicit TPaletteStrip(TPalettePanel& panel) : QWidget(&panel), Panel(panel) {
        setObjectName(QStringLiteral("pbxColors"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Panel.PaintStrip(painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            ClickPending = true;
    }
    // A click is a press and a release on the strip; the release that ends a
    // double click does not count as another click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        const bool click = ClickPending && rect().contains(event->position().toPoint());
        ClickPending = false;
        if (click)
            Panel.StripClicked(event->position().toPoint().x());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        ClickPending = false;
        emit Panel.OnDblClick();
    }

private:
    TPalettePanel& Panel;
    bool ClickPending = false;
};

TPalettePanel::TPalettePanel(QWidget* parent)
    : QWidget(parent), btScrollLeft(new QToolButton(this)), pbxColors(new TPaletteStrip(*this)),
      btScrollRight(new QToolButton(this)), btMoveLeft(new QToolButton(this)),
      btMoveRight(new QToolButton(this)) {
    btScrollLeft->setObjectName(QStringLiteral("btScrollLeft"));
    btScrollRight->setObjectName(QStringLiteral("btScrollRight"));
    btMoveLeft->setObjectName(QStringLiteral("btMoveLeft"));
    btMoveRight->setObjectName(QStringLiteral("btMoveRight"));
    // The arrows repeat while held, so a long collection can be crossed, or an
    // entry carried across it, with one press.
    for (QToolButton* button : {btScrollLeft, btScrollRight, btMoveLeft, btMoveRight}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(btScrollLeft, &QToolButton::clicked, this, [this] { ScrollLeft(); });
    connect(btScrollRight, &QToolButton::clicked, this, [this] { ScrollRight(); });
    connect(btMoveLeft, &QToolButton::clicked, this, [this] { MoveSelected(-1); });
    connect(btMoveRight, &QToolButton::clicked, this, [this] { MoveSelected(+1); });
    UpdateGlyphs();
    LayOut();
    // The buttons' enabled states follow from the two indexes.
    SetPosition(0);
    SetPressedButton(0);
}

TPalettePanel::~TPalettePanel() = default;

void TPalettePanel::SetButtons(int value) {
    ButtonCount = value < 2 ? 1 : value;
    LayOut();
    SetPosition(PositionValue);
}

void TPalettePanel::SetButtonWidth(int value) {
    ButtonWidthValue = std::max(value, MinimumButtonSize);
    LayOut();
}

void TPalettePanel::SetButtonHeight(int value) {
    ButtonHeightValue = std::max(value, MinimumButtonSize);
    LayOut();
}

void TPalettePanel::SetPosition(int value) {
    const int count = ColorList.Count();
    PositionValue = std::max(std::min(value, count - ButtonCount), 0);
    btScrollLeft->setEnabled(PositionValue > 0);
    btScrollRight->setEnabled(PositionValue + ButtonCount < count);
    pbxColors->update();
}

void TPalettePanel::SetPressedButton(int value) {
    const int count = ColorList.Count();
    PressedButtonValue = std::max(std::min(value, count - 1), 0);
    btMoveLeft->setEnabled(PressedButtonValue > 0);
    btMoveRight->setEnabled(PressedButtonValue < count - 1);
    pbxColors->update();
    emit OnColorChanged();
}

void TPalettePanel::SetMoveVisible(bool visible) {
    MoveButtonsVisible = visible;
    LayOut();
}

void TPalettePanel::SetScrollHint(const QString& hint) {
    ScrollHintText = hint;
    btScrollLeft->setToolTip(hint);
    btScrollRight->setToolTip(hint);
}

void TPalettePanel::SetEmptyText(const QString& text) {
    EmptyTextValue = text;
    pbxColors->update();
}

void TPalettePanel::SetMoveHint(const QString& hint) {
    MoveHintText = hint;
    btMoveLeft->setToolTip(hint);
    btMoveRight->setToolTip(hint);
}

bool TPalettePanel::HasSelection() const {
    return PressedButtonValue >= 0 && PressedButtonValue < ColorList.Count();
}

void TPalettePanel::ScrollIntoView(int index) {
    if (index < PositionValue)
        SetPosition(index);
    else if (index >= PositionValue + ButtonCount)
        SetPosition(index - ButtonCount + 1);
    else
        SetPosition(PositionValue);
}

void TPalettePanel::AddColor(const TPaletteColor& entry) {
    ColorList.Add(std::make_unique<TPaletteColor>(entry));
    ModifiedValue = true;
    SetPosition(ColorList.Count() - ButtonCount);
    SetPressedButton(ColorList.Count() - 1);
}

void TPalettePanel::ReplaceSelected(const TPaletteColor& entry) {
    if (!HasSelection())
        return;
    *ColorList[PressedButtonValue] = entry;
    ModifiedValue = true;
    // The index stays, but the colour it stands for is new: whoever shows
    // the current colour must hear of it.
    SetPressedButton(PressedButtonValue);
}

bool TPalettePanel::GetSelected(TPaletteColor& entry) const {
    if (!HasSelection())
        return false;
    entry = *ColorList[PressedButtonValue];
    return true;
}

void TPalettePanel::DeleteSelected() {
    if (!HasSelection())
        return;
    ColorList.Delete(PressedButtonValue);
    ModifiedValue = true;
    SetPosition(PositionValue);
    SetPressedButton(PressedButtonValue);
}

void TPalettePanel::MoveSelected(int delta) {
    if (!HasSelection())
        return;
    const int target = std::clamp(PressedButtonValue + delta, 0, ColorList.Count() - 1);
    if (target == PressedButtonValue)
        return;
    ColorList.Exchange(PressedButtonValue, target);
    ModifiedValue = true;
    ScrollIntoView(target);
    SetPressedButton(target);
}

void TPalettePanel::Reset() {
    SetPosition(0);
    SetPressedButton(0);
}

void TPalettePanel::StripClicked(int x) {
    // Only the buttons count: the strip's spare pixels at the right end
    // would otherwise reach the first entry beyond the visible ones.
    const int column = x / ButtonWidthValue;
    const int index = column + PositionValue;
    if (column < ButtonCount && index != PressedButtonValue && index < ColorList.Count())
        SetPressedButton(index);
    emit OnColorClick();
}

void TPalettePanel::PaintStrip(QPainter& painter) const {
    const QPalette& colours = palette();
    painter.fillRect(pbxColors->rect(), colours.window());
    if (ColorList.Count() == 0 && !EmptyTextValue.isEmpty()) {
        painter.setPen(colours.color(QPalette::Disabled, QPalette::WindowText));
        const QRect room = pbxColors->rect().adjusted(4, 0, -4, 0);
        // A language with longer words gets a smaller font rather than a cut.
        QFont font = painter.font();
        const qreal size = font.pointSizeF();
        for (qreal scale = 1.0; scale > 0.6; scale -= 0.05) {
            if (size > 0)
                font.setPointSizeF(size * scale);
            if (QFontMetrics(font).boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, EmptyTextValue).height() <=
                room.height())
                break;
        }
        painter.setFont(font);
        painter.drawText(room, Qt::AlignCenter | Qt::TextWordWrap, EmptyTextValue);
        return;
    }
    const int last = std::min(PositionValue + ButtonCount, ColorList.Count());
    for (int index = PositionValue; index < last; ++index) {
        const QRect button((index - PositionValue) * ButtonWidthValue, 0, ButtonWidthValue,
                           ButtonHeightValue);
        const bool pressed = index == PressedButtonValue;
        qDrawWinButton(&painter, button, colours, pressed, &colours.button());
        if (pressed) {
            // The pressed button is dithered, like a tool button held down.
            painter.fillRect(button.adjusted(2, 2, -2, -2),
                             QBrush(colours.color(QPalette::Light), Qt::Dense4Pattern));
        }
        QRect swatch = button.adjusted(ColorInset, ColorInset, -ColorInset, -ColorInset);
        if (pressed)
            swatch.translate(1, 1);
        const TColorRef colour = ColorList[index]->Color;
        painter.fillRect(swatch, QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)));
    }
}

QSize TPalettePanel::sizeHint() const {
    int width = ArrowButtonWidth + ButtonWidthValue * ButtonCount + StripExtraWidth + ArrowButtonWidth;
    if (MoveButtonsVisible)
        width += MoveButtonsGap + 2 * ArrowButtonWidth;
    return QSize(width, ButtonHeightValue);
}

void TPalettePanel::LayOut() {
    const int height = ButtonHeightValue;
    const int stripWidth = ButtonWidthValue * ButtonCount + StripExtraWidth;
    int x = 0;
    btScrollLeft->setGeometry(x, 0, ArrowButtonWidth, height);
    x += ArrowButtonWidth;
    pbxColors->setGeometry(x, 0, stripWidth, height);
    x += stripWidth;
    btScrollRight->setGeometry(x, 0, ArrowButtonWidth, height);
    x += ArrowButtonWidth + MoveButtonsGap;
    btMoveLeft->setGeometry(x, 0, ArrowButtonWidth, height);
    x += ArrowButtonWidth;
    btMoveRight->setGeometry(x, 0, ArrowButtonWidth, height);
    btMoveLeft->setVisible(MoveButtonsVisible);
    btMoveRight->setVisible(MoveButtonsVisible);
    setFixedSize(sizeHint());
    pbxColors->update();
}

void TPalettePanel::UpdateGlyphs() {
    const QPalette& colours = palette();
    btScrollLeft->setIcon(ArrowIcon(TArrow::Left, false, colours));
    btScrollRight->setIcon(ArrowIcon(TArrow::Right, false, colours));
    btMoveLeft->setIcon(ArrowIcon(TArrow::Left, true, colours));
    btMoveRight->setIcon(ArrowIcon(TArrow::Right, true, colours));
    for (QToolButton* button : {btScrollLeft, btScrollRight, btMoveLeft, btMoveRight})
        button->setIconSize(button->icon().availableSizes().value(0));
}

void TPalettePanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The glyphs are drawn in the panel's colours.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        UpdateGlyphs();
}
