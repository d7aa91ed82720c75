// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DIBImageUnit.h"
#include "engine/TestImages.h"
#include "imagewin/ColSelect.h"
#include "imagewin/MDIChild.h"
#include "imagewin/PalettePanel.h"
#include "imagewin/PrivateMessages.h"
#include "imageio/ImageSize.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "mainwin/ColCorParam.h"
#include "mainwin/IntEdit.h"
#include "mainwin/MDIParent.h"
#include "mainwin/Progress.h"
#include "mainwin/RealEdit.h"
#include "panorama/Panorama.h"
#include "platform/Clipboard.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QScreen>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "RecordingBoxes.h"
#include "SandboxedTestMain.h"

#include <cstring>

namespace {

using testimages::PixelBytes;

// Drives the main window through its actions, click handlers and signals. It checks start-up
// defaults, language loading, layout, command states, tool groups, window naming, clipboard,
// rotation, panorama, the gamma list, the colour collection, recent files and kept settings. Each
// test opens a fresh window through Open, and cleanup marks every image window saved and the
// collection unmodified so closing never stops to ask. Image windows get a plain picture from
// SmallImage, every byte 128, unless a test writes its own bytes. Modal dialogs are answered from
// zero-delay timers queued before the command.
std::unique_ptr<TDIBImage> SmallImage(int width = 40, int height = 30) {
    auto image = testimages::Blank(width, height);
    std::memset(image->Bits, 128, image->ImageSize());
    return image;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfrmMDIParent> Window;

    TfrmMDIParent& Open() {
        Window = std::make_unique<TfrmMDIParent>();
        Window->ShowTechniquesAtStart = false;
        Window->resize(1000, 700);
        // QVERIFY must sit in a void function, so it runs in a lambda. Open returns the window
        // either way.
        [&] { QVERIFY(Window->Initialise()); }();
        Window->show();
        return *Window;
    }

private slots:
    void init() {
        TfrmMDIParent::SetProgramDirectory(QStringLiteral(HUEBROOK_DATA_DIR));
        (void)platform::WriteRegString(QString(), QStringLiteral("Reset"), QString());
    }

    void cleanup() {
        if (Window) {
            for (QMdiSubWindow* sub : Window->MdiArea()->subWindowList())
                static_cast<TfrmMDIChild*>(sub)->Saved = true;
            Window->cmpPalette->SetModified(false); // no question at close
            Window->close();
            Window.reset();
        }
    }

    void missingLanguageFileEndsTheProgram() {
        TRecordingBoxes boxes;
        // The boxes are recorded, so the error text can be read instead of shown.
        TScopedMessageBoxHandler scoped(boxes);
        (void)platform::WriteRegString(QStringLiteral("DirSection"), QStringLiteral("LanguageFileName"),
                                       QStringLiteral("Nowhere.ini"));
        // This window lives on the stack, because Initialise fails here and the fixture's window
        // is never made.
        TfrmMDIParent window;
        // Initialise reports the missing file in one box that names it, then returns false.
        QVERIFY(!window.Initialise());
        QCOMPARE(boxes.Texts.size(), 1);
        QVERIFY(boxes.Texts[0].startsWith(QStringLiteral("Can't open file ")));
        QVERIFY(boxes.Texts[0].endsWith(QStringLiteral("Nowhere.ini")));
        (void)platform::WriteRegString(QStringLiteral("DirSection"), QStringLiteral("LanguageFileName"),
                                       QStringLiteral("English.ini"));
    }

    void firstStartUsesTheDefaults() {
        TfrmMDIParent& w = Open();
        QCOMPARE(w.windowTitle(), QStringLiteral("Huebrook 3.89"));
        QCOMPARE(w.cmbImageOperation->currentIndex(), 0);
        QCOMPARE(w.cmbImageOperation->itemText(0), QStringLiteral("Correct image"));
        QCOMPARE(double(w.edtGamma->GetValue()), 1.0);
        QVERIFY(w.chbAuto->isChecked());
        QVERIFY(w.cmbCreateNewImage->isChecked());
        QCOMPARE(w.ToolMode, uint8_t(ToolNone));
        QVERIFY(!w.mnOpen->text().isEmpty());
    }

    void helperWindowsSpeakTheLoadedLanguage() {
        // The helper windows are made before the language file is read.
        Language().Clear();
        TfrmMDIParent& w = Open();
        // Found by object name. The caption labels have no name, which is how the loop below picks
        // them out.
        auto* cancel = w.ProgressWindow()->findChild<QPushButton*>(QStringLiteral("btCancel"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), Language().GetText(text::common::Cancel));
        QVERIFY(!cancel->text().isEmpty());
        for (QLabel* label : w.ProgressWindow()->findChildren<QLabel*>())
            if (label->objectName().isEmpty()) // the two captions
                QVERIFY(!label->text().isEmpty());
        QCOMPARE(w.ColCorParam->windowTitle(), Language().GetText(text::correction_parameters::Caption));
    }

    void statusPanelsShowTheirWholeTexts() {
        TfrmMDIParent& w = Open();
        w.CreateImageWindow(SmallImage());
        // Each tool changes the status text, so every tool is checked.
        for (const uint8_t tool : {ToolZoomIn, ToolZoomOut, ToolEyedropper, ToolInternalArea, ToolCutFragment}) {
            w.SetToolMode(tool);
            // Large coordinates make a long pixel text. The value 2 is the one the text shows as
            // B.
            emit w.ActiveImageWindow()->Pixel(12345, 6789, 2, 250, 248);
            QVERIFY(w.StatusPixel->text().endsWith(QStringLiteral("B:2")));
            // Processing events lets the layout size the panels to the new text before the widths
            // are read.
            QCoreApplication::processEvents();
            for (QLabel* panel : {w.StatusPixel, w.StatusTool})
                QVERIFY2(panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(panel->text()),
                         qPrintable(panel->text()));
        }
    }

    void placementKeepsTheTitleBarOnTheScreen_data() {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("fitted");
        // Screen area 0,0 1280x900 with a 30-pixel title bar and 8-pixel borders.
        QTest::newRow("fits as it is") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
        // A top of 0 would put the title bar off the screen, so the top moves to 30 for the title
        // bar plus 8 for the border: 38.
        QTest::newRow("title bar above the screen") << QRect(200, 0, 800, 600) << QRect(200, 38, 800, 600);
        // The right edge at 1700 passes 1280, so x becomes 1280 - 800 - 8 = 472; in the same way y
        // becomes 900 - 600 - 8 = 292.
        QTest::newRow("off the right and bottom") << QRect(900, 700, 800, 600) << QRect(472, 292, 800, 600);
        // A frame too large both ways shrinks to width 1280 - 2 * 8 = 1264 and height 900 - 38 - 8
        // = 854, placed at (8, 38).
        QTest::newRow("larger than the screen") << QRect(-50, -50, 2000, 1500) << QRect(8, 38, 1264, 854);
    }

    void placementKeepsTheTitleBarOnTheScreen() {
        QFETCH(QRect, wanted);
        QFETCH(QRect, fitted);
        QCOMPARE(TfrmMDIParent::FitOnScreen(wanted, QRect(0, 0, 1280, 900), 30), fitted);
    }

    void lowerPanelFitsTheWindowInsteadOfWideningIt() {
        TfrmMDIParent& w = Open();
        w.resize(700, 600);
        QCoreApplication::processEvents();
        // The width is read after the resize settles. No operation's panel and no long comment may
        // change it.
        const int width = w.width();
        QVERIFY(width <= 700);
        for (int operation = 0; operation < w.cmbImageOperation->count(); ++operation) {
            w.cmbImageOperation->setCurrentIndex(operation);
            emit w.cmbImageOperation->activated(operation);
            w.AddCollectionColour(uint8_t(operation), 100, 200, QStringLiteral("A colour with a long comment"));
            QCoreApplication::processEvents();
            QCOMPARE(w.width(), width);
        }
        // Whatever does not fit stays reachable by scrolling the panel.
        auto* area = w.findChild<QScrollArea*>(QStringLiteral("BottomPanelArea"));
        QVERIFY(area);
        // QTRY_VERIFY waits, because the scroll area's height settles only after events.
        QTRY_VERIFY(area->height() >= w.BottomPanel->minimumSizeHint().height());
        w.cmbImageOperation->setCurrentIndex(OperationCorrectImage); // the next start's operation
        emit w.cmbImageOperation->activated(OperationCorrectImage);
    }

    void dialogsAreWideEnoughForTheirTitles() {
        TfrmMDIParent& w = Open();
        QDialog dialog(&w);
        dialog.setWindowTitle(QStringLiteral("Bildinformation"));
        dialog.resize(120, 80);
        dialog.show();
        // The room is 90 per cent of the screen's available width, and a wider title is capped at
        // that.
        const int room = dialog.screen()->availableGeometry().width() * 9 / 10;
        const int wanted = TfrmMDIParent::WidthForTitle(dialog.windowTitle(), dialog.font());
        QVERIFY(wanted > 120);
        QCOMPARE(dialog.width(), std::min(wanted, room));

        // A dialog of a fixed size stays fixed, only wider.
        QDialog fixed(&w);
        fixed.setWindowTitle(QStringLiteral("JPEG Options"));
        auto* layout = new QVBoxLayout(&fixed);
        layout->addWidget(new QLabel(QStringLiteral("Quality"), &fixed));
        // A fixed size constraint pins the layout's width. The dialog must still widen, with its
        // minimum and maximum held at the new width.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        fixed.show();
        const int fixedWanted = std::min(TfrmMDIParent::WidthForTitle(fixed.windowTitle(), fixed.font()), room);
        QCOMPARE(fixed.width(), fixedWanted);
        QCOMPARE(fixed.minimumWidth(), fixedWanted);
        QCOMPARE(fixed.maximumWidth(), fixedWanted);
    }

    void commandsFollowTheOpenWindows() {
        TfrmMDIParent& w = Open();
        // With no image window, every image command is off, while opening, collection, player and
        // options commands stay on.
        w.UpdateCommands();
        for (QAction* a : {w.tbStart, w.tbRepeat, w.tbZoomIn, w.tbZoomOut, w.tbEyedropper, w.tbCutFragment,
                           w.tbInternalArea, w.tbExternalArea, w.tbDeleteAreas, w.mnSaveAs, w.tbPrint,
                           w.mnSendTo, w.mmnImageAction, w.mmnWindowsAction, w.tbNextWindow})
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        for (QAction* a :
             {w.mnOpen, w.tbOpen, w.mnOpenPalette, w.mnSavePaletteAs, w.mnShowPlayer, w.mmnOptions})
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        QVERIFY(!w.btWhite->isEnabled());

        w.CreateImageWindow(SmallImage());
        w.UpdateCommands();
        for (QAction* a :
             {w.tbStart, w.tbZoomIn, w.mnSaveAs, w.mmnImageAction, w.mmnWindowsAction, w.tbCloseAll})
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        QVERIFY(!w.tbNextWindow->isEnabled());
        QVERIFY2(!w.tbDeleteAreas->isEnabled(), "no area yet");
        QVERIFY2(!w.tbRepeat->isEnabled(), "nothing to repeat yet");
        QVERIFY(!w.mnShowPlayer->isEnabled());
        QVERIFY(w.btWhite->isEnabled());
        QVERIFY(!w.btFromImage->isEnabled());

        w.CreateImageWindow(SmallImage());
        w.UpdateCommands();
        QVERIFY(w.tbNextWindow->isEnabled());

        // A filled repeat slot for the current operation is what turns Repeat on.
        w.RepeatSlots[OperationCorrectImage] = std::make_unique<TRepeatSlot>();
        w.UpdateCommands();
        QVERIFY(w.tbRepeat->isEnabled());
        w.tbCutFragment->trigger();
        w.UpdateCommands();
        QVERIFY2(!w.tbRepeat->isEnabled(), "Repeat waits while the fragment tool is active");
    }

    void toolGroupsExcludeEachOther() {
        TfrmMDIParent& w = Open();
        w.CreateImageWindow(SmallImage());
        w.UpdateCommands();
        // Toolbar tools and the reference buttons form one exclusive group, so choosing any tool
        // unchecks the one before.
        w.tbZoomIn->trigger();
        QCOMPARE(w.ToolMode, uint8_t(ToolZoomIn));
        QVERIFY(w.tbZoomIn->isChecked());
        w.btWhite->click();
        QCOMPARE(w.ToolMode, uint8_t(ToolReferenceWhite));
        QVERIFY(w.btWhite->isChecked());
        QVERIFY(!w.tbZoomIn->isChecked());
        w.btBlack->click();
        QVERIFY(!w.btWhite->isChecked());
        QVERIFY(w.btBlack->isChecked());
        w.tbEyedropper->trigger();
        QCOMPARE(w.ToolMode, uint8_t(ToolEyedropper));
        QVERIFY(!w.btBlack->isChecked());
        w.tbInternalArea->trigger();
        QVERIFY(!w.tbEyedropper->isChecked());
        QVERIFY(w.tbInternalArea->isChecked());

        // Sends the same tool change as a private message event, and it must also uncheck the area
        // tool.
        TPrivateMessageEvent setToolMode(MessageSetToolMode, ToolTakeColor);
        QCoreApplication::sendEvent(&w, &setToolMode);
        QCOMPARE(w.ToolMode, uint8_t(ToolTakeColor));
        QVERIFY(!w.tbInternalArea->isChecked());
    }

    void operationChoiceLaysOutThePanel() {
        TfrmMDIParent& w = Open();
        w.CreateImageWindow(SmallImage());
        w.cmbImageOperation->setCurrentIndex(OperationFillLayer);
        emit w.cmbImageOperation->activated(OperationFillLayer);
        QVERIFY(w.grbLayer->isVisibleTo(&w));
        QVERIFY(!w.grbImage->isVisibleTo(&w));
        QVERIFY(!w.btWhite->isVisibleTo(&w));
        QVERIFY(!w.FilterPanel->isVisibleTo(&w));
        // A layer operation selects the region tool and its button at once, and the choice is
        // stored in the settings.
        QVERIFY(w.btSelectRegions->isChecked());
        QCOMPARE(w.ToolMode, uint8_t(ToolLayerArea));
        QCOMPARE(int(w.ConfigSettings.ImageOperation), int(OperationFillLayer));

        w.cmbImageOperation->setCurrentIndex(OperationCorrectImage);
        emit w.cmbImageOperation->activated(OperationCorrectImage);
        QCOMPARE(w.ToolMode, uint8_t(ToolNone));
        QVERIFY(!w.btSelectRegions->isChecked());
        QVERIFY(w.btWhite->isVisibleTo(&w));
        QVERIFY(!w.grbLayer->isVisibleTo(&w));

        emit w.cmbImageOperation->activated(OperationFilter);
        QVERIFY(w.FilterPanel->isVisibleTo(&w));
        QVERIFY(!w.grbLayer->isVisibleTo(&w));
    }

    void windowsCascadeAndNamesWrap() {
        TfrmMDIParent& w = Open();
        QList<QPoint> positions;
        for (int i = 0; i < 9; ++i)
            positions.append(w.CreateImageWindow(SmallImage())->pos());
        // Each new window steps 22 pixels right and down. The ninth lands where the first did, so
        // the cascade repeats every eight windows.
        QCOMPARE(positions[1] - positions[0], QPoint(22, 22));
        QCOMPARE(positions[2] - positions[0], QPoint(44, 44));
        QCOMPARE(positions[8], positions[0]);
        QCOMPARE(w.ImageWindows().first()->windowTitle().section(QLatin1Char(' '), 0, 1),
                 QStringLiteral("Untitled 0"));

        for (int i = w.UntitledCounter(); i < 100; ++i)
            w.NewUntitledName();
        // After the counter reaches 100, the next name wraps to Untitled 0.
        QCOMPARE(w.NewUntitledName(), QStringLiteral("Untitled 0"));

        for (QMdiSubWindow* sub : w.MdiArea()->subWindowList())
            static_cast<TfrmMDIChild*>(sub)->Saved = true;
        // Every window was just marked saved, so Close all shuts them without asking.
        w.UpdateCommands();
        w.mnCloseAll->trigger();
        QVERIFY(w.ImageWindows().isEmpty());
        w.NewUntitledName();
        QCOMPARE(w.CreateImageWindow(SmallImage())->windowTitle().section(QLatin1Char(' '), 0, 1),
                 QStringLiteral("Untitled 0"));
        QCOMPARE(w.CreateImageWindow(SmallImage())->windowTitle().section(QLatin1Char(' '), 0, 1),
                 QStringLiteral("Untitled 1"));
        // The cascade restarted after Close all and counts only the two new windows.
        QCOMPARE(w.CascadeCounter(), 2);
    }

    void copyThenPasteGivesEqualPixels() {
        TfrmMDIParent& w = Open();
        // Byte i gets i * 37, so neighbouring bytes differ and any shift or swap would show.
        auto image = SmallImage(7, 5);
        for (uint32_t i = 0; i < image->ImageSize(); ++i)
            image->Bits[i] = uint8_t(i * 37);
        TfrmMDIChild* source = w.CreateImageWindow(std::move(image));
        w.UpdateCommands();
        w.mnCopyImage->trigger();
        w.UpdateCommands();
        QVERIFY(w.mnPasteImage->isEnabled());
        w.mnPasteImage->trigger();
        QCOMPARE(w.ImageWindows().size(), 2);
        const TDIBImage& pasted = w.ImageWindows().last()->Image();
        QCOMPARE(pasted.ImageSize(), source->Image().ImageSize());
        QVERIFY(std::memcmp(pasted.Bits, source->Image().Bits, pasted.ImageSize()) == 0);
        // The pasted picture opens as the second untitled window.
        QVERIFY(w.ImageWindows().last()->windowTitle().startsWith(QStringLiteral("Untitled 1")));
    }

    void pasteRefusesOtherDepths() {
        TfrmMDIParent& w = Open();
        TRecordingBoxes boxes;
        TScopedMessageBoxHandler scoped(boxes);
        // A 2 by 2 header with 32 bits a pixel, followed by 16 bytes for its pixels.
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = 2;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = 32;
        platform::HMemoryBlock block = platform::AllocateBlock(sizeof h + 16, true);
        std::memcpy(platform::LockBlock(block), &h, sizeof h);
        platform::UnlockBlock(block);
        QVERIFY(platform::SetClipboardDib(block));
        w.mnPasteImageClick();
        // The paste is refused: no window opens, and the only box says that the picture is not
        // 24-bit.
        QVERIFY(w.ImageWindows().isEmpty());
        QCOMPARE(boxes.Texts.size(), 1);
        QCOMPARE(boxes.Texts[0], Language().GetText(text::common::ErrorNot24Bit));
    }

    void rotationQuarterTurnsAndCancel() {
        TfrmMDIParent& w = Open();
        auto image = SmallImage(6, 3);
        for (uint32_t i = 0; i < image->ImageSize(); ++i)
            image->Bits[i] = uint8_t(i * 11 + 3);
        const std::vector<uint8_t> original = PixelBytes(*image);
        // With new windows off, rotation works in place, so the same window's picture and title
        // change.
        w.cmbCreateNewImage->setChecked(false);
        TfrmMDIChild* child = w.CreateImageWindow(std::move(image));
        const QString firstName = child->windowTitle();
        // The argument picks the turn. With 0, the 6 by 3 picture becomes 3 wide, and 0 followed
        // by 2 brings back the original bytes.
        w.mnRotateClick(0);
        QCOMPARE(child->Image().Width(), 3);
        QVERIFY(child->windowTitle() != firstName);
        w.mnRotateClick(2);
        QCOMPARE(child->Image().Width(), 6);
        QVERIFY(PixelBytes(child->Image()) == original);

        const QString before = child->windowTitle();
        // Cancel is queued to fire once the rotation's progress runs. The turn must leave title
        // and bytes as they were, and release the busy state.
        QTimer::singleShot(0, w.ProgressWindow(), [&w] { w.ProgressWindow()->btCancelClick(); });
        w.mnRotateClick(1);
        QCOMPARE(child->windowTitle(), before);
        QVERIFY(PixelBytes(child->Image()) == original);
        QVERIFY(!w.Busy);
        QVERIFY(w.isEnabled());
        w.cmbCreateNewImage->setChecked(true);
    }

    // The command hands every image window to the panorama window and opens
    // what it composes in a new untitled window; leaving every image out or
    // cancelling opens nothing.
    void panoramaComposesTheOpenImages() {
        TfrmMDIParent& w = Open();
        auto left = SmallImage(30, 20);
        auto right = SmallImage(30, 20);
        std::memset(right->Bits, 200, right->ImageSize());
        w.CreateImageWindow(std::move(left), QStringLiteral("/photos/left.jpg"));
        w.CreateImageWindow(std::move(right), QStringLiteral("/photos/right.jpg"));
        QVERIFY(w.mnPanorama->isEnabled());

        // Queues act for the panorama form once its modal loop runs. act itself must close the
        // form with one of its buttons.
        const auto whenShown = [&w](auto act) {
            QTimer::singleShot(0, &w, [act] {
                auto* form = qobject_cast<TPanoramaForm*>(QApplication::activeModalWidget());
                QVERIFY(form);
                act(*form);
            });
        };
        whenShown([](TPanoramaForm& form) {
            QCOMPARE(form.ListView->count(), 2);
            QCOMPARE(form.ListView->item(0)->text(), QStringLiteral("left.jpg"));
            QCOMPARE(form.ListView->item(1)->text(), QStringLiteral("right.jpg"));
            form.btOK->click();
        });
        w.mnPanoramaClick();
        QList<TfrmMDIChild*> windows = w.ImageWindows();
        QCOMPARE(windows.size(), 3);
        const TDIBImage& result = windows.last()->Image();
        // The second image lies 20 pixels right and down, in front of nothing.
        QCOMPARE(result.Width(), 50);
        QCOMPARE(result.Height(), 40);
        // Rows hold three bytes a pixel, so index 3 * 49 is pixel 49, the last of the 50 columns.
        QCOMPARE(result.Row(0)[0], uint8_t(128));
        QCOMPARE(result.Row(39)[3 * 49], uint8_t(200));
        QCOMPARE(result.Row(39)[0], uint8_t(0));
        QVERIFY(!windows.last()->Saved);

        whenShown([](TPanoramaForm& form) {
            // With every image unchecked, OK composes nothing and no window opens.
            for (int row = 0; row < form.ListView->count(); ++row)
                form.ListView->item(row)->setCheckState(Qt::Unchecked);
            form.btOK->click();
        });
        w.mnPanoramaClick();
        QCOMPARE(w.ImageWindows().size(), 3);
        whenShown([](TPanoramaForm& form) { form.btCancel->click(); });
        w.mnPanoramaClick();
        QCOMPARE(w.ImageWindows().size(), 3);
    }

    void geometryKeepsTheAutomaticPoints() {
        // Turning, resizing and cropping leave the picture's tones, so a later
        // correction must see the same automatic points in place and in a new
        // window.
        TfrmMDIParent& w = Open();
        // These points differ from the all-128 fill, so a result that recomputed them from its
        // pixels would not match.
        const TColorTriple white = ColorTriple(201, 202, 203), black = ColorTriple(11, 12, 13);
        for (const bool newWindow : {false, true}) {
            w.cmbCreateNewImage->setChecked(newWindow);
            for (const char* command : {"rotate", "resize", "crop"}) {
                auto image = SmallImage(40, 30);
                image->WhitePoint = white;
                image->BlackPoint = black;
                TfrmMDIChild* child = w.CreateImageWindow(std::move(image));
                const QString name = command;
                if (name == QLatin1String("rotate")) {
                    w.mnRotateClick(0);
                } else if (name == QLatin1String("resize")) {
                    QTimer::singleShot(0, &w, [] {
                        auto* form = qobject_cast<TImageSizeForm*>(QApplication::activeModalWidget());
                        QVERIFY(form);
                        form->chbProportions->setChecked(false);
                        form->edtWidth->setText(QStringLiteral("17"));
                        form->accept();
                    });
                    w.mnImageResizeClick();
                } else {
                    // A 10 by 10 fragment inside the 40 by 30 picture.
                    child->Fragment = TRect{2, 3, 12, 13};
                    w.CutFragment();
                }
                TfrmMDIChild* result = w.ActiveImageWindow();
                QVERIFY(result);
                // The result is a new window exactly when new windows are on.
                QCOMPARE(result != child, newWindow);
                QVERIFY2(result->Image().Width() != 40, command);
                QCOMPARE(result->Image().WhitePoint, white);
                QCOMPARE(result->Image().BlackPoint, black);
            }
        }
        // Put back for later tests, because this choice is kept across starts.
        w.cmbCreateNewImage->setChecked(true);
    }

    void gammaListKeepsItsOrder() {
        TfrmMDIParent& w = Open();
        // Three built-in values, with the first selected.
        QCOMPARE(w.lstGammas->count(), 3);
        QCOMPARE(w.lstGammas->currentRow(), 0);
        w.edtGamma->SetValue(1.55L);
        // The new value goes into its place in order, not at the end.
        w.btAddGammaClick();
        QStringList texts;
        for (int i = 0; i < w.lstGammas->count(); ++i)
            texts << w.lstGammas->item(i)->text();
        QCOMPARE(texts, (QStringList{"1.40", "1.55", "1.70", "2.20"}));

        w.lstGammas->setCurrentRow(3);
        // A double click copies the selected value to the edit field and to the settings. The
        // setting is a float, hence 2.2f.
        w.lstGammasDblClick();
        QCOMPARE(double(w.edtGamma->GetValue()), 2.2);
        QCOMPARE(w.ConfigSettings.Gamma, 2.2f);

        while (w.lstGammas->count() > 1)
            w.btDeleteGammaClick();
        // Deleting the last entry leaves nothing selected, so the row is -1.
        w.lstGammas->setCurrentRow(0);
        w.btDeleteGammaClick();
        QCOMPARE(w.lstGammas->count(), 0);
        QCOMPARE(w.lstGammas->currentRow(), -1);

        w.edtGammaClickEdit();
        QVERIFY(w.panelGammas->isVisible());
        // The gamma panel opens directly above the bottom panel: its last row is the one just
        // above that panel.
        QCOMPARE(w.panelGammas->geometry().bottom() + 1, w.BottomPanel->mapTo(&w, QPoint(0, 0)).y());
        w.edtGammaClickEdit();
        QVERIFY(!w.panelGammas->isVisible());
    }

    void collectionCommands() {
        TfrmMDIParent& w = Open();
        TRecordingBoxes boxes;
        TScopedMessageBoxHandler scoped(boxes);
        QTemporaryDir folder;

        QStringList opened;
        // Stands in for the colour dialog. It records the dialog's title and answers as if
        // cancelled.
        w.RunColorDialog = [&opened](TfrmColor& dialog) {
            opened << dialog.windowTitle();
            return false;
        };
        // A double click on the empty collection opens the Add dialog.
        emit w.cmpPalette->OnDblClick();
        QCOMPARE(opened.size(), 1);

        // A colour from an image window arrives as message 0x49A.
        TPrivateMessageEvent taken(MessageColorTaken, intptr_t(RGBColor(10, 20, 30)));
        QCoreApplication::sendEvent(&w, &taken);
        QCOMPARE(w.cmpPalette->Colors().Count(), 1);
        QVERIFY(w.cmpPalette->Modified());
        // With a colour pressed, the same double click opens Edit, which has a different title.
        w.cmpPalette->SetPressedButton(0);
        emit w.cmpPalette->OnDblClick();
        QCOMPARE(opened.size(), 2);
        QVERIFY(opened[0] != opened[1]); // Add, then Edit

        TPaletteColor entry;
        entry.Color = RGBColor(1, 2, 3);
        entry.Comment = "A comment of twenty-six c.";
        w.cmpPalette->ReplaceSelected(entry);
        QCOMPARE(w.lbRGB->text(), QStringLiteral("R:1, G:2, B:3"));
        // The 26-character comment is shown cut to "A comment of twenty".
        QCOMPARE(w.lbComment->text(), QStringLiteral("A comment of twenty"));
        entry.Comment = "First line\r\nsecond line";
        w.cmpPalette->ReplaceSelected(entry);
        // Only the first line of a comment that has several lines is shown.
        QCOMPARE(w.lbComment->text(), QStringLiteral("First line"));
        // The colour kept in the settings follows the replaced entry.
        QCOMPARE(w.ConfigSettings.PaletteColor[2], uint8_t(3));

        const QString file = folder.filePath(QStringLiteral("mine.col"));
        QVERIFY(w.SaveCollectionFile(file));
        QVERIFY(!w.cmpPalette->Modified());
        QCOMPARE(w.PaletteFileName, file);

        // Opening with unsaved changes asks first; "no" goes on without saving.
        w.AddCollectionColour(200, 100, 50, QString());
        // The file picker answers with the file saved above.
        w.AskCollectionFileName = [&file](bool) { return file; };
        struct TAnswerNo : TMessageBoxHandler {
            bool Answer(TMessageBoxKind, const QString&, const QString&) override {
                ++Asked;
                return false;
            }
            int Asked = 0;
        } no;
        {
            TScopedMessageBoxHandler answerNo(no);
            // Asked once. Answering no skips saving, so the two-colour list is dropped, and the
            // file's single colour opens unmodified.
            w.mnOpenPaletteClick();
        }
        QCOMPARE(no.Asked, 1);
        QCOMPARE(w.cmpPalette->Colors().Count(), 1);
        QVERIFY(!w.cmpPalette->Modified());

        QFile damaged(folder.filePath(QStringLiteral("damaged.col")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The file holds bytes that are not a collection file.
        damaged.write("NOTAPALETTEFILE_AT_ALL_0123456789012345");
        damaged.close();
        w.OpenCollectionFile(damaged.fileName());
        QCOMPARE(boxes.Texts.last(), Language().GetText(text::common::ErrorNotCollection));
        // After the error, the collection is emptied and its file name cleared.
        QVERIFY(w.PaletteFileName.isEmpty());
        QCOMPARE(w.cmpPalette->Colors().Count(), 0);
    }

    void unsavedCollectionChangesKeepTheProgramOpen_data() {
        QTest::addColumn<bool>("saveOnClose");
        QTest::addColumn<QString>("saveAs"); // the answer of the save dialog
        // Each row makes the save before closing fail in a different way: no file chosen, a folder
        // that does not exist, or an unwritable stored file when saving on close.
        QTest::newRow("save dialog cancelled") << false << QString();
        QTest::newRow("chosen file cannot be written") << false << QStringLiteral("missing/folder/mine.col");
        QTest::newRow("saving on close fails") << true << QString();
    }

    void unsavedCollectionChangesKeepTheProgramOpen() {
        QFETCH(bool, saveOnClose);
        QFETCH(QString, saveAs);
        TfrmMDIParent& w = Open();
        TRecordingBoxes boxes; // answers Yes to "save the collection?"
        TScopedMessageBoxHandler scoped(boxes);
        QTemporaryDir folder;
        const QString unwritable = folder.filePath(QStringLiteral("missing/folder/mine.col"));
        w.ConfigSettings.SaveCollectionOnClose = saveOnClose;
        w.PaletteFileName = saveOnClose ? unwritable : QString();
        QStringList asked;
        // saveAs is captured by reference, so changing it before the second close takes effect.
        w.AskCollectionFileName = [&](bool save) {
            asked << (save ? QStringLiteral("save") : QStringLiteral("open"));
            return save && !saveAs.isEmpty() ? folder.filePath(saveAs) : QString();
        };
        w.AddCollectionColour(200, 100, 50, QString());

        // Opening another collection keeps the current one when its save fails.
        w.mnOpenPaletteClick();
        // The failed save stops the open before its file picker, keeping the list and its modified
        // mark.
        QVERIFY(!asked.contains(QStringLiteral("open")));
        QCOMPARE(w.cmpPalette->Colors().Count(), 1);
        QVERIFY(w.cmpPalette->Modified());

        // Close is refused, and the window stays shown with its colours kept.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(w.cmpPalette->Colors().Count(), 1);
        QVERIFY(w.cmpPalette->Modified());

        // Once it can be saved, the program closes.
        w.PaletteFileName = saveOnClose ? folder.filePath(QStringLiteral("mine.col")) : QString();
        saveAs = QStringLiteral("mine.col");
        QVERIFY(w.close());
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("mine.col"))));
        // The window is already closed, so only the object is released, and cleanup then finds no
        // window.
        Window.reset();
    }

