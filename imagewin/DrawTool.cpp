// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagewin/DrawTool.h"

#include <QPainter>

#include <algorithm>

namespace {

// Builds the rectangle between two corners with Left <= Right and Top <= Bottom, whichever corner
// the drag started from.
TRect RectBetween(int x1, int y1, int x2, int y2) {
    return NormalizedRect(TRect{x1, y1, x2, y2});
}

bool ShowsNothing(const TRect& r) {
    return r.Left == r.Right || r.Top == r.Bottom;
}

} // namespace

QRegion TDrawTool::OutlineRegion(const TRect& outline, int width) {
    const TRect r = NormalizedRect(outline);
    if (ShowsNothing(r))
        return {};
    // Each strip is cut to the rectangle's size, so a wide pen on a small outline stays inside it.
    // For example, width 2 on a rectangle one pixel high gives top and bottom strips that are the
    // same single row.
    const int w = std::max(width, 1);
    const int wide = r.Right - r.Left;
    const int high = r.Bottom - r.Top;
    QRegion region;
    region += QRect(r.Left, r.Top, wide, std::min(w, high));
    region += QRect(r.Left, std::max(r.Bottom - w, r.Top), wide, std::min(w, high));
    region += QRect(r.Left, r.Top, std::min(w, wide), high);
    region += QRect(std::max(r.Right - w, r.Left), r.Top, std::min(w, wide), high);
    return region;
}

void TDrawTool::BeginDrag(QWidget* canvas, int x, int y) {
    // A drag that was never ended leaves nothing behind on the new one.
    if (Canvas && !Shown.empty())
        Canvas->update();
    Shown.clear();
    Canvas = canvas;
    Dragging = true;
    // Fixed for the whole drag, so that hiding an outline repaints exactly the strips that showing
    // it did.
    DragPenWidth = std::max(PenWidth, 1);
    StartX = CurrentX = x;
    StartY = CurrentY = y;
    // Start and Current are equal here, so a subclass that draws from them draws at zero offset.
    DrawStart(x, y);
}

void TDrawTool::MoveDrag(int x, int y) {
    // DrawMove runs before Current changes, so it can hide the outline at the old point and then
    // show the one at the new point.
    DrawMove(x, y);
    CurrentX = x;
    CurrentY = y;
}

void TDrawTool::EndDrag(TRect& rect) {
    // DrawEnd hides the last outline before the drag is marked as over.
    DrawEnd();
    Dragging = false;
    rect = RectBetween(StartX, StartY, CurrentX, CurrentY);
}

void TDrawTool::DrawStart(int, int) {}
void TDrawTool::DrawMove(int, int) {}
void TDrawTool::DrawEnd() {}

void TDrawTool::DrawOutline(const TRect& outline) {
    const TRect r = NormalizedRect(outline);
    if (ShowsNothing(r))
        return;
    // Toggling needs an exact match: a rectangle equal to a shown one removes it, and any other is
    // added. The repaint covers its strips either way, so a removed outline disappears.
    const auto found = std::find(Shown.begin(), Shown.end(), r);
    if (found != Shown.end())
        Shown.erase(found);
    else
        Shown.push_back(r);
    if (Canvas)
        Canvas->update(OutlineRegion(r, DragPenWidth));
}

void TDrawTool::PaintOutlines(QPainter& painter) const {
    if (Shown.empty())
        return;
    // White under a black checker pattern: half the pixels of the line are
    // black and half white, so it shows on any picture.
    painter.save();
    // Putting the brush origin at the widget's corner keeps the checker aligned across partial
    // repaints.
    painter.setBrushOrigin(0, 0);
    const QBrush dots(Qt::black, Qt::Dense4Pattern);
    for (const TRect& r : Shown)
        for (const QRect& strip : OutlineRegion(r, DragPenWidth)) {
            painter.fillRect(strip, Qt::white);
            painter.fillRect(strip, dots);
        }
    painter.restore();
}

void TRectTool::DrawMove(int x, int y) {
    // On the first move Current still equals Start, so the old outline has no inside and
    // DrawOutline skips it.
    DrawOutline(RectBetween(StartX, StartY, CurrentX, CurrentY));
    DrawOutline(RectBetween(StartX, StartY, x, y));
}

void TRectTool::DrawEnd() {
    DrawOutline(RectBetween(StartX, StartY, CurrentX, CurrentY));
}

TRect TConstRectTool::Shifted(int dx, int dy) const {
    return TRect{Frame.Left + dx, Frame.Top + dy, Frame.Right + dx, Frame.Bottom + dy};
}

void TConstRectTool::DrawStart(int, int) {
    // Shows Frame unshifted, since Current equals Start at this point.
    DrawOutline(Shifted(CurrentX - StartX, CurrentY - StartY));
}

void TConstRectTool::DrawMove(int x, int y) {
    DrawOutline(Shifted(CurrentX - StartX, CurrentY - StartY));
    DrawOutline(Shifted(x - StartX, y - StartY));
}

void TConstRectTool::DrawEnd() {
    Offset = TPoint{CurrentX - StartX, CurrentY - StartY};
    Frame = Shifted(Offset.X, Offset.Y);
    // Frame now equals the last outline shown, so this call hides it and the drag ends with
    // nothing shown.
    DrawOutline(Frame);
}
