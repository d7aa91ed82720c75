// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageWindowTesting.h"

#include "imagewin/DrawTool.h"
#include "imagewin/ToolCursors.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <set>

namespace {

// A picture with a tool's outlines painted over it, as the image window does.
class TCanvas final : public QWidget {
public:
    // A fixed 200 by 150 widget filled with one colour and then the tool's current outlines, so a
    // grab shows exactly what the tool has drawn.
    TCanvas(TDrawTool& tool, QColor colour) : Tool(tool), Colour(colour) { resize(200, 150); }

    // Converting to RGB32 makes pixel and image comparisons independent of the grab's format.
    QImage Rendered() { return grab().toImage().convertToFormat(QImage::Format_RGB32); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Colour);
        Tool.PaintOutlines(painter);
    }

private:
    TDrawTool& Tool;
    QColor Colour;
};

// Collects the distinct colours of every pixel in each rectangle of the region, with right and
// bottom edges inclusive as QRect counts them.
std::set<QRgb> ColoursOn(const QImage& image, const QRegion& region) {
    std::set<QRgb> colours;
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                colours.insert(image.pixel(x, y));
    return colours;
}

} // namespace

class DrawToolTest : public QObject {
    Q_OBJECT

private slots:
    // The rectangle comes back normalised: a drag from (100, 80) up and left to (20, 30) ends as
    // (20, 30, 100, 80).
    void endsWithNormalisedRect_data() {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<TRect>("expected");
        QTest::newRow("click without movement") << QPoint(30, 40) << QList<QPoint>{} << TRect{30, 40, 30, 40};
        QTest::newRow("down and right")
            << QPoint(10, 20) << QList<QPoint>{{50, 60}, {70, 90}} << TRect{10, 20, 70, 90};
        QTest::newRow("up and left") << QPoint(100, 80) << QList<QPoint>{{60, 50}, {20, 30}}
                                     << TRect{20, 30, 100, 80};
        QTest::newRow("back to the start")
            << QPoint(40, 40) << QList<QPoint>{{90, 90}, {40, 40}} << TRect{40, 40, 40, 40};
        QTest::newRow("a flat line") << QPoint(10, 50) << QList<QPoint>{{80, 50}} << TRect{10, 50, 80, 50};
    }

    // Whatever the drag, nothing stays on the picture afterwards.
    void endsWithNormalisedRect() {
        QFETCH(QPoint, start);
        QFETCH(QList<QPoint>, moves);
        QFETCH(TRect, expected);
        TRectTool tool;
        tool.PenWidth = 2;
        TCanvas canvas(tool, QColor(120, 130, 140));
        const QImage before = canvas.Rendered();
        tool.BeginDrag(&canvas, start.x(), start.y());
        for (const QPoint& p : moves)
            tool.MoveDrag(p.x(), p.y());
        TRect rect;
        tool.EndDrag(rect);
        QCOMPARE(rect, expected);
        QVERIFY(!tool.IsDragging());
        QVERIFY(tool.ShownOutlines().empty());
        // An unchanged grab shows that EndDrag erased every outline it had drawn.
        QCOMPARE(canvas.Rendered(), before);
    }

    // While dragging, only the latest outline shows, in black and white on
    // pictures of either extreme.
    void showsOnlyTheLatestOutline_data() {
        QTest::addColumn<QColor>("picture");
        QTest::newRow("white picture") << QColor(Qt::white);
        QTest::newRow("black picture") << QColor(Qt::black);
    }

