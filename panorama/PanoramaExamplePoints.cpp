// SPDX-License-Identifier: GPL-3.0-or-later
// How a recorded example names a point in the panorama window: by the part
// of the window it lies in, so that it is found again on a screen of another
// size, and on the canvas by canvas coordinates, so that it is found again
// at another zoom and scroll position.

#include "panorama/Panorama.h"

#include <QListWidget>
#include <QScrollBar>

namespace {

// Right and bottom of the window's outer rectangle, exclusive.
QPoint OuterTopRight(const QRect& frame) {
    // Adding the width gives the first column past the right edge, one more than QRect::right(),
    // so the anchor sits just outside the frame.
    return QPoint(frame.left() + frame.width(), frame.top());
}

QPoint OuterBottomLeft(const QRect& frame) {
    return QPoint(frame.left(), frame.top() + frame.height());
}

// A hidden widget never claims a point, even if its stale geometry would contain it.
bool Over(const QWidget* widget, QPoint screenPoint) {
    return widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(screenPoint));
}

// The hit area is wider than the drawn thumb and is empty when no thumb is drawn, so then nothing
// matches here.
bool OverThumb(const TTrackSizeBar* bar, QPoint screenPoint) {
    return bar->isVisible() && bar->ThumbHitArea().contains(bar->mapFromGlobal(screenPoint));
}

} // namespace

// The tests run in order and the first match wins, so panels and the list are checked before the
// canvas and its bars. The zoom is always recorded, and canvas-relative axes zero their ScaleX or
// ScaleY.
TPanoramaPoint TPanoramaForm::EncodePoint(QPoint screenPoint) const {
    TPanoramaPoint result;
    result.Locator.SetZoom(Composer.Zoom);
    const QRect frame = frameGeometry();
    const auto anchor = [&result](uint8_t kind, QPoint offset) {
        result.Locator.SetAnchorKind(kind);
        result.X = offset.x();
        result.Y = offset.y();
    };
    const QPoint inCanvas = Canvas()->mapFromGlobal(screenPoint);
    if (Over(ButtonPanel, screenPoint)) {
        anchor(AnchorButtonPanel, ButtonPanel->mapFromGlobal(screenPoint));
    } else if (Over(ListView, screenPoint)) {
        anchor(AnchorListView, ListView->viewport()->mapFromGlobal(screenPoint));
    } else if (Over(Canvas(), screenPoint)) {
        const TPoint canvasPoint = WindowToCanvas(inCanvas);
        anchor(AnchorCanvas, QPoint(canvasPoint.X, canvasPoint.Y));
        result.ScaleX = 0;
        result.ScaleY = 0;
    } else if (VertTrackSizeBar->ArrowButtonsContain(screenPoint)) {
        anchor(AnchorBottomLeft, screenPoint - OuterBottomLeft(frame));
    } else if (OverThumb(VertTrackSizeBar, screenPoint)) {
        // Across the bar the thumb keeps a fixed offset from the window's left; along it, it
        // follows a canvas row, so y is stored in canvas pixels.
        anchor(AnchorVerticalThumb, QPoint(screenPoint.x() - frame.left(), WindowToCanvas(inCanvas).Y));
        result.ScaleY = 0;
    } else if (HorzTrackSizeBar->ArrowButtonsContain(screenPoint)) {
        anchor(AnchorTopRight, screenPoint - OuterTopRight(frame));
    } else if (OverThumb(HorzTrackSizeBar, screenPoint)) {
        anchor(AnchorHorizontalThumb, QPoint(WindowToCanvas(inCanvas).X, screenPoint.y() - frame.top()));
        result.ScaleX = 0;
    } else if (screenPoint.y() >= BottomPanel->mapToGlobal(QPoint(0, 0)).y()) {
        anchor(AnchorBottomLeft, screenPoint - OuterBottomLeft(frame));
    } else {
        anchor(AnchorTopLeft, screenPoint - frame.topLeft());
    }
    return result;
}

// Only a recorded reduction that differs from the current zoom is restored; magnified and 1:1
// recordings keep the current zoom. For example, recorded -4 with current 2 sets 1:4.
void TPanoramaForm::PrepareExampleZoom(int32_t recordedZoom) {
    if (recordedZoom < 0 && recordedZoom != Composer.Zoom)
        SetZoom(recordedZoom);
}

// Example at zoom 2, client width 400, scroll 100: canvas x 300 scales to 600, showing at 500,
// past 360, so the scroll becomes 600 - 358 = 242 and the point shows at 358. A point left of view
// scrolls to it, or to 0 when it lies within 10 pixels of the origin.
void TPanoramaForm::ScrollIntoView(TPoint canvasPoint) {
    // The point must not hide under the scroll margin at the right and bottom.
    constexpr int FarMargin = 40;
    constexpr int FarInset = 42;
    constexpr int NearOrigin = 10;
    const int zoom = Composer.Zoom;
    const QSize client = Canvas()->size();
    const auto scrollAxis = [zoom](QScrollBar* bar, int32_t point, int size) {
        const int32_t scaled = ScaleToWindow(point, zoom);
        const int32_t window = scaled - bar->value();
        if (window < 0)
            bar->setValue(scaled <= NearOrigin ? 0 : scaled);
        else if (window > size - FarMargin)
            bar->setValue(scaled - (size - FarInset));
    };
    scrollAxis(CanvasWindow->horizontalScrollBar(), canvasPoint.X, client.width());
    scrollAxis(CanvasWindow->verticalScrollBar(), canvasPoint.Y, client.height());
    RefreshBars();
}

// Canvas-based kinds may change zoom and scroll first, so the mapping to the screen must come
// after them.
QPoint TPanoramaForm::DecodePoint(const TPanoramaPoint& point) {
    const QRect frame = frameGeometry();
    const QPoint offset(point.X, point.Y);
    switch (point.Locator.AnchorKind()) {
    case AnchorButtonPanel:
        return ButtonPanel->mapToGlobal(offset);
    case AnchorListView:
        return ListView->viewport()->mapToGlobal(offset);
    case AnchorCanvas: {
        PrepareExampleZoom(point.Locator.Zoom());
        const TPoint canvasPoint{point.X, point.Y};
        ScrollIntoView(canvasPoint);
        return Canvas()->mapToGlobal(CanvasToWindow(canvasPoint));
    }
    case AnchorVerticalThumb: {
        PrepareExampleZoom(point.Locator.Zoom());
        const int zoom = Composer.Zoom;
        // The x passed is the canvas column under window point (zoom, zoom), so the horizontal
        // scroll is meant to stay put while the recorded row is brought into view.
        ScrollIntoView(TPoint{WindowToCanvas(QPoint(zoom, zoom)).X, point.Y});
        const int y = Canvas()->mapToGlobal(CanvasToWindow(TPoint{0, point.Y})).y();
        return QPoint(frame.left() + point.X, y);
    }
    case AnchorHorizontalThumb: {
        PrepareExampleZoom(point.Locator.Zoom());
        const int zoom = Composer.Zoom;
        ScrollIntoView(TPoint{point.X, WindowToCanvas(QPoint(zoom, zoom)).Y});
        const int x = Canvas()->mapToGlobal(CanvasToWindow(TPoint{point.X, 0})).x();
        return QPoint(x, frame.top() + point.Y);
    }
    case AnchorBottomLeft:
        return OuterBottomLeft(frame) + offset;
    case AnchorTopRight:
        return OuterTopRight(frame) + offset;
    default:
        // AnchorTopLeft and any unknown kind land here.
        return frame.topLeft() + offset;
    }
}
