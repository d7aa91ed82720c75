// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TestImages.h"
#include "lang/LanguageUnit.h"
#include "panorama/Panorama.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include "SandboxedTestMain.h"

#include <memory>
#include <vector>

namespace {

std::unique_ptr<TDIBImage> Filled(int32_t width, int32_t height, TColorTriple colour) {
    auto image = testimages::Blank(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            testimages::SetPixel(*image, x, y, colour);
    return image;
}

const TColorTriple Red = ColorTriple(255, 0, 0);
const TColorTriple Green = ColorTriple(0, 255, 0);
const TColorTriple Blue = ColorTriple(0, 0, 255);

// Three windows' images: red 120 x 80, green 100 x 100, blue 60 x 40.
struct TImages {
    // Inputs point into these images' Info and Bits, so Images must live as long as any form built
    // from Inputs; as a member of the test object they outlast every test.
    std::vector<std::unique_ptr<TDIBImage>> Images;
    std::vector<TPanoramaInput> Inputs;

    TImages() {
        Images.push_back(Filled(120, 80, Red));
        Images.push_back(Filled(100, 100, Green));
        Images.push_back(Filled(60, 40, Blue));
        // Names are index-aligned with Images and show up as the list items' text.
        const char* names[] = {"red.jpg", "green.bmp", "blue.png"};
        for (std::size_t i = 0; i < Images.size(); ++i)
            Inputs.push_back(TPanoramaInput{QString::fromLatin1(names[i]), Images[i]->Info, Images[i]->Bits});
    }
};

QColor CanvasColour(TPanoramaForm& form, QPoint windowPoint) {
    // Grabbing renders the viewport now, so frame and inclusion changes made directly on Records
    // show in the colour read back; windowPoint is in viewport coordinates.
    const QImage picture = form.CanvasWindow->viewport()->grab().toImage();
    return picture.pixelColor(windowPoint);
}

} // namespace

class PanoramaFormTest : public QObject {
    Q_OBJECT

private:
    TImages Sources;
    std::unique_ptr<TPanoramaForm> Form;

    TPanoramaForm& Show() {
        // Each call replaces the previous form, destroying it first.
        Form = std::make_unique<TPanoramaForm>(nullptr, Sources.Inputs, 560);
        Form->show();
        // QVERIFY returns from the enclosing function on failure, so it sits in a void lambda; the
        // failure is recorded while Show still returns the form.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(Form.get())); }();
        return *Form;
    }

    QWidget* Canvas() const { return Form->CanvasWindow->viewport(); }

    // A drag on the canvas in window coordinates.
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(Canvas(), Qt::LeftButton, {}, from);
        // A move between press and release lets the handlers see a drag in progress, not just its
        // two ends.
        QTest::mouseMove(Canvas(), (from + to) / 2);
        QTest::mouseMove(Canvas(), to);
        QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, to);
    }

    // The front record's image index, which the form treats as the current image.
    int Current() const { return Form->Composer.Current()->Index; }

