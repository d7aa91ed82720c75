// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A ruler-like bar that shows and edits an interval [Border1, Border2] inside
// a track of Range pixels that begins StartPosition pixels along the bar.
// The active border (ThumbSide) carries a triangular thumb the user drags,
// and two small arrow buttons at the end of the bar nudge it by Increment.
// The panorama window puts a horizontal bar above its canvas and a vertical
// one to its left; the horizontal track starts as far right as the vertical
// bar is wide, so both tracks line up with the canvas.
//
// Borders are pixels relative to the track's origin; Border2 is inclusive,
// the last pixel of the interval. The setters keep 0 <= Border1 <= Border2
// and Border2 <= Range - 1 and never signal; only the user's moves (drag,
// arrow buttons, StepBack/StepForward) signal the active border's change.

#include <QFrame>
#include <QPoint>
#include <QRect>

class QToolButton;

class TTrackSizeBar : public QFrame {
    Q_OBJECT
public:
    enum TOrientation { tsbHorizontal, tsbVertical };
    enum TThumbSide { thsBorder1, thsBorder2 };
    explicit TTrackSizeBar(QWidget* parent = nullptr);

    TOrientation Orientation() const { return OrientationValue; }
    void SetOrientation(TOrientation value);
    int StartPosition() const { return StartPositionValue; }
    void SetStartPosition(int value);
    int Range() const { return RangeValue; }
    void SetRange(int value);
    int Border1() const { return Border1Value; }
    void SetBorder1(int value);
    int Border2() const { return Border2Value; }
    void SetBorder2(int value);
    int Increment() const { return IncrementValue; }
    void SetIncrement(int value);
    TThumbSide ThumbSide() const { return ThumbSideValue; }
    void SetThumbSide(TThumbSide value);

    // The active border -/+ Increment through its setter, then its change signal.
    void StepBack();
    void StepForward();
    // Whether a point in global (screen) coordinates lies on the arrow buttons.
    bool ArrowButtonsContain(QPoint globalPoint) const;
    // The rectangle that grabs the thumb, in the bar's own coordinates; empty
    // when no thumb is drawn.
    QRect ThumbHitArea() const;
    // The track rectangle and the origin offset, in the bar's coordinates.
    QRect TrackRect() const { return Track; }
    int OriginOffset() const { return Offset; }
    // The widget holding the two arrow buttons.
    QWidget* ArrowButtons() const { return Buttons; }

signals:
    void ChangingBorder1();
    void ChangingBorder2();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The style's scroll bar thickness; the bar is this plus a 2-pixel margin
    // on each side across, and each arrow button is this long along.
    int ScrollBarExtent() const;
    // Fixes the bar's thickness and turns the arrows to the orientation.
    void ApplyOrientation();
    // Places the arrow buttons and the track for the current size and values.
    void LayOut();

    // Positions along the track's axis: x for a horizontal bar, y for a vertical one.
    int TrackStart() const;
    int TrackEnd() const;
    int AlongTrack(QPoint point) const;
    // Maps (along the track, across it) to the bar's (x, y).
    QPoint BarPoint(int along, int across) const;

    // Where the thumb is drawn, or an empty rectangle when it is outside the
    // visible track. Paint and hit testing both use it, so the thumb can be
    // grabbed exactly where it shows, before the first paint too.
    QRect ThumbRect() const;

    int ActiveBorder() const;
    // Sets the active border through its clamping setter.
    void SetActiveBorder(qint64 value);
    void EmitActiveChange();
    // Moves the active border by steps increments and signals the change.
    void Nudge(int steps);

    QWidget* Buttons;
    QToolButton* PreviousButton;
    QToolButton* NextButton;

    TOrientation OrientationValue = tsbHorizontal;
    int StartPositionValue = 0;
    int RangeValue = 100;
    int Border1Value = 0;
    int Border2Value = 99;
    int IncrementValue = 1;
    TThumbSide ThumbSideValue = thsBorder2;

    QRect Track;
    int Offset = 0;

    bool Dragging = false;
    int DragStartCoordinate = 0;
    int DragStartValue = 0;
};
