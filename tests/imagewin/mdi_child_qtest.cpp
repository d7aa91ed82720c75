// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageWindowTesting.h"

#include "engine/TestImages.h"

#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

namespace {

const QString PictureName = QStringLiteral("/pictures/sea.bmp");

// The menu texts of the image window, enough to see them reach the window.
const char LanguageText[] = "[Child window]\n"
                            "DeleteActiveRegion=&Delete active region\n"
                            "DeleteAllRegions=Delete &all regions\n"
                            "DeleteActiveArea=Delete active a&rea\n"
                            "DeleteAllAreas=D&elete all areas\n"
                            "ZoomIn=Zoom &In\n"
                            "ZoomOut=Zoom &Out\n"
                            "CopyImage=&Copy image\n"
                            "Cancel=Cancel\n"
                            "AskSaveImage=The image %s has been changed. Save it?\n";

// Stands in for the message boxes while installed through TScopedMessageBoxHandler: it records
// each text it is shown, in order. Answer always returns false, and AnswerYesNoCancel returns
// whatever Reply holds, so closeQuestion can script the user's choice row by row.
class TAnswers final : public TMessageBoxHandler {
public:
    bool Answer(TMessageBoxKind, const QString&, const QString& text) override {
        Texts.push_back(text);
        return false;
    }
    TYesNoCancel AnswerYesNoCancel(const QString&, const QString& text) override {
        Texts.push_back(text);
        return Reply;
    }
    // Cancel by default, so a test that forgets to set an answer keeps the window open rather than
    // triggering a save.
    TYesNoCancel Reply = TYesNoCancel::Cancel;
    QStringList Texts;
};

// findChild searches the popup menu's children recursively by object name, so this also reaches
// actions inside submenus; it yields null when no action has that name, and the callers
// dereference the result directly.
QAction* PopupAction(TfrmMDIChild* window, const char* name) {
    return window->PopupMenu()->findChild<QAction*>(QString::fromLatin1(name));
}

// Unlike PopupAction, this looks only at the entries listed directly on the popup menu, which is
// where mnZoomIn and mnZoomOut sit with their own submenus; it returns nullptr when none matches.
QAction* ZoomMenuAction(TfrmMDIChild* window, const char* name) {
    for (QAction* action : window->PopupMenu()->actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

// Grabs the canvas as the user would see it. Converting to Format_RGB32 makes every pixel opaque,
// so pixel() can be compared directly with qRgb values.
QImage Rendered(TfrmMDIChild* window) {
    return window->Canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// QRect's right() and bottom() are inclusive, hence the <= bounds: QRect(260, 150, 30, 2) covers x
// 260..289 and y 150..151, which is 60 pixels. The rectangle must lie within the image.
int CountOf(const QImage& image, const QRect& rect, QRgb colour) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

} // namespace

// Each test gets a fresh TFakeHost from init(). cleanup() destroys it and then waits until no
// top-level widget is left, so windows from one test never meet the next. Language texts are
// loaded once for the whole run.
class MdiChildTest : public QObject {
    Q_OBJECT

private:
    // Holds English.ini for the entire run; it is removed when the test object is destroyed.
    QTemporaryDir Folder;
    std::unique_ptr<TFakeHost> Host;
    // Reset to ToolNone in init(). Tests assign it after opening a window and before the mouse
    // events that should use that tool.
    uint8_t Mode = ToolNone;

    TfrmMDIChild* Open(std::unique_ptr<TDIBImage> image, const QString& name = PictureName) {
        // Every window opens at the workspace origin under the current host, named PictureName
        // unless a test needs another name.
        return TfrmMDIChild::Create(Host.get(), Mode, name, std::move(image), QPoint(0, 0));
    }

    // A window of a fixed canvas size that keeps its size when zooming.
    TfrmMDIChild* OpenFixed(std::unique_ptr<TDIBImage> image, QSize windowSize = QSize(420, 340)) {
        // Switched off before the window opens, so the later resize fixes the canvas size and
        // zooming changes only the scroll range. The coordinate tests rely on this to have room to
        // scroll.
        Host->AdjustOnZoom = false;
        TfrmMDIChild* window = Open(std::move(image));
        window->resize(windowSize);
        // Scroll bars come and go through queued signals.
        QCoreApplication::processEvents();
        return window;
    }

    // Moves both scroll bars and confirms that the window reports the same offsets. A failed
    // QCOMPARE only returns from this helper, so callers must pick an image and zoom whose scroll
    // range reaches the requested values.
    static void Scroll(TfrmMDIChild* window, int x, int y) {
        window->View()->horizontalScrollBar()->setValue(x);
        window->View()->verticalScrollBar()->setValue(y);
        QCOMPARE(window->ScrollX(), x);
        QCOMPARE(window->ScrollY(), y);
    }

private slots:
    void initTestCase() {
        QVERIFY(Folder.isValid());
        // The file's text is LanguageText. Its strings show up later in the popup menu and in the
        // close question, which is how those tests see the translation reach the window.
        QFile file(Folder.filePath(QStringLiteral("English.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(LanguageText);
        // Closed before loading, so the written bytes are flushed when LoadLanguageFile reads the
        // file.
        file.close();
        QVERIFY(Language().LoadLanguageFile(file.fileName()));
    }

    // Drops the loaded texts so later test programs in the same process do not inherit them.
    void cleanupTestCase() { Language().Clear(); }

    void init() {
        Host = std::make_unique<TFakeHost>();
        Mode = ToolNone;
    }

    void cleanup() {
        Host.reset();
        // QTRY_VERIFY keeps processing events until the check passes or times out, which gives
        // closed windows time to be deleted.
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // Zoom n > 0 means n:1 and -n means 1:n. The rows show that 0 and -1 both land on 1:1 and that
    // the range is held at ±16. ViewWidth is the 100-pixel width scaled with integer division, for
    // example 100 / 3 = 33.
    void zoomAndTitle_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("argument");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<QString>("title");
        // The image is 100 by 80 pixels.
        QTest::newRow("SetZoom 0") << "set" << 2 << 0 << 1 << 100 << "sea.bmp (1:1)";
        QTest::newRow("SetZoom -1") << "set" << 2 << -1 << 1 << 100 << "sea.bmp (1:1)";
        // 20 is held at 16, so the view is 100 * 16 = 1600 pixels wide.
        QTest::newRow("SetZoom 20") << "set" << 1 << 20 << 16 << 1600 << "sea.bmp (16:1)";
        // -20 is held at -16, and 100 / 16 = 6.25 is cut down to 6.
        QTest::newRow("SetZoom -20") << "set" << 1 << -20 << -16 << 6 << "sea.bmp (1:16)";
        QTest::newRow("1:3 of 100 pixels") << "set" << 1 << -3 << -3 << 33 << "sea.bmp (1:3)";
        // Stepping out from 1:1 goes straight to -2, because -1 would again be 1:1.
        QTest::newRow("ZoomOutStep from 1:1") << "out" << 1 << 0 << -2 << 50 << "sea.bmp (1:2)";
        QTest::newRow("ZoomInStep from 1:2") << "in" << -2 << 0 << 1 << 100 << "sea.bmp (1:1)";
        QTest::newRow("ZoomInStep from 3:1") << "in" << 3 << 0 << 4 << 400 << "sea.bmp (4:1)";
        QTest::newRow("ZoomOutStep from 1:3") << "out" << -3 << 0 << -4 << 25 << "sea.bmp (1:4)";
        // At either limit a step leaves the zoom where it is.
        QTest::newRow("ZoomInStep at 16:1") << "in" << 16 << 0 << 16 << 1600 << "sea.bmp (16:1)";
        QTest::newRow("ZoomOutStep at 1:16") << "out" << -16 << 0 << -16 << 6 << "sea.bmp (1:16)";
    }

    void zoomAndTitle() {
        QFETCH(QString, operation);
        QFETCH(int, start);
        QFETCH(int, argument);
        QFETCH(int, zoom);
        QFETCH(int, viewWidth);
        QFETCH(QString, title);
        TfrmMDIChild* window = Open(MakeImage(100, 80));
        // The start zoom is applied first, so each row tests one operation from a known state.
        window->SetZoom(start);
        if (operation == "set")
            window->SetZoom(argument);
        else if (operation == "in")
            window->ZoomInStep();
        else
            window->ZoomOutStep();
        QCOMPARE(window->Zoom, zoom);
        QCOMPARE(window->ViewWidth, viewWidth);
        // The "[*]" is Qt's placeholder for the modified marker; it is always present in the
        // title, and isWindowModified decides whether it shows.
        QCOMPARE(window->windowTitle(), title + QStringLiteral("[*]"));
        // Magnified views scroll by three image pixels' worth of screen pixels, so 4:1 gives 12;
        // views at 1:1 or reduced always scroll by 3.
        QCOMPARE(window->ScrollIncrement(), zoom > 1 ? 3 * zoom : 3);
    }

    // On creation the window picks the largest of these zooms at which the picture and its frame
    // fit the host's client area, trying 1:1 first.
    void fitsOnCreation_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<int>("zoom");
        QTest::newRow("small image at 1:1") << QSize(300, 200) << 1;
        QTest::newRow("large image reduced until it fits") << QSize(3000, 2000) << -4;
        // 1585 / 2 = 792.5 needs 793 pixels, and the frame does not fit beside them.
        QTest::newRow("reduced size rounded up") << QSize(1585, 100) << -3;
    }

    // A fitted window shows the whole picture without scroll bars.
    void fitsOnCreation() {
        QFETCH(QSize, image);
        QFETCH(int, zoom);
        // The picture size and zoom come from the data row.
        TfrmMDIChild* window = Open(MakeImage(image.width(), image.height()));
        QCOMPARE(window->Zoom, zoom);
        // Open places windows at QPoint(0, 0).
        QCOMPARE(window->pos(), QPoint(0, 0));
        // The canvas takes its size through events, so the check is retried until it matches the
        // view.
        QTRY_COMPARE(window->Canvas()->size(), QSize(window->ViewWidth, window->ViewHeight));
        QVERIFY(!window->View()->horizontalScrollBar()->isVisible());
        QVERIFY(!window->View()->verticalScrollBar()->isVisible());
        // A fitted window is exactly the zoomed view plus the frame, with nothing to scroll.
        QCOMPARE(window->size(),
                 QSize(window->ViewWidth + window->FrameWidth, window->ViewHeight + window->FrameHeight));
    }

    // 20000 / 16 = 1250 view pixels are still wider than the workspace. The window is cut to the
    // client width and scrolls horizontally over the remaining 1250 minus canvas width. Only 100 /
    // 16 = 6 rows remain in height, so there is no vertical bar.
    void tooLargeEvenAt1to16() {
        TfrmMDIChild* window = Open(MakeImage(20000, 100));
        QCOMPARE(window->Zoom, -16);
        QCOMPARE(window->width(), Host->ClientAreaSize().width());
        QTRY_VERIFY(window->View()->horizontalScrollBar()->isVisible());
        QVERIFY(!window->View()->verticalScrollBar()->isVisible());
        QCOMPARE(window->View()->horizontalScrollBar()->maximum(), 1250 - window->Canvas()->width());
    }

    void placedAtItsPosition() {
        TfrmMDIChild* window =
            TfrmMDIChild::Create(Host.get(), Mode, PictureName, MakeImage(50, 50), QPoint(44, 44));
        QCOMPARE(window->pos(), QPoint(44, 44));
        // The new window is added to the host's MDI area and is the only sub-window in it.
        QCOMPARE(Host->Area.subWindowList(), QList<QMdiSubWindow*>{window});
    }

    void titleMarksUnsavedChanges() {
        TfrmMDIChild* window = Open(MakeImage(20, 10));
        // Saved and the title's modified marker move together from here on.
        QVERIFY(window->isWindowModified()); // a new picture is not on disk yet
        window->MarkSaved();
        QVERIFY(window->Saved);
        QVERIFY(!window->isWindowModified());
        // A zoom change is not an edit and leaves the window unmodified.
        window->SetZoom(2);
        QVERIFY(!window->isWindowModified());
        window->Changed();
        QVERIFY(!window->Saved);
        QVERIFY(window->isWindowModified());
    }

    // An invalid QSize() as replacement means no ReplaceImage call is made.
    void staysInsideTheWorkspace_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("replacement"); // a picture put in afterwards, as a resize does
        QTest::newRow("large picture, cascaded") << QSize(3000, 2000) << QPoint(154, 154) << QSize();
        QTest::newRow("small picture near the corner") << QSize(300, 200) << QPoint(700, 500) << QSize();
        QTest::newRow("enlarged by a resize") << QSize(100, 80) << QPoint(132, 132) << QSize(2400, 1800);
        // A position outside the workspace must still end with the whole window inside it.
        QTest::newRow("placed off the workspace") << QSize(100, 80) << QPoint(-40, 5000) << QSize();
    }

    // Title bar and borders stay in reach, whatever the picture and the place.
    void staysInsideTheWorkspace() {
        QFETCH(QSize, image);
        QFETCH(QPoint, position);
        QFETCH(QSize, replacement);
        TfrmMDIChild* window =
            TfrmMDIChild::Create(Host.get(), Mode, PictureName, MakeImage(image.width(), image.height()), position);
        if (replacement.isValid())
            window->ReplaceImage(MakeImage(replacement.width(), replacement.height()), PictureName, 0);
        // The workspace is the host's client area, anchored at the origin.
        const QRect workspace(QPoint(0, 0), Host->ClientAreaSize());
        QVERIFY2(workspace.contains(window->geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window->x())
                                .arg(window->y())
                                .arg(window->width())
                                .arg(window->height())));
        // A cascaded window keeps its step when it can.
        if (position.x() >= 0 && position.x() <= workspace.width() / 4 && position.y() <= workspace.height() / 4)
            QCOMPARE(window->pos(), position);
    }

    // Traced from the rows: window to image is (w + scroll) / zoom at n:1 and (w + scroll) * n at
    // 1:n, for example (10 + 40) / 4 = 12. Image to window is i * zoom - scroll, or i / n -
    // scroll, for example 61 / 2 - 24 = 6. Integer division truncates, so 41 / 4 = 10 and 31 / 3 =
    // 10.
    void coordinateMapping_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("image");
        QTest::addColumn<int>("imageBack");
        QTest::addColumn<int>("windowBack");
        QTest::newRow("1:1") << 1 << 0 << 10 << 10 << 10 << 10;
        QTest::newRow("4:1 scrolled") << 4 << 40 << 10 << 12 << 12 << 8;
        QTest::newRow("4:1 inside a pixel") << 4 << 40 << 1 << 10 << 10 << 0;
        QTest::newRow("3:1 scrolled") << 3 << 30 << 0 << 10 << 11 << 3;
        QTest::newRow("1:3") << -3 << 0 << 10 << 30 << 31 << 10;
        QTest::newRow("1:2 scrolled") << -2 << 24 << 6 << 60 << 61 << 6;
    }

    void coordinateMapping() {
        QFETCH(int, zoom);
        QFETCH(int, scroll);
        QFETCH(int, window);
        QFETCH(int, image);
        QFETCH(int, imageBack);
        QFETCH(int, windowBack);
        // A 1200-by-1000 picture in a 300-by-260 window leaves room to scroll 40 pixels at every
        // zoom in the table.
        TfrmMDIChild* child = OpenFixed(MakeImage(1200, 1000), QSize(300, 260));
        child->SetZoom(zoom);
        // The same offset is used on both axes, so one expected value serves for X and Y.
        Scroll(child, scroll, scroll);
        QCOMPARE(child->WindowToImageX(window), image);
        QCOMPARE(child->WindowToImageY(window), image);
        QCOMPARE(child->ImageToWindowX(imageBack), windowBack);
        QCOMPARE(child->ImageToWindowY(imageBack), windowBack);
    }

    // At 4:1 scrolled by (40, 20), pointer (10, 6) maps to ((10 + 40) / 4, (6 + 20) / 4) = (12,
    // 6). At 1:2, (10, 7) maps to (20, 14).
    void reportsThePixelUnderThePointer_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("pixel"); // (-1, -1): nothing reported
        QTest::newRow("1:1") << 1 << QPoint(0, 0) << QPoint(5, 7) << QPoint(5, 7);
        QTest::newRow("4:1 scrolled") << 4 << QPoint(40, 20) << QPoint(10, 6) << QPoint(12, 6);
        QTest::newRow("1:2") << -2 << QPoint(0, 0) << QPoint(10, 7) << QPoint(20, 14);
        QTest::newRow("left of the picture") << 1 << QPoint(0, 0) << QPoint(-1, 5) << QPoint(-1, -1);
        // 200 / 3 = 66 rows of view: the 67th lies below the picture although
        // image row 198 exists.
        QTest::newRow("below the picture at 1:3") << -3 << QPoint(0, 0) << QPoint(10, 66) << QPoint(-1, -1);
    }

    void reportsThePixelUnderThePointer() {
        QFETCH(int, zoom);
        QFETCH(QPoint, scroll);
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, pixel);
        TfrmMDIChild* window = OpenFixed(MakeImage(300, 200));
        window->SetZoom(zoom);
        Scroll(window, scroll.x(), scroll.y());
        // Counts Pixel emissions caused by the single mouse move below.
        QSignalSpy spy(window, &TfrmMDIChild::Pixel);
        QTest::mouseMove(window->Canvas(), pointer);
        // A pointer off the picture must emit nothing at all.
        if (pixel.x() < 0) {
            QCOMPARE(spy.count(), 0);
            return;
        }
        QCOMPARE(spy.count(), 1);
        const int x = pixel.x(), y = pixel.y();
        // Pixel carries the coordinates and then three channel values. MakeImage shows red x,
        // green y and blue (x + y) & 255 (see paintsOnlyTheVisiblePartAtTheZoom), so the channels
        // arrive as blue, green, red.
        QCOMPARE(spy[0], (QList<QVariant>{x, y, (x + y) & 255, y, x}));
    }