private slots:
    void initTestCase() {
        // Loaded once for all tests so button texts and titles such as "Start" and "Panorama
        // (1:1)" come from the English file.
        QVERIFY(Language().LoadLanguageFile(QStringLiteral(HUEBROOK_DATA_DIR "/Language/English.ini")));
    }

    // Destroys the form after each test so no window carries over.
    void cleanup() { Form.reset(); }

    void showingStartsWithTheHandAndRoomAround() {
        TPanoramaForm& form = Show();
        QCOMPARE(form.ToolMode, uint8_t(PanoramaHandTool));
        QVERIFY(form.btHand->isChecked());
        QVERIFY(!form.StatusBar->findChildren<QLabel*>().isEmpty());
        QCOMPARE(form.ListView->count(), 3);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(form.ListView->item(row)->checkState(), Qt::Checked);
            QVERIFY(!form.ListView->item(row)->icon().isNull());
        }
        QCOMPARE(form.ListView->currentRow(), 0);
        QCOMPARE(form.btOK->text(), QStringLiteral("Start"));
        QCOMPARE(form.x(), 0);
        QCOMPARE(form.width(), form.screen()->availableGeometry().width());

        // The arrangement (0, 0)-(120, 100) ... (40, 40)-(100, 80): 120 x 120.
        const QSize client = form.CanvasWindow->viewport()->size();
        const double ratio = std::max(120.0 / client.width(), 120.0 / client.height());
        // The start zoom is the reduction that fits it with room: a 500 x 300 view gives ratio 0.4
        // and 0 + 2 = 2 steps, hence 1:2; ratio 1.05 also gives 2 steps.
        const int steps = int(ratio) + (ratio - int(ratio) <= 0.1 ? 1 : 2);
        QCOMPARE(form.Composer.Zoom, NormalizePanoramaZoom(-steps));
        QCOMPARE(form.windowTitle(), QStringLiteral("Panorama (1:%1)").arg(std::abs(form.Composer.Zoom)));

        // The bars' tracks start where the canvas starts.
        const QPoint canvasOrigin = Canvas()->mapTo(&form, QPoint(0, 0));
        // OriginOffset is where a bar's track begins inside it; mapped into form coordinates it
        // must line up with the canvas origin.
        QCOMPARE(form.HorzTrackSizeBar->mapTo(&form, QPoint(form.HorzTrackSizeBar->OriginOffset(), 0)).x(),
                 canvasOrigin.x());
        QCOMPARE(form.VertTrackSizeBar->mapTo(&form, QPoint(0, form.VertTrackSizeBar->OriginOffset())).y(),
                 canvasOrigin.y());
    }

    void zoomButtonsAndTitle() {
        TPanoramaForm& form = Show();
        form.SetZoom(1);
        QCOMPARE(form.windowTitle(), QStringLiteral("Panorama (1:1)"));
        // Going out from 1:1 skips -1; the two ZoomIn calls then go -2 to 1 to 2, titled 2:1.
        form.ZoomOut();
        QCOMPARE(form.Composer.Zoom, -2);
        form.ZoomIn();
        form.ZoomIn();
        QCOMPARE(form.windowTitle(), QStringLiteral("Panorama (2:1)"));
        form.tbZoom1to1->click();
        QCOMPARE(form.Composer.Zoom, 1);
    }

    void zoomToolsByClickAndBand() {
        TPanoramaForm& form = Show();
        form.SetZoom(1);
        form.tbZoomIn->click();
        QCOMPARE(form.ToolMode, uint8_t(PanoramaZoomInTool));
        // A band of 2 window pixels is a click: one step in, centred there.
        Drag(QPoint(30, 30), QPoint(32, 32));
        QCOMPARE(form.Composer.Zoom, 2);
        form.SetZoom(1);
        form.CanvasWindow->horizontalScrollBar()->setValue(0);
        form.CanvasWindow->verticalScrollBar()->setValue(0);
        // A band of 40 x 30 canvas pixels fills the view as far as a whole factor allows.
        Drag(QPoint(10, 10), QPoint(50, 40));
        const QSize client = Canvas()->size();
        const int factor = std::min(client.width() / 40, client.height() / 30);
        QCOMPARE(form.Composer.Zoom, std::max(factor, 2));

        form.SetZoom(1);
        form.tbZoomOut->click();
        // With the zoom-out tool a single left click goes one step out, from 1:1 to 1:2.
        QTest::mouseClick(Canvas(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(form.Composer.Zoom, -2);
        // Right clicks do nothing.
        QTest::mouseClick(Canvas(), Qt::RightButton, {}, QPoint(20, 20));
        QCOMPARE(form.Composer.Zoom, -2);
    }

    void zoomRectangleLargerThanTheViewKeepsTheZoom() {
        TPanoramaForm& form = Show();
        form.SetZoom(-2);
        const QSize client = Canvas()->size();
        // Showing this rectangle would need 1:8 or more; the zoom stays at 1:2.
        form.ZoomToRect(TRect{0, 0, 4 * client.width(), 4 * client.height()});
        QCOMPARE(form.Composer.Zoom, -2);
    }

    void handDragMovesAnImageAndStopsAtTheOrigin() {
        TPanoramaForm& form = Show();
        form.SetZoom(-2);
        // Green lies at (20, 20): window (10, 10) at 1:2; its uncovered part
        // below red starts at canvas y 80, window y 40.
        Drag(QPoint(20, 50), QPoint(30, 60));
        // Press at canvas (40, 100) grabs green, which comes to the front; 10 window pixels are 20
        // canvas pixels at 1:2, so green moves from 20 to 40.
        QCOMPARE(Current(), 1);
        QCOMPARE(form.Composer.Records[0].Left, 40);
        QCOMPARE(form.Composer.Records[0].Top, 40);
        // Past the canvas origin the image stops with its corner on it.
        Drag(QPoint(30, 60), QPoint(1, 1));
        QCOMPARE(form.Composer.Records[0].Left, 0);
        QCOMPARE(form.Composer.Records[0].Top, 0);

        // Clicking empty canvas grabs nothing; the drag moves nothing.
        const std::vector<TImagePanoramaData> before = form.Composer.Records;
        // At 1:2 the 120 x 120 arrangement fills only 60 x 60 window pixels, so the bottom-right
        // corner is empty canvas.
        Drag(QPoint(Canvas()->width() - 5, Canvas()->height() - 5), QPoint(10, 10));
        for (std::size_t i = 0; i < before.size(); ++i) {
            QCOMPARE(form.Composer.Records[i].Index, before[i].Index);
            QCOMPARE(form.Composer.Records[i].Left, before[i].Left);
        }
    }

    void frameOneBringsToFrontWithoutMoving() {
        TPanoramaForm& form = Show();
        form.SetZoom(1);
        form.btHandPoint->click();
        // Blue, at the back, is moved clear of the others and clicked.
        form.Composer.Records[2].Left = 130;
        // Blue spans canvas x 130..190, y 40..80; the press lands inside it, and the drag leaves
        // every position unchanged.
        Drag(QPoint(185, 75), QPoint(220, 110));
        QCOMPARE(Current(), 2);
        QCOMPARE(form.Composer.Records[0].Left, 130);
        QCOMPARE(form.ListView->currentItem()->text(), QStringLiteral("blue.png"));
        // The press lay in the right and lower halves of its frame.
        QCOMPARE(form.HorzTrackSizeBar->ThumbSide(), TTrackSizeBar::thsBorder2);
        QCOMPARE(form.VertTrackSizeBar->ThumbSide(), TTrackSizeBar::thsBorder2);
    }

    void arrowKeysMoveByOneWindowPixelAtReductions_data() {
        // Step is in canvas pixels: at 1:3 one window pixel is three canvas pixels; at 1:1 and 4:1
        // an arrow moves one image pixel.
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("step");
        QTest::newRow("1:3") << -3 << 3;
        QTest::newRow("1:1") << 1 << 1;
        QTest::newRow("4:1") << 4 << 1;
    }

    void arrowKeysMoveByOneWindowPixelAtReductions() {
        QFETCH(int, zoom);
        QFETCH(int, step);
        TPanoramaForm& form = Show();
        form.SetZoom(zoom);
        form.ListView->setFocus();
        TImagePanoramaData& red = form.Composer.Records[0];
        red.Left = 30;
        red.Top = 30;
        QTest::keyClick(form.ListView, Qt::Key_Right);
        QCOMPARE(red.Left, 30 + step);
        QTest::keyClick(form.ListView, Qt::Key_Up);
        QCOMPARE(red.Top, 30 - step);
        // The list never sees the arrows: its current row stays.
        QCOMPARE(form.ListView->currentRow(), 0);
        // Forty steps left from 30 + step go past zero, and the position stops at the origin.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(form.ListView, Qt::Key_Left);
        QCOMPARE(red.Left, 0);
    }

    void ctrlArrowsMoveTheActiveBorder() {
        TPanoramaForm& form = Show();
        form.SetZoom(2);
        form.HorzTrackSizeBar->SetThumbSide(TTrackSizeBar::thsBorder1);
        // At 2:1 with the left border active, Ctrl+Right moves frame Left from 0 to 1.
        QTest::keyClick(&form, Qt::Key_Right, Qt::ControlModifier);
        // Two window pixels are one image pixel at 2:1.
        QCOMPARE(form.HorzTrackSizeBar->Increment(), 2);
        QCOMPARE(form.Composer.Records[0].Frame, (TRect{1, 0, 120, 80}));
        form.VertTrackSizeBar->SetThumbSide(TTrackSizeBar::thsBorder2);
        // With the lower border active, Ctrl+Up moves frame Bottom from 80 to 79.
        QTest::keyClick(&form, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(form.Composer.Records[0].Frame, (TRect{1, 0, 120, 79}));
        // Back to the image's last row: the whole image again.
        QTest::keyClick(&form, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(form.Composer.Records[0].Frame, (TRect{1, 0, 120, 80}));
        // Border2 is the frame end in window pixels minus one: 80 rows at 2:1 give 160, so 159.
        QCOMPARE(form.VertTrackSizeBar->Border2(), 159);
        // Ctrl with an arrow never moves the image.
        QCOMPARE(form.Composer.Records[0].Left, 0);
    }

    void barsShowTheCurrentImage() {
        TPanoramaForm& form = Show();
        form.SetZoom(-2);
        // Blue is moved to the front; its record at (40,40), 60 x 40, is then Records[0] and what
        // the bars follow.
        form.Composer.BringToFront(form.Composer.Find(2));
        form.Composer.Records[0].Frame = TRect{10, 4, 50, 40};
        form.CanvasWindow->viewport()->repaint();
        const TTrackSizeBar* h = form.HorzTrackSizeBar;
        const TTrackSizeBar* v = form.VertTrackSizeBar;
        // At 1:2: start 40 / 2 = 20, range 60 / 2 = 30, border1 10 / 2 = 5 and border2 50 / 2 - 1
        // = 24; vertically 40 / 2 = 20, 4 / 2 = 2 and 40 / 2 - 1 = 19.
        QCOMPARE(h->StartPosition(), 20);
        QCOMPARE(h->Range(), 30);
        QCOMPARE(h->Border1(), 5);
        QCOMPARE(h->Border2(), 24);
        QCOMPARE(h->Increment(), 1);
        QCOMPARE(v->StartPosition(), 20);
        QCOMPARE(v->Range(), 20);
        QCOMPARE(v->Border1(), 2);
        QCOMPARE(v->Border2(), 19);
        QCOMPARE(form.ListView->currentRow(), 2);
    }

    void uncheckedListItemsDoNotBecomeCurrent() {
        TPanoramaForm& form = Show();
        QListWidgetItem* green = form.ListView->item(1);
        green->setCheckState(Qt::Unchecked);
        // Unchecking green excludes it and moves it to the back of the stacking order.
        QCOMPARE(form.Composer.Records.back().Index, 1);
        QVERIFY(!form.Composer.Records.back().Included);

        const QRect greenRect = form.ListView->visualItemRect(green);
        QTest::mouseClick(form.ListView->viewport(), Qt::LeftButton, {}, greenRect.center());
        QCOMPARE(Current(), 0);
        // QTRY_COMPARE keeps processing events until the row matches or a timeout passes, as the
        // list may update its current row later.
        QTRY_COMPARE(form.ListView->currentRow(), 0);

        green->setCheckState(Qt::Checked);
        // Re-checking includes green and brings it to the front, making it current.
        QCOMPARE(Current(), 1);
        QTRY_COMPARE(form.ListView->currentRow(), 1);

        // A checked item that is clicked becomes current.
        QTest::mouseClick(form.ListView->viewport(), Qt::LeftButton, {},
                          form.ListView->visualItemRect(form.ListView->item(2)).center());
        QCOMPARE(Current(), 2);
    }

    void canvasPaintsFrontFirstAndWhiteElsewhere() {
        TPanoramaForm& form = Show();
        form.SetZoom(1);
        form.CanvasWindow->horizontalScrollBar()->setValue(0);
        form.CanvasWindow->verticalScrollBar()->setValue(0);
        // Red (front) covers green at (30, 30); green shows below red.
        QCOMPARE(CanvasColour(form, QPoint(30, 30)), QColor(Qt::red));
        QCOMPARE(CanvasColour(form, QPoint(30, 90)), QColor(Qt::green));
        QCOMPARE(CanvasColour(form, QPoint(125, 10)), QColor(Qt::white));
        // A frame trims what shows.
        form.Composer.Records[0].Frame = TRect{0, 0, 20, 80};
        Canvas()->update();
        // Red's frame now ends at x 20, so green shows through at (30, 30).
        QCOMPARE(CanvasColour(form, QPoint(30, 30)), QColor(Qt::green));
        // Left out, an image is not painted.
        form.ListView->item(1)->setCheckState(Qt::Unchecked);
        // With red trimmed and green excluded, nothing covers (30, 30); blue starts at 40.
        QCOMPARE(CanvasColour(form, QPoint(30, 30)), QColor(Qt::white));
        // At 1:3 window x 6 stands for canvas x 18 and x 7 for canvas x 21:
        // green, now in front from canvas x 20, starts at window x 7.
        form.ListView->item(1)->setCheckState(Qt::Checked);
        // Re-checking put green in front, so Records[1] is now red, restored to its whole 120 x 80
        // frame.
        form.Composer.Records[1].Frame = TRect{0, 0, 120, 80};
        form.SetZoom(-3);
        QCOMPARE(CanvasColour(form, QPoint(6, 10)), QColor(Qt::red));
        QCOMPARE(CanvasColour(form, QPoint(7, 10)), QColor(Qt::green));
    }

    void frameAllTrimsEveryImageWhenLeft() {
        TPanoramaForm& form = Show();
        form.SetZoom(1);
        form.CanvasWindow->horizontalScrollBar()->setValue(0);
        form.btFrameAll->click();
        // Frame All starts from the extent of all included images, here 120 x 120.
        QCOMPARE(form.Composer.GlobalFrame, (TRect{0, 0, 120, 120}));
        QCOMPARE(form.HorzTrackSizeBar->Range(), 120);
        QCOMPARE(form.HorzTrackSizeBar->Border2(), 119);
        // A press in the left half picks the left border.
        QTest::mouseClick(Canvas(), Qt::LeftButton, {}, QPoint(10, 100));
        QCOMPARE(form.HorzTrackSizeBar->ThumbSide(), TTrackSizeBar::thsBorder1);
        for (int i = 0; i < 25; ++i)
            form.HorzTrackSizeBar->StepForward();
        // At 1:1 each step moves the left border one canvas pixel, so 25 steps give Left 25.
        QCOMPARE(form.Composer.GlobalFrame.Left, 25);
        // Painting keeps to the global frame.
        QCOMPARE(CanvasColour(form, QPoint(10, 10)), QColor(Qt::white));
        QCOMPARE(CanvasColour(form, QPoint(30, 10)), QColor(Qt::red));
        // Switching tools applies the global frame: green at (20,20) gets left 25 - 20 = 5, and
        // blue at 40 lies wholly inside, so it stays whole.
        form.btHand->click();
        QVERIFY(IsEmptyPanoramaRect(form.Composer.GlobalFrame));
        QCOMPARE(form.Composer.Records[0].Frame, (TRect{25, 0, 120, 80}));
        QCOMPARE(form.Composer.Records[1].Frame, (TRect{5, 0, 100, 100}));
        QCOMPARE(form.Composer.Records[2].Frame, (TRect{0, 0, 60, 40}));
    }

    void startAppliesTheGlobalFrameAndCancelLeavesIt() {
        TPanoramaForm& form = Show();
        form.btFrameAll->click();
        form.Composer.GlobalFrame = TRect{0, 0, 50, 50};
        // Start applies the global frame before accepting: red at the origin gets exactly
        // (0,0)-(50,50), and the composition is 50 wide.
        form.btOK->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.Composer.Records[0].Frame, (TRect{0, 0, 50, 50}));
        std::unique_ptr<TDIBImage> result;
        QCOMPARE(form.Composer.Compose(result), PanoramaDone);
        QCOMPARE(result->Width(), 50);

        // A new form replaces the accepted one.
        TPanoramaForm& second = Show();
        second.btCancel->click();
        QCOMPARE(second.result(), int(QDialog::Rejected));
    }

    // Every kind of anchor gives back the point it was taken from while
    // nothing moved.
    void examplePointsRoundTrip_data() {
        QTest::addColumn<int>("zoom");
        QTest::newRow("1:1") << 1;
        QTest::newRow("1:2") << -2;
    }

    void examplePointsRoundTrip() {
        QFETCH(int, zoom);
        TPanoramaForm& form = Show();
        form.SetZoom(zoom);
        form.Composer.Records[0].Frame = TRect{10, 10, 100, 70};
        // Repainting updates the bars for the new frame so their thumb areas are not empty.
        form.CanvasWindow->viewport()->repaint();
        const auto global = [](QWidget* widget, QPoint point) { return widget->mapToGlobal(point); };
        const TTrackSizeBar* h = form.HorzTrackSizeBar;
        const TTrackSizeBar* v = form.VertTrackSizeBar;
        QVERIFY(!h->ThumbHitArea().isEmpty());
        QVERIFY(!v->ThumbHitArea().isEmpty());
        const struct {
            QPoint Screen;
            int Kind;
        } cases[] = {
            {global(form.btCancel, QPoint(3, 3)), AnchorButtonPanel},
            {global(form.ListView->viewport(), QPoint(5, 5)), AnchorListView},
            {global(Canvas(), QPoint(40, 30)), AnchorCanvas},
            {global(v->ArrowButtons(), QPoint(3, 3)), AnchorBottomLeft},
            {global(const_cast<TTrackSizeBar*>(v), v->ThumbHitArea().center()), AnchorVerticalThumb},
            {global(h->ArrowButtons(), QPoint(3, 3)), AnchorTopRight},
            {global(const_cast<TTrackSizeBar*>(h), h->ThumbHitArea().center()), AnchorHorizontalThumb},
            {global(form.StatusBar, QPoint(5, 5)), AnchorBottomLeft},
            {global(form.btHelp, QPoint(2, 2)), AnchorTopLeft},
        };
        for (const auto& c : cases) {
            const TPanoramaPoint point = form.EncodePoint(c.Screen);
            QCOMPARE(int(point.Locator.AnchorKind()), c.Kind);
            QCOMPARE(point.Locator.Zoom(), zoom);
            // Scale 0 marks an axis given in canvas units: both for the canvas, only x for the
            // horizontal thumb and only y for the vertical one; every other anchor keeps scale 1.
            const bool canvasX = c.Kind == AnchorCanvas || c.Kind == AnchorHorizontalThumb;
            const bool canvasY = c.Kind == AnchorCanvas || c.Kind == AnchorVerticalThumb;
            QCOMPARE(point.ScaleX, uint8_t(canvasX ? 0 : 1));
            QCOMPARE(point.ScaleY, uint8_t(canvasY ? 0 : 1));
            // With nothing moved in between, decoding returns the exact screen point that was
            // encoded.
            QCOMPARE(form.DecodePoint(point), c.Screen);
        }
    }

    // Decoding a canvas point recorded at a reduction restores that zoom and
    // scrolls the point into view, away from the far edges.
    void decodingScrollsACanvasPointIntoView() {
        TPanoramaForm& form = Show();
        // Moving blue far out makes the canvas larger than the view, so the point needs scrolling.
        form.Composer.Records[2].Left = 2000;
        form.Composer.Records[2].Top = 1500;
        form.SetZoom(1);
        form.CanvasWindow->horizontalScrollBar()->setValue(0);
        form.CanvasWindow->verticalScrollBar()->setValue(0);
        TPanoramaPoint point;
        point.X = 2030;
        point.Y = 1520;
        point.ScaleX = point.ScaleY = 0;
        point.Locator.SetAnchorKind(AnchorCanvas);
        point.Locator.SetZoom(-2);
        const QPoint screen = form.DecodePoint(point);
        QCOMPARE(form.Composer.Zoom, -2);
        const QPoint inCanvas = Canvas()->mapFromGlobal(screen);
        QCOMPARE(inCanvas.x(), Canvas()->width() - 42);
        // At 1:2 the point lies within the view vertically, and mapping the window position back
        // gives the recorded canvas point.
        QVERIFY(inCanvas.y() >= 0 && inCanvas.y() <= Canvas()->height() - 40);
        QCOMPARE(form.WindowToCanvas(inCanvas).X, 2030);
        QCOMPARE(form.WindowToCanvas(inCanvas).Y, 1520);
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(PanoramaFormTest)

#include "panorama_form_qtest.moc"