    void savedImageReopensFromTheRecentList() {
        TfrmMDIParent& w = Open();
        QTemporaryDir folder;
        auto image = SmallImage(9, 4);
        // Each row has 27 bytes, 9 pixels at 3 bytes, and the value x * 9 + y differs for every
        // byte of the picture.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 27; ++x)
                image->Row(y)[x] = uint8_t(x * 9 + y);
        TfrmMDIChild* child = w.CreateImageWindow(std::move(image));
        const QString path = folder.filePath(QStringLiteral("saved.bmp"));
        QVERIFY(SaveImageFile(w, *child, path));
        QVERIFY(child->Saved);
        QVERIFY(child->windowTitle().startsWith(QStringLiteral("saved.bmp")));
        // Saving also records the file's folder as the image folder.
        QCOMPARE(w.ImageDirectory, folder.path());

        w.AddRecentFile(path);
        // Opens a second window from the top of the recent list.
        w.mnRecentFileClick(0);
        QCOMPARE(w.ImageWindows().size(), 2);
        const TDIBImage& reopened = w.ImageWindows().last()->Image();
        QCOMPARE(reopened.Width(), 9);
        // Rows are compared over their 27 pixel bytes only, leaving out any padding.
        for (int32_t y = 0; y < 4; ++y)
            QVERIFY(std::memcmp(reopened.Row(y), child->Image().Row(y), 27) == 0);
        QCOMPARE(w.RecentFiles().first(), path);
    }

