// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo of every change made to a picture in place, the saved state
// that follows them, the views of the picture before the last change, and
// the preview of what a layer operation will touch; all through the main
// window's own commands.

#include "engine/TestImages.h"
#include "imageio/ImageResolution.h"
#include "imageio/ImageSize.h"
#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "mainwin/MDIParent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "GoOnQuestions.h"
#include "RecordingBoxes.h"
#include "SandboxedTestMain.h"

#include <cstring>
#include <functional>
#include <numeric>

namespace {

using testimages::Pixel;
using testimages::SetPixel;

// Builds a 40 by 30 picture with a red patch and opens it through the main window as a saved file
// with one layer-area mark. Each test runs a command the user could run and compares full
// snapshots of header, pixels, automatic points and name. Every command goes through Run, which
// refreshes command states first, so a command that is off after the last change fails the test
// instead of running. Modal dialogs are answered by WhenShown, queued before the command opens
// them. init puts a recorder in place of the message boxes, and cleanup marks each window saved so
// closing asks nothing.
constexpr int Width = 40;
constexpr int Height = 30;
// The red patch a layer area samples: a twelfth of the picture.
constexpr TRect Patch{4, 4, 14, 14};

// A bluish gradient with a red patch, and specks for the automatic points.
std::unique_ptr<TDIBImage> Picture() {
    auto image = testimages::Blank(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // Right and Bottom are exclusive, so the patch covers x and y from 4 to 13, a 10 by 10
            // block. The tests sample it at (5,5) and the plain ground at (35,20).
            const bool inPatch = x >= Patch.Left && x < Patch.Right && y >= Patch.Top && y < Patch.Bottom;
            SetPixel(*image, x, y,
                     inPatch ? ColorTriple(uint8_t(190 + (x + y) % 5), 50, 40)
                             : ColorTriple(uint8_t(60 + x), uint8_t(80 + y), uint8_t(150 + (x + y) % 40)));
        }
    // Two specks, one near white and one near black, lie beyond every ground and patch value, so
    // ComputeBlackWhitePoints has extremes to find.
    SetPixel(*image, 30, 25, ColorTriple(235, 230, 228));
    SetPixel(*image, 31, 25, ColorTriple(20, 22, 25));
    // The points are computed after every pixel is set, so they describe the finished picture.
    image->ComputeBlackWhitePoints();
    return image;
}

// Everything a step must give back: header and colour table, pixels and
// padding, the points, the name.
struct TPictureState {
    std::vector<uint8_t> Header;
    std::vector<uint8_t> Pixels;
    TImageFacts Facts;
    QString FileName;
    bool operator==(const TPictureState&) const = default;
};

// The header is copied by HeaderSize, which takes in the colour table, and the bits by ImageSize,
// which takes in row padding. A step that gives back only the visible pixels still fails the
// comparison.
TPictureState StateOf(const TfrmMDIChild& window) {
    const TDIBImage& image = window.Image();
    const auto* header = reinterpret_cast<const uint8_t*>(image.Info);
    return TPictureState{{header, header + image.HeaderSize()},
                         {image.Bits, image.Bits + image.ImageSize()},
                         FactsOf(image),
                         window.FileName};
}

QString Text(const TTextId& id) {
    return Language().GetText(id);
}

// Grabs the whole canvas on each call and reads one pixel. The coordinates are canvas coordinates,
// which the tests line up with picture pixels by calling SetZoom(1) first.
QRgb CanvasPixel(TfrmMDIChild& window, int x, int y) {
    return window.Canvas()->grab().toImage().pixel(x, y);
}

QRgb Rgb(TColorTriple c) {
    return qRgb(c.R, c.G, c.B);
}

// Accepts the modal dialog of the given type once it shows, after act.
template <typename Form> void WhenShown(QObject* context, std::function<void(Form&)> act) {
    // The timer fires once the command's modal loop is running, because exec blocks the caller;
    // the zero delay only queues it. A failed QVERIFY here returns from this lambda alone.
    QTimer::singleShot(0, context, [act] {
        auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
        QVERIFY(form);
        act(*form);
        // accept runs after act, so the dialog applies the fields as act filled them.
        form->accept();
    });
}

} // namespace

class EditHistoryTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfrmMDIParent> Window;
    // Open installs Answers as the window's question object. Boxes records each message text, so a
    // test can require that none was shown.
    TGoOnQuestions Answers;
    TRecordingBoxes Boxes;
    // Holds the handler that was in place before init, and cleanup puts it back.
    TMessageBoxHandler* PreviousBoxes = nullptr;

    TfrmMDIParent& Open(bool newWindow = false) {
        Window = std::make_unique<TfrmMDIParent>();
        Window->ShowTechniquesAtStart = false;
        Window->resize(1000, 700);
        // QVERIFY returns from the enclosing function, which must return void, so it runs inside a
        // lambda. A failed Initialise is recorded, but Open still goes on.
        [&] { QVERIFY(Window->Initialise()); }();
        Window->show();
        // The check box and the setting get the same value, so the window sees one choice
        // whichever it reads. With false, a result replaces the picture in place and enters its
        // history.
        Window->cmbCreateNewImage->setChecked(newWindow);
        Window->ConfigSettings.CreateNewWindow = newWindow;
        Window->ConfigSettings.ProgressDelay = 0;
        Window->Questions = &Answers;
        return *Window;
    }

    void ChooseOperation(int operation) {
        Window->cmbImageOperation->setCurrentIndex(operation);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice.
        // The signal is emitted by hand to reach the window's handler.
        emit Window->cmbImageOperation->activated(operation);
    }

    // As the user runs a command: its state follows the last change first.
    void Run(QAction* command) {
        // Refreshing first makes the enabled check reflect the state after the previous command,
        // as the user would see it.
        Window->UpdateCommands();
        QVERIFY2(command->isEnabled(), qPrintable(command->text()));
        command->trigger();
    }

    // A saved picture with a layer area on its patch, taking the colour of
    // the collection.
    TfrmMDIChild* OpenPicture() {
        TfrmMDIChild* window = Window->CreateImageWindow(Picture(), QStringLiteral("/photos/patch.png"));
        // The picture is marked saved, so undoing the first change must come back to Saved.
        window->MarkSaved();
        // This mark is the one whose survival after each step is counted at the end of the
        // byte-for-byte test.
        window->Regions.Add(testimages::MakeRegion(RegionLayerArea, TRect{6, 6, 10, 10}, RGBColor(128, 128, 128)));
        // The collection colour written here is the fill colour checked at (5,5) after Fill layer.
        std::memcpy(Window->ConfigSettings.PaletteColor, "\x10\xC0\x30", 3);
        Window->UpdateCommands();
        return window;
    }

