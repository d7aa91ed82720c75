// SPDX-License-Identifier: GPL-3.0-or-later
// The panorama window's two frame bars: what they show of the current image
// or of the global frame, and how a moved border changes the frame.

#include "panorama/Panorama.h"

#include <QListWidget>
#include <QScrollBar>

#include <algorithm>

// In the frame-all tool the bars show the global frame inside the extent of all included images;
// in every other mode, including no tool, they show the current record's frame inside that image.
void TPanoramaForm::RefreshBars() {
    if (ToolMode == PanoramaFrameAllTool)
        RefreshBarsForGlobalFrame();
    else
        RefreshBarsForImage();
}

namespace {

// Border2 is the last pixel inside the interval, so it stands one below an
// exclusive right or bottom edge. The order of the writes keeps every value
// the bar clamps against in place before it is needed.
void ShowInterval(TTrackSizeBar* bar, int start, int range, int first, int lastInside, int increment) {
    bar->SetStartPosition(start);
    bar->SetRange(range);
    bar->SetBorder2(range - 1);
    bar->SetBorder1(first);
    bar->SetBorder2(lastInside);
    bar->SetIncrement(increment);
}

} // namespace

// An excluded current image still gets its interval shown, only with both bars disabled; with no
// current record the bars are disabled and keep their old values.
void TPanoramaForm::RefreshBarsForImage() {
    const TImagePanoramaData* current = Composer.Current();
    HorzTrackSizeBar->setEnabled(current && current->Included);
    VertTrackSizeBar->setEnabled(current && current->Included);
    if (!current)
        return;
    const int zoom = Composer.Zoom;
    const TPoint scroll = ScrollPosition();
    // At magnifications one canvas pixel spans zoom window pixels, so a border step moves by one
    // canvas pixel; at 1:1 and at reductions a step is one window pixel.
    const int increment = zoom >= 2 ? zoom : 1;
    // The interval starts at the image's left edge in the window and the borders are relative to
    // it, e.g. zoom 2, Left 100, scroll 50, width 300 and frame 10..290 give start 150, range 600,
    // Border1 20 and Border2 579.
    ShowInterval(HorzTrackSizeBar, ::CanvasToWindow(current->Left, zoom, scroll.X), ScaleToWindow(current->Width(), zoom),
                 ScaleToWindow(current->Frame.Left, zoom), ScaleToWindow(current->Frame.Right, zoom) - 1, increment);
    ShowInterval(VertTrackSizeBar, ::CanvasToWindow(current->Top, zoom, scroll.Y), ScaleToWindow(current->Height(), zoom),
                 ScaleToWindow(current->Frame.Top, zoom), ScaleToWindow(current->Frame.Bottom, zoom) - 1, increment);
    UpdateListSelection();
}

// The global frame is read through ReadGlobalFrame, so an empty one is first filled from the
// framed extent; the borders are offsets from the extent's window position.
void TPanoramaForm::RefreshBarsForGlobalFrame() {
    const TRect extent = Composer.Extent();
    const bool any = !IsEmptyPanoramaRect(extent);
    HorzTrackSizeBar->setEnabled(any);
    VertTrackSizeBar->setEnabled(any);
    if (!any)
        return;
    const TRect global = Composer.ReadGlobalFrame();
    const int zoom = Composer.Zoom;
    const TPoint scroll = ScrollPosition();
    const int increment = zoom >= 2 ? zoom : 1;
    const int left = ::CanvasToWindow(extent.Left, zoom, scroll.X);
    const int top = ::CanvasToWindow(extent.Top, zoom, scroll.Y);
    // E.g. zoom -2, extent 0..1000, scroll 0 and global frame 100..900 give start 0, range 500,
    // Border1 50 and Border2 449.
    ShowInterval(HorzTrackSizeBar, left, ScaleToWindow(extent.Right - extent.Left, zoom),
                 ::CanvasToWindow(global.Left, zoom, scroll.X) - left,
                 ::CanvasToWindow(global.Right, zoom, scroll.X) - left - 1, increment);
    ShowInterval(VertTrackSizeBar, top, ScaleToWindow(extent.Bottom - extent.Top, zoom),
                 ::CanvasToWindow(global.Top, zoom, scroll.Y) - top,
                 ::CanvasToWindow(global.Bottom, zoom, scroll.Y) - top - 1, increment);
}

