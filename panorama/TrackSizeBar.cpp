// SPDX-License-Identifier: GPL-3.0-or-later
#include "panorama/TrackSizeBar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace {

// Positions are computed in 64 bits and brought back here, so that extreme
// property values saturate instead of overflowing.
int Saturated(qint64 value) {
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The thumb's outline and shading, as (along the track, across it) offsets
// from its apex; across offsets grow towards the track's far edge, where the
// apex points.
const QPoint ThumbOutline[] = {{0, 0}, {-4, -4}, {-4, -9}, {4, -9}, {4, -4}};
const QPoint ThumbShadow[] = {{3, -8}, {3, -4}, {0, -1}};
const QPoint ThumbLight[] = {{0, -1}, {-3, -4}, {-3, -8}, {3, -8}};

} // namespace

TTrackSizeBar::TTrackSizeBar(QWidget* parent)
    : QFrame(parent), Buttons(new QWidget(this)), PreviousButton(new QToolButton(Buttons)),
      NextButton(new QToolButton(Buttons)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    for (QToolButton* button : {PreviousButton, NextButton}) {
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::NoFocus);
        // Held down, a button keeps stepping like a spin control.
        button->setAutoRepeat(true);
    }
    // Each arrow moves the border the way it points: right and down grow the
    // coordinate, left and up shrink it.
    connect(NextButton, &QToolButton::clicked, this,
            [this] { Nudge(OrientationValue == tsbHorizontal ? +1 : -1); });
    connect(PreviousButton, &QToolButton::clicked, this,
            [this] { Nudge(OrientationValue == tsbHorizontal ? -1 : +1); });
    ApplyOrientation();
    LayOut();
}

void TTrackSizeBar::SetOrientation(TOrientation value) {
    OrientationValue = value;
    ApplyOrientation();
    LayOut();
}

void TTrackSizeBar::SetStartPosition(int value) {
    // The panorama window writes the bars after every paint of its canvas;
    // an unchanged value must not repaint the bar.
    if (value == StartPositionValue)
        return;
    StartPositionValue = value;
    LayOut();
}

void TTrackSizeBar::SetRange(int value) {
    if (value == RangeValue)
        return;
    RangeValue = value;
    LayOut();
}

void TTrackSizeBar::SetBorder1(int value) {
    const int stored = std::min(std::max(value, 0), Border2Value);
    if (stored == Border1Value)
        return;
    Border1Value = stored;
    update();
}

void TTrackSizeBar::SetBorder2(int value) {
    // The last clamp wins: after Range shrank, Border2 may end below Border1
    // (and at -1 for an empty track); painting and hit testing cope with that.
    const int stored = Saturated(std::min<qint64>(std::max(value, Border1Value), qint64(RangeValue) - 1));
    if (stored == Border2Value)
        return;
    Border2Value = stored;
    update();
}

void TTrackSizeBar::SetIncrement(int value) {
    IncrementValue = value;
}

void TTrackSizeBar::SetThumbSide(TThumbSide value) {
    if (value == ThumbSideValue)
        return;
    ThumbSideValue = value;
    update();
}

void TTrackSizeBar::StepBack() {
    Nudge(-1);
}

void TTrackSizeBar::StepForward() {
    Nudge(+1);
}

bool TTrackSizeBar::ArrowButtonsContain(QPoint globalPoint) const {
    return Buttons->rect().contains(Buttons->mapFromGlobal(globalPoint));
}

QRect TTrackSizeBar::ThumbHitArea() const {
    // Three thumbs wide along the track and the whole bar across it, so the
    // small thumb is easy to catch.
    const QRect thumb = ThumbRect();
    if (thumb.isEmpty())
        return QRect();
    if (OrientationValue == tsbHorizontal)
        return QRect(thumb.left() - thumb.width(), 0, 3 * thumb.width(), height());
    return QRect(0, thumb.top() - thumb.height(), width(), 3 * thumb.height());
}

int TTrackSizeBar::ScrollBarExtent() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void TTrackSizeBar::ApplyOrientation() {
    const int thickness = ScrollBarExtent() + 4;
    if (OrientationValue == tsbHorizontal) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(thickness);
        PreviousButton->setArrowType(Qt::LeftArrow);
        NextButton->setArrowType(Qt::RightArrow);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(thickness);
        PreviousButton->setArrowType(Qt::DownArrow);
        NextButton->setArrowType(Qt::UpArrow);
    }
}

