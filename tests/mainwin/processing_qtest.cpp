// SPDX-License-Identifier: GPL-3.0-or-later
// Start and Repeat from the main window: where results go, when Cancel is
// offered, what Repeat remembers, and the warnings of runs that cannot start.

#include "ReferenceCorrection.h"
#include "engine/TestImages.h"
#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "imagewin/PalettePanel.h"
#include "mainwin/ColCorParam.h"
#include "mainwin/MDIParent.h"
#include "mainwin/Progress.h"
#include "mainwin/RealEdit.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "RecordingBoxes.h"
#include "GoOnQuestions.h"
#include "SandboxedTestMain.h"

#include <cstring>

// The engine asks for its tables with allocations that may fail.
#include "ReplacedAllocation.h"

namespace {

using testimages::Pixel;
using testimages::PixelBytes;
using testimages::SetPixel;

// Gray with graded bright and dark specks: an automatic correction has
// something to stretch.
std::unique_ptr<TDIBImage> SpeckledImage() {
    // The base is a gradient with R = 90 + x (90..129), G = 100 + y (100..129) and B = 110. The
    // specks are placed outside that range on purpose.
    auto image = testimages::Blank(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            SetPixel(*image, x, y, ColorTriple(uint8_t(90 + x), uint8_t(100 + y), 110));
    // Eight bright specks on row 5 and eight dark ones on row 25, at x = 2, 6, ..., 30, each one
    // step dimmer or brighter than the last. The fifth (i = 4) sits at x = 18 with (226, 216, 206)
    // and (24, 29, 34); these are the pixels the tests check.
    for (int i = 0; i < 8; ++i) {
        SetPixel(*image, 4 * i + 2, 5, ColorTriple(uint8_t(230 - i), uint8_t(220 - i), uint8_t(210 - i)));
        SetPixel(*image, 4 * i + 2, 25, ColorTriple(uint8_t(20 + i), uint8_t(25 + i), uint8_t(30 + i)));
    }
    return image;
}

// The main window with the progress captions of each run written down.
class TRecordingMainWindow : public TfrmMDIParent {
public:
    // Each call is written down first and then passed on to the main window, so the real progress
    // window still appears; the Cancel rows of the correction test press its button through
    // ProgressWindow().
    void ShowProgress(const QString& caption, bool cancelAllowed) override {
        Captions.append(caption);
        CancelAllowed.append(cancelAllowed);
        TfrmMDIParent::ShowProgress(caption, cancelAllowed);
    }
    // The two lists run in step: entry i of Captions and entry i of CancelAllowed come from the
    // same ShowProgress call, one pair per progress step of a run.
    QStringList Captions;
    QList<bool> CancelAllowed;
};

// Looks the text up in the loaded language. Expected captions and warnings therefore follow the
// language files of the program directory that init sets.
QString Text(const TTextId& id) {
    return Language().GetText(id);
}

} // namespace

class ProcessingTest : public QObject {
    Q_OBJECT

private:
    // Made anew by Open in each test and closed and freed in cleanup, so no run's remembered
    // corrections or settings reach the next test.
    std::unique_ptr<TRecordingMainWindow> Window;
    TGoOnQuestions Answers;
    TRecordingBoxes Boxes;
    // The message box handler that was in place before init, put back by cleanup.
    TMessageBoxHandler* PreviousBoxes = nullptr;

    TRecordingMainWindow& Open(bool newWindow) {
        Window = std::make_unique<TRecordingMainWindow>();
        Window->ShowTechniquesAtStart = false;
        Window->resize(1000, 700);
        // QVERIFY returns from the function it is written in. Inside this lambda it leaves only
        // the lambda, so Open can still return its reference while the failure is recorded.
        [&] { QVERIFY(Window->Initialise()); }();
        Window->show();
        // CreateNewWindow decides whether Start writes its result into a new window or into the
        // source. WindowCount reads the outcome back.
        Window->ConfigSettings.CreateNewWindow = newWindow;
        Window->ConfigSettings.ProgressDelay = 0;
        Window->Questions = &Answers;
        return *Window;
    }

    // As the user chooses it from the list.
    void ChooseOperation(int operation) {
        // Setting the index from code does not emit activated, which Qt sends only on user
        // interaction. The signal is therefore emitted by hand, so the window reacts as it would
        // to a choice from the list.
        Window->cmbImageOperation->setCurrentIndex(operation);
        emit Window->cmbImageOperation->activated(operation);
    }