    void showsOnlyTheLatestOutline() {
        QFETCH(QColor, picture);
        TRectTool tool;
        TCanvas canvas(tool, picture);
        tool.BeginDrag(&canvas, 10, 10);
        // The first move draws a larger outline, and the second must replace it.
        tool.MoveDrag(120, 100);
        tool.MoveDrag(60, 50);
        QCOMPARE(tool.ShownOutlines().size(), std::size_t(1));
        QCOMPARE(tool.ShownOutlines().front(), (TRect{10, 10, 60, 50}));

        const QImage shown = canvas.Rendered();
        const QRegion outline = TDrawTool::OutlineRegion(TRect{10, 10, 60, 50}, 1);
        // Both black and white appear on the outline, so it stays visible on a white or a black
        // picture.
        const std::set<QRgb> expected{qRgb(0, 0, 0), qRgb(255, 255, 255)};
        QCOMPARE(ColoursOn(shown, outline), expected);
        // The earlier, larger outline is gone, and the inside is untouched.
        QCOMPARE(ColoursOn(shown, QRegion(100, 20, 20, 80) + QRegion(20, 20, 30, 20)),
                 std::set<QRgb>{picture.rgb()});
        TRect rect;
        tool.EndDrag(rect);
    }

    void outlineRegionCoversTheEdgesOnly() {
        // Given unnormalised as (50, 40, 10, 0), it covers x 10 to 49 and y 0 to 39, so right and
        // bottom are exclusive; with width 2, the left edge takes x 10 and 11 but not 12.
        const QRegion region = TDrawTool::OutlineRegion(TRect{50, 40, 10, 0}, 2);
        QCOMPARE(region.boundingRect(), QRect(10, 0, 40, 40));
        QVERIFY(region.contains(QPoint(10, 0)) && region.contains(QPoint(49, 39)));
        QVERIFY(region.contains(QPoint(11, 20)) && !region.contains(QPoint(12, 20)));
        QVERIFY(!region.contains(QPoint(50, 20)) && !region.contains(QPoint(30, 40)));
        // A rectangle with no width yields an empty region.
        QVERIFY(TDrawTool::OutlineRegion(TRect{5, 5, 5, 30}, 1).isEmpty());
    }

    void constRectMovesByTheDrag_data() {
        QTest::addColumn<QPoint>("shift");
        QTest::newRow("right and up") << QPoint(10, -5);
        QTest::newRow("not at all") << QPoint(0, 0);
        QTest::newRow("left and down") << QPoint(-30, 25);
    }

    void constRectMovesByTheDrag() {
        QFETCH(QPoint, shift);
        TConstRectTool tool;
        // The constant rectangle keeps its size and moves by the drag's offset; its outline shows
        // from BeginDrag on.
        tool.Frame = TRect{40, 30, 90, 70};
        TCanvas canvas(tool, QColor(90, 90, 90));
        const QImage before = canvas.Rendered();
        tool.BeginDrag(&canvas, 100, 100);
        QCOMPARE(tool.ShownOutlines(), std::vector<TRect>{tool.Frame});
        // A half-step first, so the final position must come from the start of the drag, not only
        // from the last move.
        tool.MoveDrag(100 + shift.x() / 2, 100 + shift.y() / 2);
        tool.MoveDrag(100 + shift.x(), 100 + shift.y());
        const TRect expected{40 + shift.x(), 30 + shift.y(), 90 + shift.x(), 70 + shift.y()};
        QCOMPARE(tool.ShownOutlines(), std::vector<TRect>{expected});
        TRect rect;
        tool.EndDrag(rect);
        QCOMPARE(tool.Frame, expected);
        // Offset holds the drag's total shift, for example (10, -5) for the first row.
        QCOMPARE(tool.Offset, (TPoint{shift.x(), shift.y()}));
        QVERIFY(tool.ShownOutlines().empty());
        QCOMPARE(canvas.Rendered(), before);
    }