    void recentFilesKeepSevenMostRecentFirst() {
        TfrmMDIParent& w = Open();
        for (int i = 1; i <= 7; ++i)
            w.AddRecentFile(QStringLiteral("/images/%1.jpg").arg(i));
        const QStringList seven = w.RecentFiles();
        // A file already in the list leaves the list as it was; it is not moved to the front.
        w.AddRecentFile(QStringLiteral("/images/3.jpg"));
        QCOMPARE(w.RecentFiles(), seven);
        // An eighth file goes to the front, and the oldest, 1.jpg, drops out.
        w.AddRecentFile(QStringLiteral("/images/8.jpg"));
        QCOMPARE(w.RecentFiles().size(), 7);
        QCOMPARE(w.RecentFiles().first(), QStringLiteral("/images/8.jpg"));
        QVERIFY(!w.RecentFiles().contains(QStringLiteral("/images/1.jpg")));
        // Menu items are numbered from &1, so the first item carries the access key 1.
        QCOMPARE(w.mnRecentFile[0]->text(), QStringLiteral("&1 /images/8.jpg"));
        QVERIFY(w.mnSeparatorRecentFiles->isVisible());

        // Written at close, read again at the next start.
        w.close();
        Window.reset();
        TfrmMDIParent& again = Open();
        QCOMPARE(again.RecentFiles().first(), QStringLiteral("/images/8.jpg"));
    }

    void workingParametersSurviveARestart() {
        TfrmMDIParent& w = Open();
        // Each value differs from its default, so a restart that ignored the stored value would
        // show.
        w.edtLayerRange->SetValue(42);
        w.cmbCreateNewImage->setChecked(false);
        w.cmbImageOperation->setCurrentIndex(OperationFilter);
        emit w.cmbImageOperation->activated(OperationFilter);
        w.close();
        Window.reset();
        TfrmMDIParent& again = Open();
        QCOMPARE(again.edtLayerRange->GetValue(), 42);
        QVERIFY(!again.cmbCreateNewImage->isChecked());
        QCOMPARE(again.cmbImageOperation->currentIndex(), int(OperationFilter));
        QVERIFY(again.FilterPanel->isVisibleTo(&again));
        // The defaults are put back, because these settings survive into later tests.
        again.cmbImageOperation->setCurrentIndex(OperationCorrectImage);
        emit again.cmbImageOperation->activated(OperationCorrectImage);
        again.cmbCreateNewImage->setChecked(true);
        again.edtLayerRange->SetValue(0);
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(MainWindowTest)

#include "main_window_qtest.moc"