    // The number of open image windows. A run that writes into a new window raises it by one.
    int WindowCount() const { return Window->ImageWindows().size(); }

    // Repeat on another image whose own extremes would give another
    // correction; null when Repeat was not offered.
    TfrmMDIChild* RepeatOnAnotherImage() {
        // The added (250, 250, 250) pixel is brighter than every speck, so measuring this image
        // anew would give a higher white point than the first image gave.
        auto other = SpeckledImage();
        SetPixel(*other, 0, 0, ColorTriple(250, 250, 250));
        TfrmMDIChild* second = Window->CreateImageWindow(std::move(other));
        Window->MdiArea()->setActiveSubWindow(second);
        // UpdateCommands recomputes which commands are enabled for the newly active window.
        // Without it tbRepeat would still show the state it had for the previous window.
        Window->UpdateCommands();
        if (!Window->tbRepeat->isEnabled())
            return nullptr;
        // Runs Repeat on the active window, as the Repeat button does.
        Window->btStartLikeLastClick();
        return second;
    }

private slots:
    // Runs before every test. It points the program at the data directory, so the language texts
    // load, and routes message boxes into Boxes.
    void init() {
        TfrmMDIParent::SetProgramDirectory(QStringLiteral(HUEBROOK_DATA_DIR));
        Boxes.Texts.clear();
        PreviousBoxes = SetMessageBoxHandler(&Boxes);
    }

    // Every image is marked saved before the window closes, so closing meets no unsaved image. The
    // handler is restored even if no window was opened.
    void cleanup() {
        if (Window) {
            for (QMdiSubWindow* sub : Window->MdiArea()->subWindowList())
                static_cast<TfrmMDIChild*>(sub)->Saved = true;
            Window->close();
            Window.reset();
        }
        SetMessageBoxHandler(PreviousBoxes);
    }

    // Four rows: in place or into a new window, each with and without a Cancel press.
    void correctImageInPlaceOrIntoANewWindow_data() {
        QTest::addColumn<bool>("newWindow");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("in place") << false << false;
        QTest::newRow("in place, Cancel pressed") << false << true;
        QTest::newRow("new window") << true << false;
        QTest::newRow("new window, cancelled") << true << true;
    }

    void correctImageInPlaceOrIntoANewWindow() {
        QFETCH(bool, newWindow);
        QFETCH(bool, cancel);
        TRecordingMainWindow& w = Open(newWindow);
        ChooseOperation(OperationCorrectImage);
        w.SetGamma(1.3L);
        TfrmMDIChild* source = w.CreateImageWindow(SpeckledImage());
        source->Saved = true;
        const std::vector<uint8_t> before = PixelBytes(source->Image());
        // The single shot fires once the event loop runs inside tbStartClick, that is, while the
        // progress window is up. In place Cancel is not enabled (CancelAllowed is {newWindow}), so
        // the "in place, Cancel pressed" row runs to the end just like "in place".
        if (cancel)
            QTimer::singleShot(0, &w, [&w] {
                // The user can only press what is enabled.
                if (w.ProgressWindow()->CancelEnabled())
                    w.ProgressWindow()->btCancelClick();
            });
        w.tbStartClick();

        // Exactly one progress step, whether the run ends, is cancelled or works in place.
        QCOMPARE(w.Captions, QStringList{Text(text::common::ProgressProcessImage)});
        QCOMPARE(w.CancelAllowed, QList<bool>{newWindow});
        // Checked for every row, the cancelled new-window row included: the correction is kept for
        // Repeat even when its result is thrown away.
        QVERIFY2(w.RepeatSlots[OperationCorrectImage], "the correction is remembered once built");
        QVERIFY(!w.Busy);
        // Only a cancelled run into a new window leaves no result. In that case gamma stays at 1.3
        // and the source stays byte for byte the same and still saved. A finished run resets gamma
        // to 1.0.
        const bool produced = !(newWindow && cancel);
        QCOMPARE(WindowCount(), newWindow && produced ? 2 : 1);
        QCOMPARE(double(w.edtGamma->GetValue()), produced ? 1.0 : 1.3);
        QCOMPARE(w.ConfigSettings.Gamma, produced ? 1.0f : 1.3f);
        if (!produced) {
            QCOMPARE(PixelBytes(source->Image()), before);
            QVERIFY(source->Saved);
            return;
        }
        // The result is the newest window when one was made, otherwise the source itself.
        TfrmMDIChild* result = newWindow ? w.ImageWindows().constLast() : source;
        QVERIFY(result != source || !source->Saved);
        // The source keeps its bytes exactly when the result went into a new window.
        QCOMPARE(PixelBytes(source->Image()) == before, newWindow);
        QVERIFY(result->Image().Corrected);
        // The fifth bright speck becomes white and the fifth dark one black.
        QCOMPARE(Pixel(result->Image(), 18, 5), ColorTriple(255, 255, 255));
        QCOMPARE(Pixel(result->Image(), 18, 25), ColorTriple(0, 0, 0));
        if (newWindow)
            QVERIFY(result->FileName.startsWith(Text(text::common::NewUntitledName).section('%', 0, 0)));
    }