// Rows are matched by the input index stored in each item, not by position, because the records
// change their order when images are brought to the front or excluded.
void TPanoramaForm::UpdateListSelection() {
    const TImagePanoramaData* current = Composer.Current();
    if (!current)
        return;
    for (int row = 0; row < ListView->count(); ++row) {
        QListWidgetItem* item = ListView->item(row);
        if (item->data(PanoramaIndexRole).toInt() != current->Index)
            continue;
        if (ListView->currentItem() != item || !item->isSelected()) {
            // Blocking the list's signals keeps this programmatic selection from reaching the
            // window's own list handlers; the row is touched only when it is not already current
            // and selected.
            const QSignalBlocker blocker(ListView);
            ListView->setCurrentItem(item);
            item->setSelected(true);
            ListView->viewport()->update();
        }
        return;
    }
}

// Refreshes requested while the frame is being written leave the bars alone; every path out,
// including the one with no current record, sets RefreshBarsEnabled back to true.
void TPanoramaForm::BorderChanged(bool horizontal, bool first) {
    TTrackSizeBar* bar = horizontal ? HorzTrackSizeBar : VertTrackSizeBar;
    RefreshBarsEnabled = false;
    const int zoom = Composer.Zoom;
    const int scroll = horizontal ? ScrollPosition().X : ScrollPosition().Y;
    // Border2 on the bar's last pixel stands for the full width or extent; without this, rounding
    // at reductions would cut pixels off, e.g. zoom -3 and width 100 give range 33, and
    // ScaleToCanvas(33, -3) is only 99.
    const bool atEnd = bar->Border2() >= bar->Range() - 1;
    int32_t oldEdge = 0;
    int32_t newEdge = 0;
    if (ToolMode == PanoramaFrameAllTool) {
        TRect& global = Composer.GlobalFrame;
        // The call fills an empty global frame from the framed extent before a single edge of it
        // is overwritten through the reference below.
        Composer.ReadGlobalFrame();
        int32_t& edge = horizontal ? (first ? global.Left : global.Right) : (first ? global.Top : global.Bottom);
        oldEdge = edge;
        if (first) {
            // The global frame is in canvas coordinates, so the bar's absolute window position is
            // converted with the scroll; an image frame edge below is relative to the image and
            // needs only scaling.
            edge = ::WindowToCanvas(bar->StartPosition() + bar->Border1(), zoom, scroll);
        } else {
            const TRect extent = Composer.Extent();
            edge = atEnd ? (horizontal ? extent.Right : extent.Bottom)
                         : ::WindowToCanvas(bar->StartPosition() + bar->Border2() + 1, zoom, scroll);
        }
        newEdge = edge;
    } else if (TImagePanoramaData* current = Composer.Current()) {
        TRect& frame = current->Frame;
        int32_t& edge = horizontal ? (first ? frame.Left : frame.Right) : (first ? frame.Top : frame.Bottom);
        const int32_t origin = horizontal ? current->Left : current->Top;
        // Both edges are kept in canvas coordinates, with the image's origin added, so that one
        // strip computation serves both modes.
        oldEdge = origin + edge;
        if (first)
            edge = ScaleToCanvas(bar->Border1(), zoom);
        else
            edge = atEnd ? (horizontal ? current->Width() : current->Height()) : ScaleToCanvas(bar->Border2() + 1, zoom);
        newEdge = origin + edge;
    } else {
        RefreshBarsEnabled = true;
        return;
    }
    // The strip between the old and the new edge, a pixel wider each way.
    const int from = ::CanvasToWindow(std::min(oldEdge, newEdge) - 1, zoom, scroll);
    // E.g. zoom 2, scroll 0, old edge 10 and new edge 14: from is 18 and to is 30 + 2 = 32, so
    // canvas pixels 9 to 15 are repainted; max(zoom, 1) adds one canvas pixel's width at
    // magnifications and one window pixel otherwise.
    const int to = ::CanvasToWindow(std::max(oldEdge, newEdge) + 1, zoom, scroll) + std::max(zoom, 1);
    // repaint paints at once rather than queueing an update, so the frame follows the border while
    // it is dragged.
    Canvas()->repaint(horizontal ? QRect(from, 0, to - from, Canvas()->height())
                                 : QRect(0, from, Canvas()->width(), to - from));
    RefreshBarsEnabled = true;
}
