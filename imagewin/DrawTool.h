// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Rubber-band tools: a temporary outline over a widget while the mouse is
// dragged, that never disturbs the picture underneath.
//
// Qt allows drawing only inside paint events, so the tools do not draw
// themselves. Each outline "drawing" toggles the outline in the list of those
// currently shown, exactly as drawing with an inverting pen twice erases it;
// the canvas widget paints the list over its picture in its paintEvent by
// calling PaintOutlines, and the tool asks it to repaint only the strips an
// outline covers. An outline of zero width or height shows nothing, just as
// a rectangle with no inside shows nothing with the inverting pen.

#include "engine/Types.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <vector>

class QPainter;

class TDrawTool {
public:
    TDrawTool() = default;
    virtual ~TDrawTool() = default;
    TDrawTool(const TDrawTool&) = delete;
    TDrawTool& operator=(const TDrawTool&) = delete;

    int StartX = 0;
    int StartY = 0;
    int CurrentX = 0;
    int CurrentY = 0;
    // Width of the outline; the owner sets it before each drag.
    int PenWidth = 1;

    // canvas receives the repaint requests and paints the outlines; the
    // mouse stays with it while the button is held, as Qt grabs it on press.
    void BeginDrag(QWidget* canvas, int x, int y);
    void MoveDrag(int x, int y);
    // rect receives (Start, Current) with Left <= Right and Top <= Bottom.
    void EndDrag(TRect& rect);

    bool IsDragging() const { return Dragging; }
    // The outlines shown now, in canvas coordinates.
    const std::vector<TRect>& ShownOutlines() const { return Shown; }
    // Paints the shown outlines; call at the end of the canvas's paintEvent.
    void PaintOutlines(QPainter& painter) const;
    // The pixels an outline covers at the given width: four strips inside its
    // edges, the right and bottom edges being exclusive.
    static QRegion OutlineRegion(const TRect& outline, int width);

protected:
    virtual void DrawStart(int x, int y);
    virtual void DrawMove(int x, int y);
    virtual void DrawEnd();

    // Shows the outline when it is not shown, hides it when it is.
    void DrawOutline(const TRect& outline);

private:
    QPointer<QWidget> Canvas;
    bool Dragging = false;
    // The width in use for the whole drag, fixed at its start.
    int DragPenWidth = 1;
    std::vector<TRect> Shown;
};

// Follows a drag from its start point.
class TRectTool : public TDrawTool {
protected:
    void DrawMove(int x, int y) override;
    void DrawEnd() override;
};

// Moves a rectangle of fixed size by the drag.
class TConstRectTool : public TDrawTool {
public:
    // In canvas coordinates; moved for good by the drag when it ends.
    TRect Frame;
    // The shift of the last completed drag.
    TPoint Offset;

protected:
    void DrawStart(int x, int y) override;
    void DrawMove(int x, int y) override;
    void DrawEnd() override;

private:
    TRect Shifted(int dx, int dy) const;
};
