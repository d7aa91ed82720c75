// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagewin/ToolCursors.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <vector>

namespace {

// One part of a pointer: a path stroked at a width, optionally filled.
struct TStroke {
    QPainterPath Path;
    qreal Width = 1;
    bool Filled = false;
};

using TStrokes = std::vector<TStroke>;

QPainterPath Line(QPointF a, QPointF b) {
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

QPainterPath Polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

QPainterPath Circle(QPointF centre, qreal radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// Pixel centres: aliased strokes one pixel wide then cover exactly one row or
// column of pixels.
constexpr QPointF P(int x, int y) {
    return QPointF(x + 0.5, y + 0.5);
}

// A cross whose centre is the hot spot, with an open middle so that the
// pixel aimed at stays visible.
constexpr QPoint CrossCentre(11, 11);

TStrokes Cross() {
    const int cx = CrossCentre.x(), cy = CrossCentre.y();
    return {{Line(P(cx - 10, cy), P(cx - 3, cy))},
            {Line(P(cx + 3, cy), P(cx + 10, cy))},
            {Line(P(cx, cy - 10), P(cx, cy - 3))},
            {Line(P(cx, cy + 3), P(cx, cy + 10))}};
}

// Letters and marks beside the cross, in the box from (20, 20) to (28, 28).
QPainterPath LetterW() {
    return Polyline({P(20, 20), P(22, 28), P(24, 23), P(26, 28), P(28, 20)});
}

QPainterPath LetterB() {
    QPainterPath path(P(20, 28));
    path.lineTo(P(20, 20));
    path.lineTo(P(24, 20));
    path.cubicTo(P(27, 20), P(27, 24), P(24, 24));
    path.lineTo(P(20, 24));
    path.moveTo(P(24, 24));
    path.cubicTo(P(28, 24), P(28, 28), P(24, 28));
    path.lineTo(P(20, 28));
    return path;
}

QPainterPath LetterG() {
    QPainterPath path;
    const QRectF box(P(20, 20), P(28, 28));
    path.arcMoveTo(box, 45);
    path.arcTo(box, 45, 270);
    path.lineTo(P(28, 24));
    path.lineTo(P(25, 24));
    return path;
}

QPainterPath LetterA() {
    QPainterPath path = Polyline({P(20, 28), P(24, 20), P(28, 28)});
    path.moveTo(P(22, 25));
    path.lineTo(P(26, 25));
    return path;
}

TStrokes CrossWith(QPainterPath mark, bool filled = false) {
    TStrokes strokes = Cross();
    strokes.push_back({std::move(mark), 1, filled});
    return strokes;
}

QPainterPath Box(int left, int top, int right, int bottom) {
    QPainterPath path;
    path.addRect(QRectF(P(left, top), P(right, bottom)));
    return path;
}

constexpr QPoint LensCentre(12, 12);

TStrokes Magnifier(bool plus) {
    TStrokes strokes{{Circle(P(LensCentre.x(), LensCentre.y()), 8)},
                     {Line(P(18, 18), P(27, 27)), 3},
                     {Line(P(8, 12), P(16, 12))}};
    if (plus)
        strokes.push_back({Line(P(12, 8), P(12, 16))});
    return strokes;
}

constexpr QPoint DropperTip(2, 29);

TStrokes Eyedropper() {
    return {{Line(P(DropperTip.x(), DropperTip.y()), P(6, 25))},
            {Line(P(6, 25), P(17, 14)), 3},
            {Line(P(15, 12), P(21, 18)), 3},
            {Circle(QPointF(23.5, 8.5), 4.5), 1, true}};
}

// The blades run from the upper ends down to the rings and cross at the hot
// spot.
constexpr QPoint BladeCrossing(16, 12);

TStrokes Scissors() {
    return {{Line(P(11, 2), P(19, 19)), 2},
            {Line(P(21, 2), P(13, 19)), 2},
            {Circle(P(21, 24), 4), 2},
            {Circle(P(11, 24), 4), 2}};
}

// An open hand: four fingers and a thumb over a palm; the hot spot lies where
// the fingers meet the palm, where the hand grips.
constexpr QPoint PalmCentre(15, 14);

TStrokes Hand() {
    QPainterPath palm;
    palm.addRoundedRect(QRectF(P(8, 13), P(23, 26)), 3, 3);
    return {{palm},
            {Line(P(10, 12), P(10, 5)), 2},
            {Line(P(14, 12), P(14, 3)), 2},
            {Line(P(18, 12), P(18, 4)), 2},
            {Line(P(22, 14), P(22, 7)), 2},
            {Line(P(7, 19), P(3, 14)), 2}};
}

// Corner marks of a crop frame beside the cross.
QPainterPath CropCorners() {
    QPainterPath path = Polyline({P(19, 23), P(19, 19), P(23, 19)});
    path.addPath(Polyline({P(24, 28), P(28, 28), P(28, 24)}));
    return path;
}

// Two overlapping pictures beside the cross.
QPainterPath TwoPictures() {
    QPainterPath path = Box(18, 18, 24, 23);
    path.addPath(Polyline({P(24, 21), P(28, 21), P(28, 28), P(21, 28), P(21, 23)}));
    return path;
}

QImage Draw(const TStrokes& strokes) {
    QImage lines(ToolCursorSize, ToolCursorSize, QImage::Format_ARGB32);
    lines.fill(Qt::transparent);
    {
        QPainter painter(&lines);
        for (const TStroke& stroke : strokes) {
            painter.setPen(QPen(Qt::black, stroke.Width, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
            painter.setBrush(stroke.Filled ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
            painter.drawPath(stroke.Path);
        }
    }
    // The white edge is grown from the black pixels themselves, one pixel all
    // round, so that no black pixel ever touches the picture underneath.
    const auto isBlack = [&lines](int x, int y) {
        return x >= 0 && y >= 0 && x < ToolCursorSize && y < ToolCursorSize && qAlpha(lines.pixel(x, y)) != 0;
    };
    QImage image(ToolCursorSize, ToolCursorSize, QImage::Format_ARGB32);
    for (int y = 0; y < ToolCursorSize; ++y)
        for (int x = 0; x < ToolCursorSize; ++x) {
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                    edge = isBlack(x + dx, y + dy);
            image.setPixel(x, y, isBlack(x, y) ? qRgba(0, 0, 0, 255) : edge ? qRgba(255, 255, 255, 255) : 0);
        }
    return image;
}

struct TCursorShape {
    const char* Name;
    TStrokes (*Strokes)();
    QPoint HotSpot;
};

const std::array<TCursorShape, 13>& Shapes() {
    static const std::array<TCursorShape, 13> shapes{{
        {"ZOOMIN", [] { return Magnifier(true); }, LensCentre},
        {"ZOOMOUT", [] { return Magnifier(false); }, LensCentre},
        {"CROSSW", [] { return CrossWith(LetterW()); }, CrossCentre},
        {"CROSSB", [] { return CrossWith(LetterB()); }, CrossCentre},
        {"CROSSG", [] { return CrossWith(LetterG()); }, CrossCentre},
        {"CROSSRECT", [] { return CrossWith(Box(20, 20, 28, 27)); }, CrossCentre},
        {"FROMIMAGE", [] { return CrossWith(Box(20, 20, 27, 27), true); }, CrossCentre},
        {"CROSSA", [] { return CrossWith(LetterA()); }, CrossCentre},
        {"CLIPPERS", Scissors, BladeCrossing},
        {"EYEDROPPER", Eyedropper, DropperTip},
        {"HAND", Hand, PalmCentre},
        {"FRAMEONE", [] { return CrossWith(CropCorners()); }, CrossCentre},
        {"FRAMEALL", [] { return CrossWith(TwoPictures()); }, CrossCentre},
    }};
    return shapes;
}

} // namespace

const char* ToolCursorName(uint8_t mode) {
    static constexpr std::array<const char*, 12> names{nullptr,  "ZOOMIN", "ZOOMOUT",   "CROSSW",
                                                       "CROSSB", "CROSSG", "CROSSRECT", "FROMIMAGE",
                                                       "CROSSA", "CROSSA", "CLIPPERS",  "EYEDROPPER"};
    return mode < names.size() ? names[mode] : nullptr;
}

QCursor ToolCursor(uint8_t mode) {
    const char* name = ToolCursorName(mode);
    return name ? NamedToolCursor(name) : QCursor(Qt::ArrowCursor);
}

QCursor NamedToolCursor(std::string_view name) {
    for (const TCursorShape& shape : Shapes())
        if (name == shape.Name)
            return QCursor(QPixmap::fromImage(Draw(shape.Strokes())), shape.HotSpot.x(), shape.HotSpot.y());
    return QCursor(Qt::ArrowCursor);
}
