// SPDX-License-Identifier: GPL-3.0-or-later
#include "SandboxedTestMain.h"

#include "panorama/TrackSizeBar.h"

#include <QImage>
#include <QSignalSpy>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

using TBar = TTrackSizeBar;

// Length given to the bar along its track; the expected layouts derive from it, e.g. the arrow
// buttons start at BarLength - 2 * Extent() - 1.
constexpr int BarLength = 400;

// A bar BarLength pixels long in a shown window, as the panorama window
// holds it, with its change signals watched.
struct TBarFixture {
    // The orientation is set before resizing so the size lands on the right axis; the across size
    // of 10 is not kept, since laysOutAlongTheOrientation expects the bar to be Extent() + 4
    // thick.
    explicit TBarFixture(TBar::TOrientation orientation) {
        Bar.SetOrientation(orientation);
        if (orientation == TBar::tsbHorizontal)
            Bar.resize(BarLength, 10);
        else
            Bar.resize(10, BarLength);
        // The window is 50 pixels larger each way so the whole bar fits inside it; showing it
        // makes it a top-level widget, which cleanup requires to be gone once the fixture is
        // destroyed.
        Window.resize(BarLength + 50, BarLength + 50);
        Window.show();
    }

    // The style's scroll-bar thickness, called t in the tests; the bar's thickness (t + 4), the
    // track's thickness (t / 2 - 1) and the button sizes are all checked against it.
    int Extent() const { return Bar.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &Bar); }
    bool Horizontal() const { return Bar.Orientation() == TBar::tsbHorizontal; }
    // A point of the bar from its position along the track and across it.
    QPoint At(int along, int across) const {
        // Vertical bars swap the coordinates, so one test body serves both orientations.
        return Horizontal() ? QPoint(along, across) : QPoint(across, along);
    }
    // A point halfway across the bar, which is Extent() + 4 thick; with t = 16 that is 10 of 20
    // pixels.
    QPoint AtMiddle(int along) const { return At(along, Extent() / 2 + 2); }
    int TrackStart() const { return Horizontal() ? Bar.TrackRect().x() : Bar.TrackRect().y(); }
    // Exclusive end of the visible track, one pixel past its last pixel.
    int TrackEnd() const {
        const QRect track = Bar.TrackRect();
        return Horizontal() ? track.x() + track.width() : track.y() + track.height();
    }
    // Widget coordinate of border value 0, the origin offset plus the start position; horizontally
    // with t = 16 and start -30 it is 20 - 30 = -10, which lies before the clipped track.
    int Origin() const { return Bar.OriginOffset() + Bar.StartPosition(); }
    // Where the active border's thumb points along the track.
    int ThumbPosition() const {
        // A Border1 thumb sits one pixel before its border and a Border2 thumb on its border; with
        // Border1 40 and origin 20, the thumb is at 59.
        return Origin() + (Bar.ThumbSide() == TBar::thsBorder1 ? Bar.Border1() - 1 : Bar.Border2());
    }
    // Active and inactive are chosen by ThumbSide, so a row can switch sides without changing its
    // checks.
    int ActiveBorder() const { return Bar.ThumbSide() == TBar::thsBorder1 ? Bar.Border1() : Bar.Border2(); }
    int InactiveBorder() const { return Bar.ThumbSide() == TBar::thsBorder1 ? Bar.Border2() : Bar.Border1(); }
    // Each spy matches the border it watches, so the tests can assert that only the active border
    // signals.
    const QSignalSpy& ActiveSpy() const {
        return Bar.ThumbSide() == TBar::thsBorder1 ? Changing1 : Changing2;
    }
    const QSignalSpy& InactiveSpy() const {
        return Bar.ThumbSide() == TBar::thsBorder1 ? Changing2 : Changing1;
    }

    // A single move between press and release; on a thumb this gives two signals, one for the move
    // and one for the release.
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(&Bar, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&Bar, to);
        QTest::mouseRelease(&Bar, Qt::LeftButton, Qt::NoModifier, to);
    }

    // Returns the first child button with the given arrow, or nullptr when the container has none.
    QToolButton* ArrowButton(Qt::ArrowType arrow) const {
        for (QToolButton* button : Bar.ArrowButtons()->findChildren<QToolButton*>())
            if (button->arrowType() == arrow)
                return button;
        return nullptr;
    }

    // Declaration order matters: Window is built before Bar so Bar can be its child, and the spies
    // come after Bar because they connect to it.
    QWidget Window;
    TBar Bar{&Window};
    QSignalSpy Changing1{&Bar, &TBar::ChangingBorder1};
    QSignalSpy Changing2{&Bar, &TBar::ChangingBorder2};
};

} // namespace

class TrackSizeBarTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each data row and fails if any window or unparented bar outlived its test.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // An unparented bar, so nothing is shown or laid out; Border2 99 is the last pixel of the
    // default range of 100.
    void startsAsARaisedPanelWithDefaults() {
        TBar bar;
        QCOMPARE(bar.Orientation(), TBar::tsbHorizontal);
        QCOMPARE(bar.StartPosition(), 0);
        QCOMPARE(bar.Range(), 100);
        QCOMPARE(bar.Border1(), 0);
        QCOMPARE(bar.Border2(), 99);
        QCOMPARE(bar.Increment(), 1);
        QCOMPARE(bar.ThumbSide(), TBar::thsBorder2);
        QCOMPARE(bar.frameShape(), QFrame::Panel);
        QCOMPARE(bar.frameShadow(), QFrame::Raised);
        QCOMPARE(bar.lineWidth(), 1);
        // The thumb can be grabbed before the bar was ever painted.
        QVERIFY(!bar.ThumbHitArea().isEmpty());
    }

    // The rows show the clamp rules: Border1 stays in 0..Border2, and Border2 stays between
    // Border1 and range - 1, checked against the other border's value at the time of each call.
    void settersClampAndStaySilent_data() {
        QTest::addColumn<int>("range");
        QTest::addColumn<bool>("border1First");
        QTest::addColumn<int>("border1");
        QTest::addColumn<int>("border2");
        QTest::addColumn<int>("expected1");
        QTest::addColumn<int>("expected2");
        QTest::newRow("border2 at the range is its last pixel") << 100 << true << 0 << 100 << 0 << 99;
        // Border2 10 is raised to Border1 30 rather than moving Border1 down.
        QTest::newRow("border2 below border1 stops at it") << 100 << true << 30 << 10 << 30 << 30;
        QTest::newRow("border1 above border2 stops at it") << 100 << false << 70 << 50 << 50 << 50;
        QTest::newRow("negative border1 stops at zero") << 100 << true << -5 << 60 << 0 << 60;
        // The range does not move the borders; the next Border2 clamps to it last.
        QTest::newRow("range shrank below border1") << 30 << true << 40 << 99 << 40 << 29;
        // With range 0 the last clamp takes Border2 to range - 1 = -1, below Border1, because the
        // range clamp is applied after the Border1 clamp.
        QTest::newRow("empty range") << 0 << true << 0 << 5 << 0 << -1;
    }

    // Programmatic setters must not emit the changing signals; only user interaction does.
    void settersClampAndStaySilent() {
        QFETCH(int, range);
        QFETCH(bool, border1First);
        QFETCH(int, border1);
        QFETCH(int, border2);
        TBarFixture fixture(TBar::tsbHorizontal);
        TBar& bar = fixture.Bar;
        bar.SetRange(range);
        if (border1First) {
            bar.SetBorder1(border1);
            bar.SetBorder2(border2);
        } else {
            bar.SetBorder2(border2);
            bar.SetBorder1(border1);
        }
        QTEST(bar.Border1(), "expected1");
        QTEST(bar.Border2(), "expected2");
        // These setters come after the border checks, and together with them they must leave both
        // spies at zero.
        bar.SetOrientation(TBar::tsbVertical);
        bar.SetStartPosition(5);
        bar.SetIncrement(4);
        bar.SetThumbSide(TBar::thsBorder1);
        QCOMPARE(fixture.Changing1.count(), 0);
        QCOMPARE(fixture.Changing2.count(), 0);
        // Whatever state the clamps leave, the bar paints.
        QVERIFY(!bar.grab().isNull());
    }

    // Each orientation gets a plain track, one scrolled 30 pixels before its origin, and one too
    // long to fit before the buttons.
    void laysOutAlongTheOrientation_data() {
        QTest::addColumn<TBar::TOrientation>("orientation");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("range");
        QTest::addColumn<bool>("clippedAtButtons");
        for (const auto& [orientation, name] :
             {std::pair{TBar::tsbHorizontal, "horizontal"}, std::pair{TBar::tsbVertical, "vertical"}}) {
            QTest::addRow("%s", name) << orientation << 0 << 100 << false;
            QTest::addRow("%s, starting before the origin", name) << orientation << -30 << 100 << false;
            QTest::addRow("%s, longer than the bar", name) << orientation << 10 << 1000 << true;
        }
    }

    void laysOutAlongTheOrientation() {
        QFETCH(TBar::TOrientation, orientation);
        QFETCH(int, start);
        QFETCH(int, range);
        QFETCH(bool, clippedAtButtons);
        TBarFixture fixture(orientation);
        TBar& bar = fixture.Bar;
        bar.SetStartPosition(start);
        bar.SetRange(range);
        const int t = fixture.Extent();
        const bool horizontal = orientation == TBar::tsbHorizontal;

        // Across, the bar is a scroll bar plus two pixels each side; along,
        // it keeps the length it was given.
        QCOMPARE(bar.size(), horizontal ? QSize(BarLength, t + 4) : QSize(t + 4, BarLength));
        // Only horizontal bars shift their origin by t + 4 along the track; with t = 16 value 0
        // lies at x = 20.
        const int offset = horizontal ? t + 4 : 0;
        QCOMPARE(bar.OriginOffset(), offset);
        // Two square buttons of side t, inset 2 across, ending one pixel short of the far end;
        // with t = 16 they span x 367 to 398 of 400.
        const QRect buttons = horizontal ? QRect(BarLength - 2 * t - 1, 2, 2 * t, t)
                                         : QRect(2, BarLength - 2 * t - 1, t, 2 * t);
        QCOMPARE(bar.ArrowButtons()->geometry(), buttons);

        // The track starts at the origin plus start, but never before the origin; start -30 gives
        // from = offset.
        const int from = std::max(offset + start, offset);
        // The exclusive end is origin + start + range, or 4 pixels before the buttons when
        // clipped; horizontally with t = 16, start 10 and range 1000 that is 363 instead of 1030.
        const int to =
            clippedAtButtons ? (horizontal ? buttons.left() : buttons.top()) - 4 : offset + start + range;
        // Across the bar, the track starts at pixel 6 and is t / 2 - 1 thick.
        const QRect track =
            horizontal ? QRect(from, 6, to - from, t / 2 - 1) : QRect(6, from, t / 2 - 1, to - from);
        QCOMPARE(bar.TrackRect(), track);
        // Clipping the track leaves the stored values alone.
        QCOMPARE(bar.StartPosition(), start);
        QCOMPARE(bar.Range(), range);

        // ArrowButtonsContain takes global points; the buttons' top-left corner counts as inside,
        // the pixel diagonally before it does not, and the track's centre is outside.
        QVERIFY(bar.ArrowButtonsContain(bar.mapToGlobal(buttons.center())));
        QVERIFY(bar.ArrowButtonsContain(bar.mapToGlobal(buttons.topLeft())));
        QVERIFY(!bar.ArrowButtonsContain(bar.mapToGlobal(buttons.topLeft() - QPoint(1, 1))));
        QVERIFY(!bar.ArrowButtonsContain(bar.mapToGlobal(track.center())));

        // The buttons follow the far end when the bar is resized.
        bar.resize(horizontal ? QSize(500, t + 4) : QSize(t + 4, 500));
        // With a length of 500 and t = 16 the buttons move to 467.
        QCOMPARE(horizontal ? bar.ArrowButtons()->x() : bar.ArrowButtons()->y(), 500 - 2 * t - 1);
    }

    // The rows probe the pixel where the thumb stops being grabbable at each end of the visible
    // track.
    void thumbIsGrabbedOnlyInsideTheTrack_data() {
        QTest::addColumn<TBar::TOrientation>("orientation");
        QTest::addColumn<TBar::TThumbSide>("side");
        QTest::addColumn<int>("start");
        // The border is counted from the origin, or from the visible track's
        // far end when atTrackEnd.
        QTest::addColumn<bool>("atTrackEnd");
        QTest::addColumn<int>("border");
        QTest::addColumn<bool>("shown");
        const auto h = TBar::tsbHorizontal;
        const auto v = TBar::tsbVertical;
        QTest::newRow("border1 at the origin") << h << TBar::thsBorder1 << 0 << false << 0 << true;
        // At start -1 the origin is one pixel before the clipped track start, so Border1 0 falls
        // outside the track and its thumb is hidden.
        QTest::newRow("border1 one pixel further out") << h << TBar::thsBorder1 << -1 << false << 0 << false;
        QTest::newRow("border2 on the track's last pixel")
            << h << TBar::thsBorder2 << 0 << true << -1 << true;
        QTest::newRow("border2 just past the track") << h << TBar::thsBorder2 << 0 << true << 0 << false;
        // Border 500 from an origin 2000 pixels back lies about 1500 pixels before the bar's
        // start.
        QTest::newRow("scrolled far out") << h << TBar::thsBorder2 << -2000 << false << 500 << false;
        QTest::newRow("vertical border1 at the origin") << v << TBar::thsBorder1 << 0 << false << 0 << true;
        QTest::newRow("vertical border2 just past the track")
            << v << TBar::thsBorder2 << 0 << true << 0 << false;
        QTest::newRow("vertical border2 inside") << v << TBar::thsBorder2 << 0 << false << 120 << true;
    }

    void thumbIsGrabbedOnlyInsideTheTrack() {
        QFETCH(TBar::TOrientation, orientation);
        QFETCH(TBar::TThumbSide, side);
        QFETCH(int, start);
        QFETCH(bool, atTrackEnd);
        QFETCH(int, border);
        QFETCH(bool, shown);
        TBarFixture fixture(orientation);
        TBar& bar = fixture.Bar;
        // A range of 1000 with Border2 raised to 999 leaves Border1 unclamped for every row and
        // makes the track run into the buttons.
        bar.SetRange(1000);
        bar.SetStartPosition(start);
        bar.SetBorder2(999);
        bar.SetThumbSide(side);
        // TrackEnd - Origin is the border value of the first pixel past the track, so border -1
        // means the last visible pixel; horizontally with t = 16 and start 0 that is 363 - 20 - 1
        // = 342.
        const int value = atTrackEnd ? fixture.TrackEnd() - fixture.Origin() + border : border;
        if (side == TBar::thsBorder1)
            bar.SetBorder1(value);
        else
            bar.SetBorder2(value);
        // Confirms no clamp changed the value, so the row tests visibility alone.
        QCOMPARE(fixture.ActiveBorder(), value);
        const int thumb = fixture.ThumbPosition();
        const QRect hitArea = bar.ThumbHitArea();
        // An empty hit area is how the bar reports a hidden thumb.
        QCOMPARE(!hitArea.isEmpty(), shown);

        if (!shown) {
            // A hidden thumb may lie far off the widget, so the press is clamped onto the bar; a
            // 20-pixel drag from there must neither move the border nor emit.
            const QPoint where = fixture.AtMiddle(std::clamp(thumb, 0, BarLength - 1));
            fixture.Drag(where, where + fixture.At(20, 0));
            QCOMPARE(fixture.ActiveBorder(), value);
            QCOMPARE(fixture.ActiveSpy().count(), 0);
            return;
        }
        // Three thumbs wide along the track, the whole bar across it.
        const QRect expected = orientation == TBar::tsbHorizontal ? QRect(thumb - 14, 0, 30, bar.height())
                                                                  : QRect(0, thumb - 14, bar.width(), 30);
        // The hit area spans thumb - 14 to thumb + 15 inclusive.
        QCOMPARE(hitArea, expected);
        // A press one pixel before the hit area grabs nothing.
        fixture.Drag(fixture.AtMiddle(thumb - 15), fixture.AtMiddle(thumb - 5));
        QCOMPARE(fixture.ActiveSpy().count(), 0);
        // A press on the hit area's last pixel, at the bar's edge across, grabs the thumb; 10
        // pixels at the default increment of 1 move the border by 10.
        fixture.Drag(fixture.At(thumb + 15, 0), fixture.At(thumb + 25, 0));
        QCOMPARE(fixture.ActiveBorder(), value + 10);
        QCOMPARE(fixture.ActiveSpy().count(), 2);
    }

    // Each move is an offset from the press point, not from the previous move; the border follows
    // the last one.
    void dragMovesByWholeIncrements_data() {
        QTest::addColumn<TBar::TOrientation>("orientation");
        QTest::addColumn<TBar::TThumbSide>("side");
        QTest::addColumn<int>("increment");
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<int>("expected");
        const auto h = TBar::tsbHorizontal;
        const auto v = TBar::tsbVertical;
        const auto b1 = TBar::thsBorder1;
        const auto b2 = TBar::thsBorder2;
        // Border1 starts at 20, Border2 at 150, in a range of 300.
        QTest::newRow("seven pixels on by threes") << h << b2 << 3 << QList<int>{4, 7} << 156;
        // -7 pixels hold two whole increments, giving 150 - 6 = 144.
        QTest::newRow("seven pixels back truncates toward the start")
            << h << b2 << 3 << QList<int>{-7} << 144;
        QTest::newRow("less than an increment stays") << h << b2 << 3 << QList<int>{2, -2} << 150;
        // The first move's -5 is discarded; only the final offset of 12 counts, giving 20 + 12.
        QTest::newRow("vertical border1 follows y") << v << b1 << 1 << QList<int>{-5, 12} << 32;
        QTest::newRow("border1 stops at zero") << h << b1 << 1 << QList<int>{-50} << 0;
        // 20 + 200 is clamped to Border2 150.
        QTest::newRow("border1 stops at border2") << v << b1 << 10 << QList<int>{200} << 150;
        QTest::newRow("border2 stops at the range's last pixel") << h << b2 << 1 << QList<int>{160} << 299;
        QTest::newRow("border2 stops at border1") << v << b2 << 1 << QList<int>{-140} << 20;
        // An increment of 0 moves the border pixel by pixel, like an increment of 1.
        QTest::newRow("increment 0 drags by pixels") << h << b2 << 0 << QList<int>{5} << 155;
    }

    void dragMovesByWholeIncrements() {
        QFETCH(TBar::TOrientation, orientation);
        QFETCH(TBar::TThumbSide, side);
        QFETCH(int, increment);
        QFETCH(QList<int>, moves);
        QFETCH(int, expected);
        TBarFixture fixture(orientation);
        TBar& bar = fixture.Bar;
        bar.SetRange(300);
        // Border2 is set first, so Border1 is checked against 150 and not the default 99.
        bar.SetBorder2(150);
        bar.SetBorder1(20);
        bar.SetIncrement(increment);
        bar.SetThumbSide(side);
        // Recorded before the drag to show the inactive border never moves.
        const int inactive = fixture.InactiveBorder();

        // The press is on the thumb's own pixel, inside its hit area.
        const QPoint press = fixture.AtMiddle(fixture.ThumbPosition());
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, press);
        QCOMPARE(fixture.ActiveSpy().count(), 0);
        for (int move : moves)
            QTest::mouseMove(&bar, press + fixture.At(move, 0));
        // Each move emits one signal, even when less than an increment leaves the border where it
        // was.
        QCOMPARE(fixture.ActiveSpy().count(), moves.size());
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, press + fixture.At(moves.last(), 0));
        QCOMPARE(fixture.ActiveBorder(), expected);
        // The release emits one more.
        QCOMPARE(fixture.ActiveSpy().count(), moves.size() + 1);
        QCOMPARE(fixture.InactiveBorder(), inactive);
        QCOMPARE(fixture.InactiveSpy().count(), 0);
    }

    void arrowsAndStepsMoveTheActiveBorder_data() {
        QTest::addColumn<TBar::TOrientation>("orientation");
        QTest::addColumn<TBar::TThumbSide>("side");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("expected");
        const auto h = TBar::tsbHorizontal;
        const auto v = TBar::tsbVertical;
        const auto b1 = TBar::thsBorder1;
        const auto b2 = TBar::thsBorder2;
        // Increment 5, range 100; the inactive border is 10 or 50.
        QTest::newRow("right arrow grows border2") << h << b2 << "right" << 50 << 55;
        QTest::newRow("left arrow shrinks border2") << h << b2 << "left" << 50 << 45;
        QTest::newRow("left arrow shrinks border1") << h << b1 << "left" << 10 << 5;
        QTest::newRow("up arrow shrinks border1") << v << b1 << "up" << 10 << 5;
        QTest::newRow("down arrow grows border1") << v << b1 << "down" << 10 << 15;
        QTest::newRow("up arrow shrinks border2") << v << b2 << "up" << 50 << 45;
        QTest::newRow("right arrow at the last pixel stays") << h << b2 << "right" << 99 << 99;
        QTest::newRow("left arrow at the last pixel still works") << h << b2 << "left" << 99 << 94;
        QTest::newRow("up arrow at zero stays") << v << b1 << "up" << 0 << 0;
        QTest::newRow("step forward") << v << b2 << "forward" << 50 << 55;
        // 3 - 5 is clamped to 0.
        QTest::newRow("step back clamps at zero") << h << b1 << "back" << 3 << 0;
    }

    void arrowsAndStepsMoveTheActiveBorder() {
        QFETCH(TBar::TOrientation, orientation);
        QFETCH(TBar::TThumbSide, side);
        QFETCH(QString, action);
        QFETCH(int, initial);
        TBarFixture fixture(orientation);
        TBar& bar = fixture.Bar;
        bar.SetRange(100);
        bar.SetBorder2(side == TBar::thsBorder2 ? initial : 50);
        bar.SetBorder1(side == TBar::thsBorder1 ? initial : 10);
        bar.SetIncrement(5);
        bar.SetThumbSide(side);
        const int inactive = fixture.InactiveBorder();

        // Maps the row's action to the arrow a button carries; the action must be one of these
        // names or find_if returns end.
        const QList<std::pair<QString, Qt::ArrowType>> arrows{
            {"left", Qt::LeftArrow}, {"right", Qt::RightArrow}, {"up", Qt::UpArrow}, {"down", Qt::DownArrow}};
        if (action == "forward") {
            bar.StepForward();
        } else if (action == "back") {
            bar.StepBack();
        } else {
            const auto arrow =
                std::find_if(arrows.begin(), arrows.end(), [&](auto& a) { return a.first == action; });
            QToolButton* button = fixture.ArrowButton(arrow->second);
            QVERIFY(button);
            // The button's own centre, mapped to global coordinates, must count as inside the
            // buttons area.
            QVERIFY(bar.ArrowButtonsContain(button->mapToGlobal(button->rect().center())));
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QTEST(fixture.ActiveBorder(), "expected");
        QCOMPARE(fixture.ActiveSpy().count(), 1);
        QCOMPARE(fixture.InactiveBorder(), inactive);
        QCOMPARE(fixture.InactiveSpy().count(), 0);
    }

    // Positions are counted along the track from the origin; the interval is painted white and the
    // rest in the palette's Dark colour.
    void paintShowsTheIntervalWhite_data() {
        QTest::addColumn<TBar::TOrientation>("orientation");
        QTest::addColumn<TBar::TThumbSide>("side");
        QTest::addColumn<QList<int>>("whiteAt");
        QTest::addColumn<QList<int>>("shadowAt");
        // Border1 40, Border2 119, both inclusive; the edges are checked on
        // the side without the thumb.
        QTest::newRow("horizontal") << TBar::tsbHorizontal << TBar::thsBorder1 << QList<int>{80, 119}
                                    << QList<int>{10, 120, 190};
        QTest::newRow("vertical") << TBar::tsbVertical << TBar::thsBorder2 << QList<int>{40, 80}
                                  << QList<int>{10, 39, 190};
    }

    void paintShowsTheIntervalWhite() {
        QFETCH(TBar::TOrientation, orientation);
        QFETCH(TBar::TThumbSide, side);
        QFETCH(QList<int>, whiteAt);
        QFETCH(QList<int>, shadowAt);
        TBarFixture fixture(orientation);
        TBar& bar = fixture.Bar;
        bar.SetRange(200);
        bar.SetBorder2(119);
        bar.SetBorder1(40);
        bar.SetThumbSide(side);
        // Converting to RGB32 lets pixels compare directly with qRgb values.
        const QImage image = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Halfway between the track's first row, 6, and its bottom at Extent() / 2 + 5; with t =
        // 16 that is row 9.
        const int across = (6 + fixture.Extent() / 2 + 5) / 2;
        const auto colourAt = [&](int along) {
            return image.pixel(fixture.At(fixture.Origin() + along, across));
        };
        for (int along : whiteAt)
            QCOMPARE(colourAt(along), qRgb(255, 255, 255));
        // Read from the bar's palette so the check holds under any style.
        const QRgb shadow = bar.palette().color(QPalette::Dark).rgb();
        for (int along : shadowAt)
            QCOMPARE(colourAt(along), shadow);
        // The thumb's black apex points at the active edge.
        const int apexAcross = 6 + (fixture.Extent() / 2 - 1) - 2;
        QCOMPARE(image.pixel(fixture.At(fixture.ThumbPosition(), apexAcross)), qRgb(0, 0, 0));
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(TrackSizeBarTest)
#include "track_size_bar_qtest.moc"