    void cursorsByMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("hotSpot");
        QTest::newRow("zoom in") << 1 << "ZOOMIN" << QPoint(12, 12);
        QTest::newRow("zoom out") << 2 << "ZOOMOUT" << QPoint(12, 12);
        QTest::newRow("white") << 3 << "CROSSW" << QPoint(11, 11);
        QTest::newRow("black") << 4 << "CROSSB" << QPoint(11, 11);
        QTest::newRow("gray") << 5 << "CROSSG" << QPoint(11, 11);
        QTest::newRow("layer areas") << 6 << "CROSSRECT" << QPoint(11, 11);
        QTest::newRow("take colour") << 7 << "FROMIMAGE" << QPoint(11, 11);
        QTest::newRow("internal area") << 8 << "CROSSA" << QPoint(11, 11);
        // Modes 8 and 9 share one cursor.
        QTest::newRow("external area") << 9 << "CROSSA" << QPoint(11, 11);
        QTest::newRow("fragment") << 10 << "CLIPPERS" << QPoint(16, 12);
        QTest::newRow("eyedropper") << 11 << "EYEDROPPER" << QPoint(2, 29);
        // The panorama's tools ask for theirs by name only.
        QTest::newRow("hand") << -1 << "HAND" << QPoint(15, 14);
        QTest::newRow("frame one") << -1 << "FRAMEONE" << QPoint(11, 11);
        QTest::newRow("frame all") << -1 << "FRAMEALL" << QPoint(11, 11);
    }

    // Each pointer is black lines edged all round in white, and has something
    // drawn at or around its hot spot.
    void cursorsByMode() {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QPoint, hotSpot);
        if (mode >= 0)
            QCOMPARE(QString::fromLatin1(ToolCursorName(uint8_t(mode))), name);
        // Rows with mode -1 are fetched by name only; the others by mode, after checking that the
        // mode maps to the expected name.
        const QCursor cursor = mode >= 0 ? ToolCursor(uint8_t(mode)) : NamedToolCursor(name.toStdString());
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.hotSpot(), hotSpot);
        const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(32, 32));
        // Points outside the 32 by 32 image count as transparent, so a black pixel on the border
        // fails the white-edge check.
        const auto transparent = [&image](int x, int y) {
            return x < 0 || y < 0 || x >= 32 || y >= 32 || qAlpha(image.pixel(x, y)) == 0;
        };
        int black = 0, nearHotSpot = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb p = image.pixel(x, y);
                // Every pixel must be fully transparent, opaque black or opaque white.
                QVERIFY(qAlpha(p) == 0 || p == qRgba(0, 0, 0, 255) || p == qRgba(255, 255, 255, 255));
                if (p == qRgba(0, 0, 0, 255)) {
                    ++black;
                    QVERIFY2(
                        !transparent(x - 1, y) && !transparent(x + 1, y) && !transparent(x, y - 1) &&
                            !transparent(x, y + 1),
                        qPrintable(QStringLiteral("black at (%1, %2) without white edge").arg(x).arg(y)));
                }
                // Counts the opaque pixels in the 7 by 7 box centred on the hot spot.
                if (qAlpha(p) && std::abs(x - hotSpot.x()) <= 3 && std::abs(y - hotSpot.y()) <= 3)
                    ++nearHotSpot;
            }
        QVERIFY(black > 10);
        QVERIFY(nearHotSpot > 0);
    }

    // Mode 0 and every mode above 11 have no cursor of their own.
    void noCursorOfItsOwn_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("no tool") << 0;
        QTest::newRow("beyond the last mode") << 12;
        QTest::newRow("far beyond") << 255;
    }

    void noCursorOfItsOwn() {
        QFETCH(int, mode);
        QVERIFY(ToolCursorName(uint8_t(mode)) == nullptr);
        QCOMPARE(ToolCursor(uint8_t(mode)).shape(), Qt::ArrowCursor);
        // An unknown name, and a known name in lower case, both give the plain arrow, so name
        // lookup is case-sensitive.
        QCOMPARE(NamedToolCursor("CROSSX").shape(), Qt::ArrowCursor);
        QCOMPARE(NamedToolCursor("crossw").shape(), Qt::ArrowCursor);
    }
};

HUEBROOK_IMAGEWIN_TEST_MAIN(DrawToolTest)

#include "draw_tool_qtest.moc"