    // The whole path from the Start button: reference regions on the image,
    // the working parameters of the main window, the run in place, the
    // points written back; against a second computation made independently.
    void correctImageInPlaceMatchesTheReferenceComputation() {
        TRecordingMainWindow& w = Open(false);
        ChooseOperation(OperationCorrectImage);
        w.SetGamma(1.3L);
        // These levels, with the gamma above, are the same values handed to the reference
        // computation below. Both sides must agree or the comparison means nothing.
        w.ConfigSettings.WhiteLevel = 1;
        w.ConfigSettings.BlackLevel = 2;
        w.ConfigSettings.ContrastBlack = 0;
        // A 30×20 gradient: R = 60 + 5x (60..205), G = 50 + 6y (50..164), B = 140 − 2x + y.
        auto image = testimages::Blank(30, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                SetPixel(*image, x, y,
                         ColorTriple(uint8_t(60 + 5 * x), uint8_t(50 + 6 * y), uint8_t(140 - 2 * x + y)));
        // A bright patch at x 20..27 and y 2..5, followed by a dark patch at x 2..7 and y 14..17.
        // The regions added below cover exactly these rectangles.
        for (int y = 2; y < 6; ++y)
            for (int x = 20; x < 28; ++x)
                SetPixel(*image, x, y, ColorTriple(uint8_t(230 + (x + y) % 7), uint8_t(224 + x % 5), 205));
        for (int y = 14; y < 18; ++y)
            for (int x = 2; x < 8; ++x)
                SetPixel(*image, x, y, ColorTriple(uint8_t(25 + x), 18, uint8_t(40 + y % 3)));
        // The white and black points are measured before the image goes into its window. The
        // reference then receives the same WhitePoint and BlackPoint the run starts from.
        image->ComputeBlackWhitePoints();
        TfrmMDIChild* window = w.CreateImageWindow(std::move(image));
        window->Regions.Add(testimages::MakeRegion(RegionWhite, TRect{20, 2, 28, 6}));
        window->Regions.Add(testimages::MakeRegion(RegionBlack, TRect{2, 14, 8, 18}));

        const TDIBImage& before = window->Image();
        // The reference gets row 0 and a negative stride, so it steps from one row to the next by
        // moving Stride bytes back in memory.
        referencecorrection::Pixels pixels{before.Row(0), -std::ptrdiff_t(before.Stride()), 30, 20};
        // The same white and black rectangles as the image's regions, with no third region.
        referencecorrection::Regions regions{TRect{20, 2, 28, 6}, TRect{2, 14, 8, 18}, std::nullopt};
        referencecorrection::Settings settings;
        settings.WhiteLevel = 1;
        settings.BlackLevel = 2;
        settings.ContrastBlack = false;
        settings.Gamma = 1.3f;
        settings.AutoCorrection = true;
        const referencecorrection::Result expected = referencecorrection::CorrectWithRegions(
            pixels, before.WhitePoint, before.BlackPoint, regions, settings, {});
        QVERIFY(expected.Status == referencecorrection::Outcome::Built);
        // Makes sure the reference actually changes the image, so equality after Start cannot come
        // from a run that did nothing.
        QVERIFY(expected.Corrected != PixelBytes(before));

        w.tbStartClick();
        // Compared byte for byte, together with the new white and black points below.
        QCOMPARE(PixelBytes(window->Image()), expected.Corrected);
        QCOMPARE(window->Image().WhitePoint, expected.NewWhitePoint);
        QCOMPARE(window->Image().BlackPoint, expected.NewBlackPoint);
        QVERIFY(window->Image().Corrected);
        QVERIFY(!window->Saved);
    }

    void repeatAppliesTheRememberedCorrectionToAnotherImage() {
        TRecordingMainWindow& w = Open(false);
        ChooseOperation(OperationCorrectImage);
        TfrmMDIChild* first = w.CreateImageWindow(SpeckledImage());
        w.tbStartClick();

        TfrmMDIChild* second = RepeatOnAnotherImage();
        QVERIFY(second);
        // One caption for Start and one for Repeat.
        QCOMPARE(w.Captions.size(), 2);
        // Measured anew, the added bright pixel would push the fifth speck
        // below the white point; the remembered tables still make it white.
        QCOMPARE(Pixel(second->Image(), 18, 5), ColorTriple(255, 255, 255));
        // The two images differ only at (0, 0). Equal pixels elsewhere show that the first image's
        // tables were applied unchanged.
        QCOMPARE(Pixel(second->Image(), 5, 10), Pixel(first->Image(), 5, 10));
    }

    // A preset saved after "Correct image" brings back the correction
    // parameters, the collection and the correction itself, which Repeat then
    // applies; a file that is no preset changes nothing and says so.
    void presetCarriesParametersCollectionAndCorrection() {
        TRecordingMainWindow& w = Open(false);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString path = scratch.filePath(QStringLiteral("speckles.hbp"));
        // The same path is given for saving and for loading, whichever way the question is asked.
        w.AskPresetFileName = [&](bool) { return path; };
        ChooseOperation(OperationCorrectImage);
        w.ConfigSettings.WhiteLevel = LevelMean;
        w.ColCorParam->ShowSettings();
        w.AddCollectionColour(200, 150, 40, QStringLiteral("marigold"));
        TfrmMDIChild* first = w.CreateImageWindow(SpeckledImage());
        w.tbStartClick();
        w.mnSavePresetAs->trigger();
        QVERIFY(QFileInfo::exists(path));

        // Everything changed, then the preset loaded.
        w.ConfigSettings.WhiteLevel = LevelSupersoft;
        w.ColCorParam->ShowSettings();
        w.cmpPalette->Colors().Clear();
        w.cmpPalette->SetModified(false);
        w.RepeatSlots[OperationCorrectImage].reset();
        w.mnLoadPreset->trigger();
        QCOMPARE(w.ConfigSettings.WhiteLevel, uint8_t(LevelMean));
        QCOMPARE(w.ColCorParam->cmbWhiteLevel->currentIndex(), int(LevelMean));
        QCOMPARE(w.cmpPalette->Colors().Count(), 1);
        QCOMPARE(w.cmpPalette->Colors()[0]->Comment, std::string("marigold"));
        QVERIFY(w.RepeatSlots[OperationCorrectImage]);

        TfrmMDIChild* second = RepeatOnAnotherImage();
        QVERIFY(second);
        QCOMPARE(Pixel(second->Image(), 5, 10), Pixel(first->Image(), 5, 10));
        QVERIFY(Boxes.Texts.isEmpty());

        // The preset is overwritten with content that is not a preset. Loading it must leave
        // WhiteLevel at LevelDeep and show one ErrorNotPreset box.
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("HBPAL not a preset");
        damaged.close();
        w.ConfigSettings.WhiteLevel = LevelDeep;
        w.mnLoadPreset->trigger();
        QCOMPARE(w.ConfigSettings.WhiteLevel, uint8_t(LevelDeep));
        QCOMPARE(Boxes.Texts, QStringList{Text(text::common::ErrorNotPreset)});
    }

    void repeatFillLayerKeepsTheColourOfTheFirstRun() {
        TRecordingMainWindow& w = Open(false);
        ChooseOperation(OperationFillLayer);
        auto picture = [] {
            auto image = testimages::Blank(20, 10);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 20; ++x)
                    SetPixel(*image, x, y, x < 10 ? ColorTriple(200, 60, 40) : ColorTriple(40, 90, 200));
            return image;
        };
        TfrmMDIChild* first = w.CreateImageWindow(picture());
        first->Regions.Add(testimages::MakeRegion(RegionLayerArea, TRect{2, 2, 6, 6}));
        // The three bytes 0x10, 0xF0, 0x20 become the fill colour of this first run.
        std::memcpy(w.ConfigSettings.PaletteColor, "\x10\xF0\x20", 3);
        // Through the buttons, as the user runs it.
        w.UpdateCommands();
        // Repeat stays disabled until a run of this operation has been remembered.
        QVERIFY(!w.tbRepeat->isEnabled());
        w.tbStart->trigger();
        // Pixel (0, 0) lies outside the region rectangle yet takes the fill colour: the layer is
        // the red half picked through the region. The blue half at x = 15 stays as it was.
        QCOMPARE(Pixel(first->Image(), 0, 0), ColorTriple(0x10, 0xF0, 0x20));
        QCOMPARE(Pixel(first->Image(), 15, 0), ColorTriple(40, 90, 200));

        // The palette colour changes before Repeat, but the repeated fill still uses the colour of
        // the first run.
        std::memcpy(w.ConfigSettings.PaletteColor, "\x00\x00\xFF", 3);
        TfrmMDIChild* second = w.CreateImageWindow(picture());
        w.MdiArea()->setActiveSubWindow(second);
        w.UpdateCommands();
        w.tbRepeat->trigger();
        QCOMPARE(Pixel(second->Image(), 9, 9), ColorTriple(0x10, 0xF0, 0x20));
        QCOMPARE(Pixel(second->Image(), 15, 0), ColorTriple(40, 90, 200));
        // Neither the in-place fill nor its Repeat offers Cancel.
        QCOMPARE(w.CancelAllowed, (QList<bool>{false, false}));
    }