private slots:
    void init() {
        TfrmMDIParent::SetProgramDirectory(QStringLiteral(HUEBROOK_DATA_DIR));
        Boxes.Texts.clear();
        // SetMessageBoxHandler hands back the previous handler, which is kept for cleanup.
        PreviousBoxes = SetMessageBoxHandler(&Boxes);
    }

    void cleanup() {
        // Each window is marked saved so that close raises no save question that would block the
        // next test.
        if (Window) {
            for (QMdiSubWindow* sub : Window->MdiArea()->subWindowList())
                static_cast<TfrmMDIChild*>(sub)->Saved = true;
            Window->close();
            Window.reset();
        }
        SetMessageBoxHandler(PreviousBoxes);
    }

    // Each row names the command path and the step id whose name the Undo and Redo texts must
    // carry. The start rows pick an operation from the combo box; the other rows use menu commands
    // or the crop tool.
    void everyChangeInPlaceIsUndoneAndRedoneByteForByte_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("operation");
        QTest::newRow("correct image") << "start" << int(OperationCorrectImage);
        QTest::newRow("correct layer") << "start" << int(OperationCorrectLayer);
        QTest::newRow("replace layer colour") << "start" << int(OperationReplaceLayerColor);
        QTest::newRow("fill layer") << "start" << int(OperationFillLayer);
        QTest::newRow("transfer layer") << "start" << int(OperationTransferLayer);
        QTest::newRow("filter") << "start" << int(OperationFilter);
        QTest::newRow("grayscale") << "gray" << int(OperationConvertToGray);
        QTest::newRow("crop") << "crop" << int(TfrmMDIParent::StepCrop);
        QTest::newRow("rotate") << "rotate" << int(TfrmMDIParent::StepRotate);
        QTest::newRow("resize") << "resize" << int(TfrmMDIParent::StepResize);
        QTest::newRow("resolution") << "resolution" << int(TfrmMDIParent::StepResolution);
    }

    void everyChangeInPlaceIsUndoneAndRedoneByteForByte() {
        QFETCH(QString, command);
        QFETCH(int, operation);
        TfrmMDIParent& w = Open();
        TfrmMDIChild* window = OpenPicture();
        const TPictureState before = StateOf(*window);
        QVERIFY(!w.mnUndo->isEnabled());

        if (command == QLatin1String("start")) {
            ChooseOperation(operation);
            Run(w.tbStart);
        } else if (command == QLatin1String("gray")) {
            Run(w.mnConvertToGray);
        } else if (command == QLatin1String("crop")) {
            // This fragment is 22 by 18 pixels, so the crop changes the size.
            window->Fragment = TRect{3, 2, 25, 20};
            // With the fragment tool active, Start crops instead of running the chosen operation.
            w.SetToolMode(ToolCutFragment);
            Run(w.tbStart);
        } else if (command == QLatin1String("rotate")) {
            Run(w.mnRotate90);
        } else if (command == QLatin1String("resize")) {
            WhenShown<TImageSizeForm>(&w, [](TImageSizeForm& form) {
                // Proportions are off, so only the width changes, to 23.
                form.chbProportions->setChecked(false);
                form.edtWidth->setText(QStringLiteral("23"));
            });
            Run(w.mnImageResize);
        } else {
            WhenShown<TResolutionForm>(&w, [](TResolutionForm& form) {
                form.edtHorizontal->setText(QStringLiteral("300"));
                form.edtVertical->setText(QStringLiteral("300"));
            });
            Run(w.mnResolution);
        }
        // No message box may appear, because any box would mean the command failed or asked.
        QCOMPARE(Boxes.Texts, QStringList());
        // The result stays in the same window, because Open turned new windows off.
        QCOMPARE(w.ActiveImageWindow(), window);
        const TPictureState after = StateOf(*window);
        QVERIFY2(after != before, "the command changed the picture");
        QVERIFY(!window->Saved && window->isWindowModified());
        // A step that changed a part keeps about that part; one that changed
        // most of the picture, or its size, keeps the old picture.
        const uint64_t stepBytes = window->History().MemoryBytes();
        // When the size changed, the whole picture counts as changed.
        std::size_t changed = before.Pixels.size();
        // inner_product folds not_equal_to with plus, adding one for each byte position where
        // before and after differ.
        if (after.Pixels.size() == changed && after.Header.size() == before.Header.size())
            changed = std::size_t(std::inner_product(before.Pixels.begin(), before.Pixels.end(), after.Pixels.begin(),
                                                     std::size_t(0), std::plus<>(), std::not_equal_to<>()));
        const std::size_t size = before.Pixels.size();
        // For 40 by 30 at three bytes a pixel, the size is 3600. A change of 300 bytes must keep
        // from 300 to 1799 bytes. A change of 1800 or more, or any change of size, must keep at
        // least 3600.
        QVERIFY2(changed < size / 2 ? stepBytes >= changed && stepBytes < size / 2 : stepBytes >= size,
                 qPrintable(QStringLiteral("%1 bytes kept for %2 changed").arg(stepBytes).arg(changed)));

        // UpdateCommands sets the Undo and Redo states and texts that are read next, so this
        // refresh must come first.
        w.UpdateCommands();
        QVERIFY(w.mnUndo->isEnabled() && w.tbUndo->isEnabled());
        // FormatText puts the step name into the menu text, so each row checks its own step name.
        QCOMPARE(w.mnUndo->text(), FormatText(Text(text::main_menu::Undo), w.StepName(operation)));
        QVERIFY(!w.mnRedo->isEnabled());
        Run(w.mnUndo);
        QVERIFY(StateOf(*window) == before);
        // Undoing back to the picture marked saved clears the window's modified mark.
        QVERIFY2(window->Saved && !window->isWindowModified(), "back at the saved picture");
        QCOMPARE(w.mnRedo->text(), FormatText(Text(text::main_menu::Redo), w.StepName(operation)));
        QVERIFY(!w.mnUndo->isEnabled());
        // Redo runs through the tool button and Undo through the menu, so both routes are
        // exercised.
        Run(w.tbRedo);
        QVERIFY(StateOf(*window) == after);
        QVERIFY(!window->Saved);
        // Marks stay where the picture kept its size, and go where it did not.
        const bool sameSize = after.Header == before.Header || command == QLatin1String("resolution") ||
                              command == QLatin1String("start") || command == QLatin1String("gray");
        // Resolution, start operations and grayscale keep the dimensions even when the header
        // differs. A header equal to before also counts as the same size. Crop, quarter turn and
        // resize drop the mark.
        QCOMPARE(window->Regions.Count(), sameSize ? 1 : 0);
        // The window's own width must follow the picture after redo.
        QCOMPARE(window->ImageWidth, window->Image().Width());
    }

    void theKeysAndThePopupMenuUndoAndRedo() {
        TfrmMDIParent& w = Open();
        TfrmMDIChild* window = OpenPicture();
        const TPictureState before = StateOf(*window);
        ChooseOperation(OperationCorrectImage);
        Run(w.tbStart);
        const TPictureState corrected = StateOf(*window);
        Run(w.mnConvertToGray);
        const TPictureState gray = StateOf(*window);
        // Undo uses the platform Undo key. Redo answers both Ctrl+Y and Ctrl+Shift+Z.
        QCOMPARE(w.mnUndo->shortcut(), QKeySequence(QKeySequence::Undo));
        QVERIFY(w.mnRedo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
        QVERIFY(w.mnRedo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));

        auto popupItem = [window](const char* name) {
            // The popup is rebuilt on each call, so its items carry the current enabled state.
            // findChild by object name yields null when the item is absent.
            window->UpdatePopupMenu();
            return window->PopupMenu()->findChild<QAction*>(QString::fromLatin1(name));
        };
        QAction* popupUndo = popupItem("mnUndo");
        QVERIFY(popupUndo && popupUndo->isEnabled());
        w.UpdateCommands();
        // The popup text matches the menu text only after UpdateCommands.
        QCOMPARE(popupUndo->text(), w.mnUndo->text());
        popupUndo->trigger();
        QVERIFY(StateOf(*window) == corrected);
        popupItem("mnUndo")->trigger();
        QVERIFY(StateOf(*window) == before);
        // After two undos the history holds nothing more to undo.
        QVERIFY(!popupItem("mnUndo")->isEnabled());
        popupItem("mnRedo")->trigger();
        popupItem("mnRedo")->trigger();
        QVERIFY(StateOf(*window) == gray);

        // A new change after going back drops the way forward.
        Run(w.mnUndo);
        // The new step after one undo discards the redo of grayscale. Two undos then pass the
        // rotation and the correction and return to the start.
        Run(w.mnRotate180);
        w.UpdateCommands();
        QVERIFY(!w.mnRedo->isEnabled());
        Run(w.mnUndo);
        Run(w.mnUndo);
        QVERIFY(StateOf(*window) == before);
    }

    void closingAsksOnlyAwayFromTheSavedPicture() {
        TfrmMDIParent& w = Open();
        // Asking is on, so any question would land in Boxes.Texts.
        w.ConfigSettings.PromptToSave = 1;
        TfrmMDIChild* window = OpenPicture();
        Run(w.mnRotate90);
        Run(w.mnUndo);
        // Back at the saved picture, closing must not ask.
        QVERIFY(window->CloseQuery());
        QCOMPARE(Boxes.Texts, QStringList());
        // Saved after the change: going back leaves the saved picture.
        Run(w.mnRedo);
        window->MarkSaved();
        // Undoing from the redo state that was marked saved moves away from the saved picture.
        Run(w.mnUndo);
        QVERIFY(!window->Saved && window->isWindowModified());
        Run(w.mnRedo);
        // Redo returns to the state marked saved, so closing again asks nothing.
        QVERIFY(window->CloseQuery());
        QCOMPARE(Boxes.Texts, QStringList());
    }

    void theBeforeViewsShowThePictureBeforeTheLastChange() {
        TfrmMDIParent& w = Open();
        TfrmMDIChild* window = OpenPicture();
        // At zoom 1, canvas pixel (5,5) is picture pixel (5,5).
        window->SetZoom(1);
        // There is no before view until a change exists.
        QVERIFY(!window->HasBefore());
        const TColorTriple patchBefore = Pixel(window->Image(), 5, 5);
        const TColorTriple groundBefore = Pixel(window->Image(), 35, 20);
        ChooseOperation(OperationFillLayer);
        Run(w.tbStart);
        const TColorTriple patchAfter = Pixel(window->Image(), 5, 5);
        QCOMPARE(patchAfter, ColorTriple(0x10, 0xC0, 0x30));
        QCOMPARE(Rgb(Pixel(window->Image(), 35, 20)), Rgb(groundBefore));
        QVERIFY(window->HasBefore());

        // The tool button held down.
        w.UpdateCommands();
        auto* bar = w.findChild<QToolBar*>(QStringLiteral("MainToolbar"));
        // This is the button that shows the action on the toolbar. It is pressed and released with
        // the mouse, because the before view lasts only while the button is down.
        auto* held = qobject_cast<QToolButton*>(bar->widgetForAction(w.tbBefore));
        QVERIFY(held && w.tbBefore->isEnabled());
        QTest::mousePress(held, Qt::LeftButton);
        QCOMPARE(CanvasPixel(*window, 5, 5), Rgb(patchBefore));
        QTest::mouseRelease(held, Qt::LeftButton);
        QCOMPARE(CanvasPixel(*window, 5, 5), Rgb(patchAfter));

        // The B key held over the picture; typed into a field it is text.
        w.activateWindow();
        // Key events reach the canvas only while the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyPress(window->Canvas(), Qt::Key_B);
        QVERIFY(window->ShowingBefore());
        QCOMPARE(CanvasPixel(*window, 5, 5), Rgb(patchBefore));
        QTest::keyRelease(window->Canvas(), Qt::Key_B);
        QVERIFY(!window->ShowingBefore());

        // Side by side: before left of the divider, after right of it. The
        // Window menu keeps the switch when it lists the windows.
        emit w.mmnWindows->aboutToShow();
        // aboutToShow rebuilds the Window menu, and the compare item must be among the listed
        // actions afterwards.
        QVERIFY(w.mmnWindows->actions().contains(w.mnCompareBeforeAfter));
        Run(w.mnCompareBeforeAfter);
        QVERIFY(window->SplitView());
        const int divider = window->SplitX();
        // The divider lies right of (5,5), so that pixel shows the before half.
        QVERIFY(divider > 5 && divider < Width);
        QCOMPARE(CanvasPixel(*window, 5, 5), Rgb(patchBefore));
        // Dragged left of the patch, the divider shows it as it is now; no
        // mark is drawn by the drag.
        w.SetToolMode(ToolLayerArea);
        QTest::mousePress(window->Canvas(), Qt::LeftButton, {}, QPoint(divider, 20));
        QTest::mouseMove(window->Canvas(), QPoint(2, 20));
        QTest::mouseRelease(window->Canvas(), Qt::LeftButton, {}, QPoint(2, 20));
        QCOMPARE(window->SplitX(), 2);
        QCOMPARE(window->Regions.Count(), 1);
        QCOMPARE(CanvasPixel(*window, 5, 5), Rgb(patchAfter));
        // Undo restores the picture from before the fill, so with split view off, (5,5) again
        // shows the old patch.
        Run(w.mnUndo);
        Run(w.mnCompareBeforeAfter);
        QVERIFY(!window->SplitView());
        QCOMPARE(CanvasPixel(*window, 5, 5), Rgb(patchBefore));
    }

    void aResultInANewWindowHasItsSourceAsBefore() {
        // Here each result goes to a new window.
        TfrmMDIParent& w = Open(true);
        TfrmMDIChild* source = OpenPicture();
        const TColorTriple sourcePixel = Pixel(source->Image(), 5, 5);
        ChooseOperation(OperationCorrectImage);
        Run(w.tbStart);
        TfrmMDIChild* result = w.ActiveImageWindow();
        QVERIFY(result != source);
        result->SetZoom(1);
        QVERIFY(result->HasBefore());
        // The result's before comes from the source, not from a step in its own history.
        QVERIFY(!result->History().CanUndo());
        // The source may change afterwards; its picture as it was is kept.
        w.MdiArea()->setActiveSubWindow(source);
        // With new windows turned off, grayscale changes the source in place instead of making a
        // third window.
        w.cmbCreateNewImage->setChecked(false);
        Run(w.mnConvertToGray);
        w.MdiArea()->setActiveSubWindow(result);
        result->ShowBefore(true);
        QCOMPARE(CanvasPixel(*result, 5, 5), Rgb(sourcePixel));
        result->ShowBefore(false);
        QCOMPARE(CanvasPixel(*result, 5, 5), Rgb(Pixel(result->Image(), 5, 5)));
    }

    void theLayerPreviewShowsWhatStartWillTouch() {
        TfrmMDIParent& w = Open();
        TfrmMDIChild* window = OpenPicture();
        window->SetZoom(1);
        ChooseOperation(OperationCorrectImage);
        w.UpdateCommands();
        // Correct image works on the whole picture, so the layer preview stays off for it.
        QVERIFY(!w.tbLayerPreview->isEnabled());
        ChooseOperation(OperationFillLayer);
        w.UpdateCommands();
        QVERIFY(w.tbLayerPreview->isEnabled());
        Run(w.tbLayerPreview);
        QVERIFY(w.mnLayerPreview->isChecked());
        // The update is called directly, so the preview exists before the canvas is grabbed.
        w.UpdateLayerPreview();
        QVERIFY(window->HasPreview());
        // The patch shows as it is; the rest, which Start leaves, is gray.
        QCOMPARE(CanvasPixel(*window, 5, 5), Rgb(Pixel(window->Image(), 5, 5)));
        const QRgb ground = CanvasPixel(*window, 35, 20);
        // A gray pixel has equal red, green and blue.
        QVERIFY(qRed(ground) == qGreen(ground) && qGreen(ground) == qBlue(ground));

        // What the preview shows as it is is what Start changes.
        const auto shown = std::make_unique<TDIBImage>();
        // The preview is copied before Start, which replaces the picture.
        QVERIFY(CopyPicture(*window->Preview(), *shown));
        // A fresh copy of the original picture, to compare against.
        auto picture = Picture();
        Run(w.tbStart);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                // Pixel by pixel, a pixel that Start changed must be one the preview left in
                // colour, and an unchanged pixel must be one it grayed.
                const bool changed = Pixel(window->Image(), x, y) != Pixel(*picture, x, y);
                const bool previewed = Pixel(*shown, x, y) == Pixel(*picture, x, y);
                QVERIFY2(changed == previewed, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }

        // An external area over the patch leaves nothing to touch there.
        Run(w.mnUndo);
        // This area covers rows 0 to 14, which hold the whole patch because its bottom of 14 is
        // exclusive.
        window->Areas.Add(testimages::MakeRegion(RegionExternalArea, TRect{0, 0, Width, Height / 2}));
        w.UpdateLayerPreview();
        const QRgb covered = CanvasPixel(*window, 5, 5);
        // Only red is compared with green; the patch pixel under the external area shows grayed
        // out.
        QVERIFY(qRed(covered) == qGreen(covered));
        // Off again: the picture itself.
        Run(w.tbLayerPreview);
        QVERIFY(!window->HasPreview());
        QCOMPARE(CanvasPixel(*window, 35, 20), Rgb(Pixel(window->Image(), 35, 20)));
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(EditHistoryTest)

#include "edit_history_qtest.moc"