void TTrackSizeBar::LayOut() {
    const int extent = ScrollBarExtent();
    // Rectangles below are (left, top, width, height); the track's far edges
    // are exclusive.
    int limit = 0;
    if (OrientationValue == tsbHorizontal) {
        // The track starts as far right as the vertical bar beside the canvas
        // is wide, which is this bar's height.
        Offset = extent + 4;
        Buttons->setGeometry(width() - 2 * extent - 1, 2, 2 * extent, extent);
        PreviousButton->setGeometry(0, 0, extent, extent);
        NextButton->setGeometry(extent, 0, extent, extent);
        limit = Buttons->x() - 4;
    } else {
        Offset = 0;
        Buttons->setGeometry(2, height() - 2 * extent - 1, extent, 2 * extent);
        NextButton->setGeometry(0, 0, extent, extent);
        PreviousButton->setGeometry(0, extent, extent, extent);
        limit = Buttons->y() - 4;
    }
    // The track is what of [origin, origin + Range) fits between the offset
    // and the buttons; when nothing fits it is empty rather than inverted.
    const qint64 origin = qint64(Offset) + StartPositionValue;
    const qint64 start = std::min<qint64>(std::max<qint64>(origin, Offset), std::max(limit, Offset));
    const qint64 end = std::max(std::min<qint64>(origin + RangeValue, limit), start);
    const int acrossStart = 6;
    const int acrossEnd = extent / 2 + 5;
    if (OrientationValue == tsbHorizontal)
        Track = QRect(int(start), acrossStart, int(end - start), acrossEnd - acrossStart);
    else
        Track = QRect(acrossStart, int(start), acrossEnd - acrossStart, int(end - start));
    update();
}

int TTrackSizeBar::TrackStart() const {
    return OrientationValue == tsbHorizontal ? Track.x() : Track.y();
}

int TTrackSizeBar::TrackEnd() const {
    return OrientationValue == tsbHorizontal ? Track.x() + Track.width() : Track.y() + Track.height();
}

int TTrackSizeBar::AlongTrack(QPoint point) const {
    return OrientationValue == tsbHorizontal ? point.x() : point.y();
}

QPoint TTrackSizeBar::BarPoint(int along, int across) const {
    return OrientationValue == tsbHorizontal ? QPoint(along, across) : QPoint(across, along);
}

QRect TTrackSizeBar::ThumbRect() const {
    if (TrackEnd() <= TrackStart())
        return QRect();
    // The Border1 thumb sits just before its pixel, the Border2 thumb on its
    // (inclusive) pixel: both point at the interval's edges.
    const qint64 border = ThumbSideValue == thsBorder1 ? qint64(Border1Value) - 1 : qint64(Border2Value);
    const qint64 position = qint64(Offset) + StartPositionValue + border;
    if (position <= TrackStart() - 2 || position >= TrackEnd())
        return QRect();
    const int along = int(position);
    const int across =
        (OrientationValue == tsbHorizontal ? Track.y() + Track.height() : Track.x() + Track.width()) - 2;
    // From (along - 4, across - 9) to (along + 6, across + 2), exclusive.
    return QRect(BarPoint(along - 4, across - 9), BarPoint(along + 5, across + 1));
}

int TTrackSizeBar::ActiveBorder() const {
    return ThumbSideValue == thsBorder1 ? Border1Value : Border2Value;
}

void TTrackSizeBar::SetActiveBorder(qint64 value) {
    if (ThumbSideValue == thsBorder1)
        SetBorder1(Saturated(value));
    else
        SetBorder2(Saturated(value));
}

void TTrackSizeBar::EmitActiveChange() {
    if (ThumbSideValue == thsBorder1)
        emit ChangingBorder1();
    else
        emit ChangingBorder2();
}

void TTrackSizeBar::Nudge(int steps) {
    SetActiveBorder(qint64(ActiveBorder()) + qint64(steps) * IncrementValue);
    EmitActiveChange();
}

void TTrackSizeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor face = palette().color(QPalette::Button);
    const QColor control = palette().color(QPalette::Window);
    const bool horizontal = OrientationValue == tsbHorizontal;

    // The bars meet at the canvas's top left corner: the edge they share
    // with the canvas stays flat, and the horizontal bar's left edge
    // continues the vertical bar's light bevel.
    if (horizontal) {
        painter.fillRect(0, height() - 1, width(), 1, control);
        painter.fillRect(0, 0, 1, height(), Qt::white);
    } else {
        painter.fillRect(0, 0, width(), 1, control);
    }

    const int trackStart = TrackStart();
    const int trackEnd = TrackEnd();
    if (trackEnd > trackStart && !Track.isEmpty()) {
        // A sunken frame one pixel outside the track.
        const QRect frame = Track.adjusted(-1, -1, 1, 1);
        painter.fillRect(frame.left(), frame.top(), frame.width() - 1, 1, shadow);
        painter.fillRect(frame.left(), frame.top(), 1, frame.height() - 1, shadow);
        painter.fillRect(frame.right(), frame.top(), 1, frame.height(), Qt::white);
        painter.fillRect(frame.left(), frame.bottom(), frame.width(), 1, Qt::white);

        // The interval shows white on the shadowed track.
        const qint64 origin = qint64(Offset) + StartPositionValue;
        const auto clampToTrack = [&](qint64 value) {
            return int(std::clamp<qint64>(value, trackStart, trackEnd));
        };
        const int intervalStart = clampToTrack(origin + Border1Value);
        const int intervalEnd = std::max(clampToTrack(origin + qint64(Border2Value) + 1), intervalStart);
        const auto fillAlong = [&](int from, int to, const QColor& colour) {
            if (to <= from)
                return;
            if (horizontal)
                painter.fillRect(from, Track.top(), to - from, Track.height(), colour);
            else
                painter.fillRect(Track.left(), from, Track.width(), to - from, colour);
        };
        fillAlong(trackStart, intervalStart, shadow);
        fillAlong(intervalStart, intervalEnd, Qt::white);
        fillAlong(intervalEnd, trackEnd, shadow);
    }

    const QRect thumb = ThumbRect();
    if (thumb.isEmpty())
        return;
    // The apex lies at (along + 0, across + 0) of the outline; recover it
    // from the rectangle so both always agree.
    const int along = horizontal ? thumb.left() + 4 : thumb.top() + 4;
    const int across = horizontal ? thumb.top() + 9 : thumb.left() + 9;
    const auto shape = [&](const auto& offsets) {
        QPolygon polygon;
        for (const QPoint& offset : offsets)
            polygon << BarPoint(along + offset.x(), across + offset.y());
        return polygon;
    };
    painter.setPen(Qt::black);
    painter.setBrush(face);
    painter.drawPolygon(shape(ThumbOutline));
    painter.setPen(shadow);
    painter.drawPolyline(shape(ThumbShadow));
    painter.setPen(Qt::white);
    painter.drawPolyline(shape(ThumbLight));
}

void TTrackSizeBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayOut();
}

void TTrackSizeBar::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // The thickness and the buttons follow the style's scroll bar size.
    if (event->type() == QEvent::StyleChange) {
        ApplyOrientation();
        LayOut();
    }
}

void TTrackSizeBar::mousePressEvent(QMouseEvent* event) {
    // The bar keeps its clicks; only a left press on the thumb starts a drag.
    event->accept();
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !ThumbHitArea().contains(point))
        return;
    Dragging = true;
    DragStartCoordinate = AlongTrack(point);
    DragStartValue = ActiveBorder();
}

void TTrackSizeBar::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!Dragging)
        return;
    // The border follows the mouse in whole increments, truncated toward the
    // start, so a small jitter never moves it.
    const qint64 step = std::max(IncrementValue, 1);
    const qint64 moved = qint64(AlongTrack(event->position().toPoint())) - DragStartCoordinate;
    SetActiveBorder(DragStartValue + step * (moved / step));
    EmitActiveChange();
}

void TTrackSizeBar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!Dragging || event->button() != Qt::LeftButton)
        return;
    Dragging = false;
    EmitActiveChange();
}