    void correctLayerChangesOnlyTheLayer() {
        TRecordingMainWindow& w = Open(false);
        ChooseOperation(OperationCorrectLayer);
        auto image = testimages::Blank(20, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                SetPixel(*image, x, y,
                         x < 10 ? ColorTriple(uint8_t(150 + y), 90, 60) : ColorTriple(60, 90, 150));
        TfrmMDIChild* window = w.CreateImageWindow(std::move(image));
        // The layer is to take a neutral gray of its own brightness.
        window->Regions.Add(
            testimages::MakeRegion(RegionLayerArea, TRect{1, 1, 5, 5}, RGBColor(128, 128, 128)));
        w.tbStartClick();
        QCOMPARE(w.Captions, QStringList{Text(text::common::ProgressCorrectLayer)});
        QVERIFY(window->RegionCurves.Present);
        const TColorTriple layer = Pixel(window->Image(), 3, 3);
        // Red and blue within 10 of each other means the reddish layer moved toward gray.
        QVERIFY2(std::abs(int(layer.R) - int(layer.B)) < 10, "the layer turned gray");
        QCOMPARE(Pixel(window->Image(), 15, 3), ColorTriple(60, 90, 150));
        QVERIFY(w.RepeatSlots[OperationCorrectLayer]);
        // The remembered correction keeps the layer mask, with rows in it, for Repeat.
        QVERIFY(w.RepeatSlots[OperationCorrectLayer]->Mask.HasRows());
    }

    void filterPassesEachWorkOnThePreviousResult() {
        TRecordingMainWindow& w = Open(true);
        ChooseOperation(OperationFilter);
        w.ConfigSettings.FilterPasses = 3;
        w.ConfigSettings.FilterRange = 0;
        // Isolated orange specks on blue: each speck is a run too short to be
        // thinned away, so it turns gray.
        auto image = testimages::Blank(20, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 20; ++x)
                SetPixel(*image, x, y,
                         (x % 5 == 0 && y % 2 == 0) ? ColorTriple(220, 140, 40) : ColorTriple(30, 60, 160));
        TfrmMDIChild* source = w.CreateImageWindow(std::move(image));
        source->Regions.Add(testimages::MakeRegion(RegionLayerArea, TRect{0, 0, 1, 1}));
        w.tbStartClick();
        const QString select = Text(text::common::ProgressSelectFilterColors);
        const QString gray = Text(text::common::ProgressProcessImage);
        // Each of the three passes shows two steps, colour selection and then processing, so six
        // captions in order.
        QCOMPARE(w.Captions, (QStringList{select, gray, select, gray, select, gray}));
        // Into a new window every step may be cancelled, because the source is not touched.
        QCOMPARE(w.CancelAllowed, (QList<bool>{true, true, true, true, true, true}));
        QCOMPARE(WindowCount(), 2);
        const TDIBImage& result = w.ImageWindows().constLast()->Image();
        QCOMPARE(Pixel(result, 5, 2), ColorTriple(220, 220, 220));
        QCOMPARE(Pixel(result, 6, 2), ColorTriple(30, 60, 160));
        // The source still shows orange: all passes worked on the new window's copy.
        QCOMPARE(Pixel(source->Image(), 5, 2), ColorTriple(220, 140, 40));

        // In place only the first selection, which changes nothing yet, may stop.
        w.Captions.clear();
        w.CancelAllowed.clear();
        w.ConfigSettings.CreateNewWindow = 0;
        w.MdiArea()->setActiveSubWindow(source);
        w.tbStartClick();
        // In place only the first selection may be cancelled, since later steps have already
        // changed the image. After the run the speck at (5, 2) is gray in the source itself.
        QCOMPARE(w.CancelAllowed, (QList<bool>{true, false, false, false, false, false}));
        QCOMPARE(Pixel(source->Image(), 5, 2), ColorTriple(220, 220, 220));
    }

    void filterReportsAShortageOfMemory() {
        TRecordingMainWindow& w = Open(false);
        ChooseOperation(OperationFilter);
        auto image = testimages::Blank(20, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 20; ++x)
                SetPixel(*image, x, y, ColorTriple(uint8_t(10 * x), 60, 160));
        const std::vector<uint8_t> before = PixelBytes(*image);
        TfrmMDIChild* source = w.CreateImageWindow(std::move(image));
        source->Regions.Add(testimages::MakeRegion(RegionLayerArea, TRect{0, 0, 1, 1}));
        // Nothrow allocations from 64 KiB up are made to fail during this run only. The limit is
        // reset right after the run, before the checks.
        testallocation::FailNothrowFrom = 64 * 1024;
        w.tbStartClick();
        testallocation::FailNothrowFrom = 0;
        QCOMPARE(Boxes.Texts, QStringList{Text(text::common::ErrorNoMemory)});
        // After the failure the image keeps its bytes, and the window is neither left busy nor
        // disabled.
        QVERIFY(PixelBytes(source->Image()) == before);
        QVERIFY(!w.Busy);
        QVERIFY(w.isEnabled());
    }

    void layerOperationsNeedRegions() {
        TRecordingMainWindow& w = Open(true);
        TRecordingBoxes& boxes = Boxes;
        w.CreateImageWindow(SpeckledImage());
        // None of these three operations has a region on the image, so each Start shows one
        // WarnNoRegions box. No window is made, no progress appears and nothing is remembered.
        for (int operation : {OperationCorrectLayer, OperationReplaceLayerColor, OperationFilter}) {
            ChooseOperation(operation);
            w.tbStartClick();
        }
        QCOMPARE(boxes.Texts, QStringList(3, Text(text::common::WarnNoRegions)));
        QCOMPARE(WindowCount(), 1);
        QVERIFY(w.Captions.isEmpty());
        QVERIFY(!w.RepeatSlots[OperationReplaceLayerColor]);
    }

    void convertToGrayAndCutFragment() {
        TRecordingMainWindow& w = Open(true);
        TRecordingBoxes& boxes = Boxes;
        TfrmMDIChild* source = w.CreateImageWindow(SpeckledImage());
        w.mnConvertToGray->trigger();
        QCOMPARE(WindowCount(), 2);
        // Conversion to gray goes into a new window. The fifth bright speck (226, 216, 206) comes
        // out as 218 on all three channels.
        QCOMPARE(Pixel(w.ImageWindows().constLast()->Image(), 18, 5), ColorTriple(218, 218, 218));

        w.MdiArea()->setActiveSubWindow(source);
        w.tbCutFragment->trigger();
        QCOMPARE(w.ToolMode, uint8_t(ToolCutFragment));
        w.tbStartClick();
        // With the cut tool chosen but no fragment set, Start only warns.
        QCOMPARE(boxes.Texts, QStringList{Text(text::common::WarnNoFragment)});
        // The fragment's right and bottom edges are exclusive: {2, 3, 12, 9} gives a 10×6 image
        // whose pixel (0, 0) was the old (2, 3). The fragment is cleared afterwards.
        source->Fragment = TRect{2, 3, 12, 9};
        w.ConfigSettings.CreateNewWindow = 0;
        const TColorTriple corner = Pixel(source->Image(), 2, 3);
        w.tbStartClick();
        QCOMPARE(source->Image().Width(), 10);
        QCOMPARE(source->Image().Height(), 6);
        QCOMPARE(Pixel(source->Image(), 0, 0), corner);
        QCOMPARE(source->Fragment, TRect{});
        // The cut in place shows a progress step that may be cancelled.
        QCOMPARE(w.CancelAllowed.constLast(), true);
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(ProcessingTest)
#include "processing_qtest.moc"