    // Modes by row name: 3, 4 and 5 are the white, black and gray references; 6 is the layer area;
    // 8 and 9 are the internal and external areas; 10 is the fragment; 0 is no tool; 11 is the
    // eyedropper. Kinds 0 to 3 are stored in Regions and 4 and 5 in Areas. Rects read left, top,
    // right, bottom.
    void drawsMarks_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<int>("kind"); // -1: none made; 10: the fragment
        QTest::addColumn<TRect>("rect");
        // A click makes a one-pixel reference, so (20, 30) becomes {20, 30, 21, 31}.
        QTest::newRow("click, reference white")
            << 3 << QPoint(20, 30) << QPoint(20, 30) << false << 1 << TRect{20, 30, 21, 31};
        // A drag towards the top-left is stored normalised.
        QTest::newRow("drag up-left, reference black")
            << 4 << QPoint(50, 40) << QPoint(10, 20) << false << 0 << TRect{10, 20, 50, 40};
        QTest::newRow("reference gray")
            << 5 << QPoint(10, 10) << QPoint(30, 12) << false << 2 << TRect{10, 10, 30, 12};
        // A drag with no height still gets one row.
        QTest::newRow("flat drag grows to one row")
            << 3 << QPoint(10, 10) << QPoint(40, 10) << false << 1 << TRect{10, 10, 40, 11};
        QTest::newRow("layer area") << 6 << QPoint(5, 5) << QPoint(25, 15) << false << 3
                                    << TRect{5, 5, 25, 15};
        QTest::newRow("internal area")
            << 8 << QPoint(10, 10) << QPoint(60, 50) << false << 4 << TRect{10, 10, 60, 50};
        QTest::newRow("external area, up-left")
            << 9 << QPoint(60, 50) << QPoint(10, 10) << false << 5 << TRect{10, 10, 60, 50};
        // The pointer leaves the 300-by-200 picture, so right and bottom are held at 300 and 200.
        QTest::newRow("held at the picture's edge")
            << 8 << QPoint(250, 150) << QPoint(400, 300) << false << 4 << TRect{250, 150, 300, 200};
        QTest::newRow("fragment") << 10 << QPoint(15, 25) << QPoint(115, 125) << false << 10
                                  << TRect{15, 25, 115, 125};
        // Areas need a drag; a click makes nothing.
        QTest::newRow("area click is ignored")
            << 8 << QPoint(40, 40) << QPoint(40, 40) << false << -1 << TRect{};
        // With Ctrl held, the same drag that would make a region or area makes nothing.
        QTest::newRow("Ctrl keeps a region from being made")
            << 3 << QPoint(10, 10) << QPoint(40, 40) << true << -1 << TRect{};
        QTest::newRow("Ctrl keeps an area from being made")
            << 9 << QPoint(10, 10) << QPoint(40, 40) << true << -1 << TRect{};
        QTest::newRow("no tool") << 0 << QPoint(10, 10) << QPoint(40, 40) << false << -1 << TRect{};
        QTest::newRow("eyedropper") << 11 << QPoint(10, 10) << QPoint(40, 40) << false << -1 << TRect{};
    }

    void drawsMarks() {
        QFETCH(int, mode);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, ctrl);
        QFETCH(int, kind);
        QFETCH(TRect, rect);
        TfrmMDIChild* window = Open(MakeImage(300, 200));
        Mode = uint8_t(mode);
        Drag(window->Canvas(), from, to, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        // After the release, no drag is in progress and no rubber band outline is left on the
        // screen.
        QVERIFY(!window->Dragging);
        QVERIFY(window->Tool.ShownOutlines().empty());
        // Exactly one thing, whether a region, an area or the fragment, is expected from a drag
        // that makes something.
        const int made =
            window->Regions.Count() + window->Areas.Count() + (window->Fragment == TRect{} ? 0 : 1);
        QCOMPARE(made, kind < 0 ? 0 : 1);
        if (kind < 0)
            return;
        if (kind == 10) {
            QCOMPARE(window->Fragment, rect);
            return;
        }
        // Kinds up to 3 are stored in Regions, the others in Areas; the newly made mark is the
        // active one.
        const TRefRegionList& list = kind <= 3 ? window->Regions : window->Areas;
        QCOMPARE(int(list[0]->Kind), kind);
        QCOMPARE(list[0]->Rect(), rect);
        QVERIFY(list[0]->Active);
    }

    // The band follows the pointer but stays on the picture, and shows on it.
    void rubberBandFollowsThePointer() {
        // Mode is set after opening and before the press. The press at (250, 150) is near the
        // bottom-right of the 300-by-200 picture, and the last move leaves the picture.
        TfrmMDIChild* window = Open(MakeUniformImage(300, 200, ColorTriple(128, 128, 128)));
        Mode = ToolInternalArea;
        QWidget* canvas = window->Canvas();
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
        QTest::mouseMove(canvas, QPoint(280, 160));
        QTest::mouseMove(canvas, QPoint(400, 300));
        // The outline is held at the picture's edge, even though the pointer is at (400, 300).
        QCOMPARE(window->Tool.ShownOutlines(), std::vector<TRect>{(TRect{250, 150, 300, 200})});
        const QImage during = Rendered(window);
        // None of the 60 pixels on the top edge at x 260..289 keep the gray, so the band is drawn
        // over the picture.
        QVERIFY(CountOf(during, QRect(260, 150, 30, 2), qRgb(128, 128, 128)) == 0);
        // The 42-by-42 interior from (254, 154) is untouched, so the band is only a thin border.
        QCOMPARE(CountOf(during, QRect(254, 154, 42, 42), qRgb(128, 128, 128)), 42 * 42);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
        QVERIFY(window->Tool.ShownOutlines().empty());
        QCOMPARE(window->Areas.Count(), 1);
    }

    // There is one reference per colour. The second black reference replaces the first instead of
    // adding to it, and the latest mark is the active one.
    void secondReferenceReplacesTheFirst() {
        TfrmMDIChild* window = Open(MakeImage(300, 200));
        Mode = ToolReferenceBlack;
        Click(window->Canvas(), QPoint(10, 10));
        Mode = ToolReferenceWhite;
        Click(window->Canvas(), QPoint(5, 5));
        Mode = ToolReferenceBlack;
        Drag(window->Canvas(), QPoint(50, 50), QPoint(60, 60));
        QCOMPARE(window->Regions.Count(), 2);
        const TRefRegion* black = window->Regions.FindKind(RegionBlack);
        QCOMPARE(black->Rect(), (TRect{50, 50, 60, 60}));
        QVERIFY(black->Active);
        QCOMPARE(window->Regions.FindKind(RegionWhite)->Rect(), (TRect{5, 5, 6, 6}));
        QVERIFY(!window->Regions.FindKind(RegionWhite)->Active);
    }

    // Each drag takes the host's collection colour at the time it is made. The first and third
    // colours are equal, which leaves two distinct colours among the three layer areas.
    void layerAreasTakeTheCollectionColour() {
        TfrmMDIChild* window = Open(MakeImage(300, 200));
        Mode = ToolLayerArea;
        const std::array<TColorRef, 3> colours{RGBColor(10, 20, 30), RGBColor(200, 0, 0),
                                               RGBColor(10, 20, 30)};
        for (int i = 0; i < 3; ++i) {
            Host->CollectionColor = colours[std::size_t(i)];
            Drag(window->Canvas(), QPoint(10 + 40 * i, 10), QPoint(40 + 40 * i, 40));
        }
        QCOMPARE(window->Regions.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(window->Regions[i]->Color, colours[std::size_t(i)]);
            // Labels number the layer areas 1, 2, 3 in the order they were made.
            QCOMPARE(window->Regions.Label(i), std::to_string(i + 1));
            // Only the last one made is active.
            QCOMPARE(window->Regions[i]->Active, i == 2);
        }
        QCOMPARE(window->Regions.NumberGroups(RegionLayerArea), 2);
    }

    void takesTheColourOfThePixelClicked_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("1:1") << 1 << QPoint(0, 0) << QPoint(37, 21) << QPoint(37, 21);
        QTest::newRow("4:1 scrolled") << 4 << QPoint(40, 20) << QPoint(10, 6) << QPoint(12, 6);
        QTest::newRow("1:2") << -2 << QPoint(0, 0) << QPoint(10, 7) << QPoint(20, 14);
    }

    void takesTheColourOfThePixelClicked() {
        QFETCH(int, zoom);
        QFETCH(QPoint, scroll);
        QFETCH(QPoint, click);
        QFETCH(QPoint, pixel);
        // The pointer maps to image pixels exactly as in reportsThePixelUnderThePointer.
        TfrmMDIChild* window = OpenFixed(MakeImage(300, 200));
        window->SetZoom(zoom);
        Scroll(window, scroll.x(), scroll.y());
        Mode = ToolTakeColor;
        Click(window->Canvas(), click);
        const int x = pixel.x(), y = pixel.y();
        // MakeImage's pattern, cut to 8 bits per channel as RGBColor takes them.
        const TColorRef expected = RGBColor(uint8_t(x), uint8_t(y), uint8_t(x + y));
        // The colour reaches the host as one MessageColorTaken message, with the colour value as
        // its argument.
        QCOMPARE(Host->Messages, (QList<std::pair<int, intptr_t>>{{MessageColorTaken, intptr_t(expected)}}));
        // The eyedropper tool makes no region.
        QCOMPARE(window->Regions.Count(), 0);
    }

    // The drag covers columns 10..29: ten columns of (100, 20, 10) and ten of (200, 40, 30). Their
    // average is (150, 30, 20).
    void takesTheAverageOfADrag() {
        TfrmMDIChild* window = Open(MakeImage(
            40, 40, [](int x, int) { return x < 20 ? ColorTriple(100, 20, 10) : ColorTriple(200, 40, 30); }));
        Mode = ToolTakeColor;
        Drag(window->Canvas(), QPoint(10, 5), QPoint(30, 15));
        QCOMPARE(Host->Messages.size(), 1);
        QCOMPARE(Host->Messages[0].second, intptr_t(RGBColor(150, 30, 20)));
    }

    // Mode 1 zooms in and mode 2 zooms out. A zoom-in drag that stays within 2n pixels at n:1, or
    // within 2 pixels when reduced, counts as a click and takes one step; a wider drag zooms to
    // its rectangle. A quarter of the canvas at 1:1 gives 4:1.
    void zoomTools_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("zoom");
        QTest::newRow("zoom-in click") << 1 << 1 << QPoint(100, 80) << QPoint(101, 81) << 2;
        QTest::newRow("zoom-in drag within 2n pixels") << 2 << 1 << QPoint(100, 80) << QPoint(104, 84) << 3;
        QTest::newRow("zoom-in drag within 2 pixels reduced")
            << -3 << 1 << QPoint(50, 50) << QPoint(52, 52) << -2;
        QTest::newRow("zoom-in drag of a quarter") << 1 << 1 << QPoint(2, 2) << QPoint(-4, -4) << 4;
        QTest::newRow("zoom-out press") << 1 << 2 << QPoint(100, 80) << QPoint(100, 80) << -2;
        QTest::newRow("zoom-out press reduced") << -2 << 2 << QPoint(50, 50) << QPoint(50, 50) << -3;
    }

    // A negative "to" means a quarter of the canvas from "from".
    void zoomTools() {
        QFETCH(int, start);
        QFETCH(int, mode);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(int, zoom);
        TfrmMDIChild* window = OpenFixed(MakeImage(1000, 800));
        window->SetZoom(start);
        // A negative "to" is replaced by "from" plus a quarter of the canvas.
        if (to.x() < 0)
            to = from + QPoint(window->Canvas()->width() / 4, window->Canvas()->height() / 4);
        // The image point under the middle of the drag is taken before zooming, for the centring
        // check below.
        const TPoint aimed{window->WindowToImageX((from.x() + to.x()) / 2),
                           window->WindowToImageY((from.y() + to.y()) / 2)};
        Mode = uint8_t(mode);
        Drag(window->Canvas(), from, to);
        QCOMPARE(window->Zoom, zoom);
        // The point aimed at is now in the middle, give or take a scroll step.
        const QPoint middle(window->Canvas()->width() / 2, window->Canvas()->height() / 2);
        // One scroll step in image pixels plus rounding at reduced zooms. At 4:1 that is 12 / 4 +
        // 2 = 5; at 1:2 it is 3 + 4 = 7.
        const int slack = window->ScrollIncrement() / std::max(zoom, 1) + 2 * std::max(-zoom, 1);
        // Only checked when the view is scrolled, since a view at offset 0 may be held at the
        // picture's edge instead of centred.
        if (window->ScrollX() > 0)
            QVERIFY(std::abs(window->WindowToImageX(middle.x()) - aimed.X) <= slack);
        if (window->ScrollY() > 0)
            QVERIFY(std::abs(window->WindowToImageY(middle.y()) - aimed.Y) <= slack);
    }

    // Rows such as "8:1 by 4" would give 32:1, which is held at 16. "1:8 by 3" only reaches 1:2. k
    // = 0 uses a rectangle twice the visible size, and it still doubles the zoom, as a rectangle
    // of exactly the view does.
    void zoomToRect_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("k"); // how many rectangles fit across the canvas
        QTest::addColumn<int>("zoom");
        QTest::newRow("1:1 by 4") << 1 << 4 << 4;
        QTest::newRow("2:1 by 3") << 2 << 3 << 6;
        QTest::newRow("8:1 by 4 is held at 16:1") << 8 << 4 << 16;
        QTest::newRow("1:4 by 2 stays reduced") << -4 << 2 << -2;
        QTest::newRow("1:8 by 3 stays reduced") << -8 << 3 << -2;
        QTest::newRow("1:4 by 4 becomes 1:1") << -4 << 4 << 1;
        QTest::newRow("1:4 by 8 magnifies") << -4 << 8 << 2;
        QTest::newRow("a rectangle the size of the view doubles") << 1 << 1 << 2;
        QTest::newRow("a rectangle larger than the view doubles") << 3 << 0 << 6;
    }

    void zoomToRect() {
        QFETCH(int, start);
        QFETCH(int, k);
        QFETCH(int, zoom);
        TfrmMDIChild* window = OpenFixed(MakeImage(4000, 3000));
        window->SetZoom(start);
        const QSize client = window->Canvas()->size();
        // Image pixels visible across the canvas: the canvas width divided by n at n:1, or
        // multiplied by n at 1:n.
        const int acrossX = start > 0 ? client.width() / start : client.width() * -start;
        const int acrossY = start > 0 ? client.height() / start : client.height() * -start;
        // k = 0 stands for twice the visible width and height.
        const int width = k > 0 ? acrossX / k : 2 * acrossX;
        const int height = k > 0 ? acrossY / k : 2 * acrossY;
        window->ZoomToRect(TRect{100, 100, 100 + width, 100 + height});
        QCOMPARE(window->Zoom, zoom);
    }

    void showRectZoomsOutUntilItFits() {
        TfrmMDIChild* window = OpenFixed(MakeImage(4000, 3000));
        window->SetZoom(4);
        const QSize client = window->Canvas()->size();
        // Three canvases wide at 4:1 fits at 1:1, not yet at 2:1.
        const TRect rect{1000, 1000, 1000 + 3 * client.width() / 4, 1000 + client.height() / 8};
        // Starting from 4:1, the rectangle is three quarters of a canvas in image pixels; ShowRect
        // lowers the zoom until it fits.
        window->ShowRect(rect);
        QCOMPARE(window->Zoom, 1);
        // Both horizontal ends of the rectangle are now within the view.
        QVERIFY(window->WindowToImageX(0) <= rect.Left);
        QVERIFY(window->WindowToImageX(client.width() - 1) >= rect.Right - 1);
    }

    void zoomToFitWindowAndAdjust() {
        TfrmMDIChild* window = OpenFixed(MakeImage(100, 60), QSize(500, 400));
        // The window keeps its 500-by-400 size because AdjustOnZoom is off.
        window->ZoomToFitWindow();
        // 100 * 4 + frame fits 500; 100 * 5 does not.
        QCOMPARE(window->Zoom, 4);
        window->SetZoom(1);
        // The window is sized to the 100-by-60 picture at 1:1 plus its frame, even with
        // AdjustOnZoom off.
        window->AdjustWindowSize();
        QCOMPARE(window->size(), QSize(100 + window->FrameWidth, 60 + window->FrameHeight));
        window->Zoom1to1();
        QCOMPARE(window->Zoom, 1);
    }

    // Kind -1 means no area is added.
    void hatching_data() {
        QTest::addColumn<int>("kind"); // -1: no area
        QTest::addColumn<bool>("hatchedOutside");
        QTest::addColumn<bool>("hatchedInside");
        QTest::newRow("no area, nothing hatched") << -1 << false << false;
        QTest::newRow("internal area, the rest hatched") << int(RegionInternalArea) << true << false;
        QTest::newRow("external area, itself hatched") << int(RegionExternalArea) << false << true;
    }

    void hatching() {
        QFETCH(int, kind);
        QFETCH(bool, hatchedOutside);
        QFETCH(bool, hatchedInside);
        // A black picture, so any white pixel in the rendering comes from hatching.
        TfrmMDIChild* window = Open(MakeUniformImage(200, 150, ColorTriple(0, 0, 0)));
        if (kind >= 0)
            window->Areas.Add(testimages::MakeRegion(uint8_t(kind), TRect{50, 40, 150, 110}));
        const QImage shown = Rendered(window);
        const QRgb white = qRgb(255, 255, 255);
        // Clear of the frame and of the label in the top-left corner.
        const QRect inside(60, 60, 80, 40);
        // The strip x 0..39 lies left of the area at {50, 40, 150, 110}.
        const QRect outside(0, 0, 40, 150);
        QCOMPARE(CountOf(shown, outside, white) > 0, hatchedOutside);
        QCOMPARE(CountOf(shown, inside, white) > 0, hatchedInside);
        // The hatching is lines: never more than half of the pixels.
        QVERIFY(CountOf(shown, outside, white) < outside.width() * outside.height() / 2);
    }

    void marksShowInBlackAndWhite_data() {
        QTest::addColumn<bool>("fragment");
        QTest::newRow("region") << false;
        QTest::newRow("fragment") << true;
    }

    // On a gray picture both colours appear along the mark's top edge.
    void marksShowInBlackAndWhite() {
        QFETCH(bool, fragment);
        // A gray picture makes both the black and the white parts of a mark visible.
        TfrmMDIChild* window = Open(MakeUniformImage(200, 150, ColorTriple(128, 128, 128)));
        const TRect rect{40, 30, 160, 120};
        if (fragment)
            window->Fragment = rect;
        else
            window->Regions.Add(testimages::MakeRegion(RegionWhite, rect));
        const QImage shown = Rendered(window);
        // Pixels 80..139 of rows 30 and 31, the mark's top edge, away from the label.
        const QRect edge(80, 30, 60, 2);
        QVERIFY(CountOf(shown, edge, qRgb(0, 0, 0)) > 5);
        QVERIFY(CountOf(shown, edge, qRgb(255, 255, 255)) > 5);
        // The inside of the mark is left as it was.
        QCOMPARE(CountOf(shown, QRect(60, 60, 80, 40), qRgb(128, 128, 128)), 80 * 40);
        if (!fragment) {
            // The label "W" in black on white at the top-left corner.
            const QRect label(40, 30, QFontMetrics(window->Canvas()->font()).horizontalAdvance("W"),
                              QFontMetrics(window->Canvas()->font()).height());
            QVERIFY(CountOf(shown, label, qRgb(255, 255, 255)) > label.width() * label.height() / 2);
            QVERIFY(CountOf(shown, label, qRgb(0, 0, 0)) > 0);
        }
    }

    void paintsOnlyTheVisiblePartAtTheZoom() {
        TfrmMDIChild* window = OpenFixed(MakeImage(300, 200), QSize(260, 220));
        // At 3:1 scrolled by (30, 12), canvas point p shows image pixel ((p.x + 30) / 3, (p.y +
        // 12) / 3). (0, 0) and (2, 2) both show (10, 4), while (3, 3) shows (11, 5) and (200, 150)
        // shows (76, 54).
        window->SetZoom(3);
        Scroll(window, 30, 12);
        const QImage shown = Rendered(window);
        for (const QPoint p : {QPoint(0, 0), QPoint(2, 2), QPoint(3, 3), QPoint(100, 50), QPoint(200, 150)}) {
            const int x = (p.x() + 30) / 3, y = (p.y() + 12) / 3;
            QCOMPARE(shown.pixel(p), qRgb(x, y, (x + y) & 255));
        }
    }

    void labelPressMakesItemActive_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("region label") << int(ToolReferenceWhite);
        QTest::newRow("area label") << int(ToolExternalArea);
    }

    // Two marks are made, and the second is set active. The label of the first sits at its
    // top-left corner around (12, 12), which the hover and press below aim at.
    void labelPressMakesItemActive() {
        QFETCH(int, mode);
        TfrmMDIChild* window = Open(MakeImage(300, 200));
        Mode = uint8_t(mode);
        const bool areas = mode == ToolExternalArea;
        TRefRegionList& list = areas ? window->Areas : window->Regions;
        TRefRegion* first =
            list.Add(testimages::MakeRegion(areas ? RegionExternalArea : RegionWhite, TRect{10, 10, 60, 60}));
        TRefRegion* second = list.Add(
            testimages::MakeRegion(areas ? RegionExternalArea : RegionBlack, TRect{100, 100, 150, 150}));
        list.SetActive(second);

        // Hovering a label shows the arrow; leaving it, the tool's pointer.
        window->SetToolCursor(Mode);
        QTest::mouseMove(window->Canvas(), QPoint(12, 12));
        QVERIFY(areas ? window->OverAreaLabel : window->OverRegionLabel);
        QCOMPARE(window->Canvas()->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseMove(window->Canvas(), QPoint(80, 80));
        QVERIFY(!window->OverAreaLabel && !window->OverRegionLabel);
        // Away from any label, the tool's pointer returns.
        QCOMPARE(window->Canvas()->cursor().shape(), Qt::BitmapCursor);

        // A press on a label draws no rubber band and makes nothing.
        QTest::mousePress(window->Canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
        // The press switches the active mark to the one whose label was hit.
        QVERIFY(first->Active);
        QVERIFY(!second->Active);
        QTest::mouseMove(window->Canvas(), QPoint(40, 45));
        QVERIFY(window->Tool.ShownOutlines().empty());
        QTest::mouseRelease(window->Canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 45));
        // The drag after a label press neither adds a mark nor moves the one pressed.
        QCOMPARE(list.Count(), 2);
        QVERIFY(first->Active);
        QCOMPARE(first->Rect(), (TRect{10, 10, 60, 60}));
    }

    void deletingRegionsAndAreas() {
        TfrmMDIChild* window = Open(MakeImage(300, 200));
        // With no marks, every delete entry is disabled.
        window->UpdatePopupMenu();
        for (const char* name : {"mnDeleteRegion", "mnDeleteAllRegions", "mnDeleteArea", "mnDeleteAllAreas"})
            QVERIFY2(!PopupAction(window, name)->isEnabled(), name);

        for (int i = 0; i < 3; ++i)
            window->Regions.Add(testimages::MakeRegion(RegionLayerArea, TRect{10 * i, 0, 10 * i + 5, 5}));
        // The middle of three layer areas is made active.
        window->Regions.SetActive(window->Regions[1]);
        TRefRegion* first = window->Regions[0];
        TRefRegion* third = window->Regions[2];
        window->UpdatePopupMenu();
        QVERIFY(PopupAction(window, "mnDeleteRegion")->isEnabled());
        QVERIFY(!PopupAction(window, "mnDeleteArea")->isEnabled());

        PopupAction(window, "mnDeleteRegion")->trigger();
        QCOMPARE(window->Regions.Count(), 2);
        // After the active mark is deleted, the first one becomes active.
        QVERIFY(first->Active);
        // The numbers of the layer areas after it move up.
        QCOMPARE(window->Regions.Label(1), std::string("2"));
        QCOMPARE(window->Regions[1], third);
        PopupAction(window, "mnDeleteRegion")->trigger();
        QCOMPARE(window->Regions.Count(), 1);
        // Deleting again removes the first one and leaves the former third as the only, active,
        // mark.
        QVERIFY(window->Regions[0]->Active);

        window->Areas.Add(testimages::MakeRegion(RegionInternalArea, TRect{0, 0, 5, 5}));
        window->Areas.Add(testimages::MakeRegion(RegionExternalArea, TRect{1, 1, 3, 3}));
        window->UpdatePopupMenu();
        // Areas added through Add are not active, so only "delete all" is offered for them.
        QVERIFY(!PopupAction(window, "mnDeleteArea")->isEnabled());
        QVERIFY(PopupAction(window, "mnDeleteAllAreas")->isEnabled());
        PopupAction(window, "mnDeleteAllAreas")->trigger();
        PopupAction(window, "mnDeleteAllRegions")->trigger();
        QCOMPARE(window->Areas.Count(), 0);
        QCOMPARE(window->Regions.Count(), 0);
    }

    void popupWhileRecording() {
        TfrmMDIChild* window = Open(MakeImage(300, 200));
        // These texts come from the language file written in initTestCase.
        QCOMPARE(PopupAction(window, "mnDeleteRegion")->text(), QStringLiteral("&Delete active region"));
        QCOMPARE(ZoomMenuAction(window, "mnZoomOut")->text(), QStringLiteral("Zoom &Out"));
        window->UpdatePopupMenu();
        QVERIFY(ZoomMenuAction(window, "mnZoomIn")->isEnabled());

        Host->Recording = true;
        window->UpdatePopupMenu();
        // While the host records, both zoom entries are disabled.
        QVERIFY(!ZoomMenuAction(window, "mnZoomIn")->isEnabled());
        QVERIFY(!ZoomMenuAction(window, "mnZoomOut")->isEnabled());
        PopupAction(window, "mnCancel")->trigger();
        // Cancel while recording reports MessageRecorderPopup to the host.
        QCOMPARE(Host->RecorderMessages, QList<int>{MessageRecorderPopup});

        Host->Recording = false;
        const QList<QAction*> zoomOut = ZoomMenuAction(window, "mnZoomOut")->menu()->actions();
        // The zoom-out submenu has nine steps, and the third one is 1:4.
        QCOMPARE(zoomOut.size(), 9);
        QCOMPARE(zoomOut[2]->text(), QStringLiteral("1:4"));
        zoomOut[2]->trigger();
        QCOMPARE(window->Zoom, -4);
        // With recording off, choosing a zoom step sends nothing to the recorder.
        QCOMPARE(Host->RecorderMessages.size(), 1);
    }

    // prompt and saveSucceeds configure the host, and saved marks the picture as already saved.
    // The last three columns expect whether the question appears, whether a save is requested and
    // whether the window closes.
    void closeQuestion_data() {
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveSucceeds");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saveAsked");
        QTest::addColumn<bool>("closed");
        const int yes = int(TYesNoCancel::Yes), no = int(TYesNoCancel::No),
                  cancel = int(TYesNoCancel::Cancel);
        QTest::newRow("Yes, and it is saved") << true << false << yes << true << true << true << true;
        QTest::newRow("Yes, but the save fails") << true << false << yes << false << true << true << false;
        QTest::newRow("No") << true << false << no << true << true << false << true;
        QTest::newRow("Cancel") << true << false << cancel << true << true << false << false;
        QTest::newRow("saved image") << true << true << cancel << true << false << false << true;
        QTest::newRow("not asked for") << false << false << cancel << true << false << false << true;
    }

    void closeQuestion() {
        QFETCH(bool, prompt);
        QFETCH(bool, saved);
        QFETCH(int, answer);
        QFETCH(bool, saveSucceeds);
        QFETCH(bool, asked);
        QFETCH(bool, saveAsked);
        QFETCH(bool, closed);
        Host->Prompt = prompt;
        Host->SaveSucceeds = saveSucceeds;
        // QPointer turns null once the window is deleted, so the check at the end is safe after a
        // close.
        QPointer<TfrmMDIChild> window = Open(MakeImage(30, 20));
        window->Saved = saved;
        TAnswers answers;
        answers.Reply = TYesNoCancel(answer);
        // For this scope, message boxes go to answers instead of the screen.
        const TScopedMessageBoxHandler scope(answers);
        // close() returns true only when the window accepted closing.
        QCOMPARE(window->close(), closed);
        if (asked)
            QCOMPARE(answers.Texts, QStringList{"The image " + PictureName + " has been changed. Save it?"});
        else
            QVERIFY(answers.Texts.isEmpty());
        if (saveAsked)
            QCOMPARE(Host->Messages,
                     (QList<std::pair<int, intptr_t>>{{MessageSaveImageWindow, intptr_t(window.data())}}));
        else
            QVERIFY(Host->Messages.isEmpty());
        if (closed)
            QTRY_VERIFY(window.isNull());
        else
            QVERIFY(window->isVisible());
    }

    // The question on the screen has three answers; Escape is Cancel.
    void closeQuestionOnScreen() {
        // No handler is installed here, so close() shows a real QMessageBox and waits in its event
        // loop.
        QPointer<TfrmMDIChild> window = Open(MakeImage(30, 20));
        QObject guard;
        QMessageBox::StandardButtons buttons;
        // The timer runs inside the box's event loop. It records the box's buttons and presses
        // Escape. Using guard as the context object ties the lambda's lifetime to this test.
        QTimer::singleShot(20, &guard, [&buttons] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    buttons = box->standardButtons();
                    QTest::keyClick(box, Qt::Key_Escape);
                }
        });
        QVERIFY(!window->close());
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QVERIFY(window->isVisible());
        // Cancel requests no save.
        QVERIFY(Host->Messages.isEmpty());
    }

    void replaceImage() {
        TfrmMDIChild* window = Open(MakeImage(300, 200));
        window->SetZoom(-2);
        window->Saved = true;
        window->Regions.Add(testimages::MakeRegion(RegionWhite, TRect{1, 1, 2, 2}));
        window->Areas.Add(testimages::MakeRegion(RegionInternalArea, TRect{1, 1, 20, 20}));
        window->Fragment = TRect{5, 5, 250, 150};
        // A new picture clears regions, areas and the fragment, returns to 1:1 and counts as
        // unsaved. The title takes the file name of the new path, and the window is fitted to 50
        // by 40 plus its frame.
        window->ReplaceImage(MakeImage(50, 40), QStringLiteral("/other/cut.bmp"), 0);
        QCOMPARE(window->Regions.Count(), 0);
        QCOMPARE(window->Areas.Count(), 0);
        QCOMPARE(window->Fragment, TRect{});
        QCOMPARE(window->Zoom, 1);
        QVERIFY(!window->Saved);
        QCOMPARE(window->Image().Width(), 50);
        QCOMPARE(window->ImageWidth, 50);
        QCOMPARE(window->windowTitle(), QStringLiteral("cut.bmp (1:1)[*]"));
        QVERIFY(window->isWindowModified());
        QCOMPARE(window->size(), QSize(50 + window->FrameWidth, 40 + window->FrameHeight));

        window->Saved = true;
        // A null image leaves the old picture and the Saved flag as they were.
        window->ReplaceImage(nullptr, QStringLiteral("none"), 0);
        QCOMPARE(window->Image().Width(), 50);
        QVERIFY(window->Saved);
        window->Changed();
        QVERIFY(!window->Saved);
    }
};

HUEBROOK_IMAGEWIN_TEST_MAIN(MdiChildTest)

#include "mdi_child_qtest.moc"
