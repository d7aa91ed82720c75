// SPDX-License-Identifier: GPL-3.0-or-later
// Examples played through the real main window: the commands drive the
// window's own controls with the synthetic pointer, the user's input is
// swallowed meanwhile, and the keys stop or abort playback.

#include "engine/TestImages.h"
#include "examples/PlaybackEngine.h"
#include "examples/ShowCom.h"
#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "mainwin/MDIParent.h"
#include "platform/InputSynthesis.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "GoOnQuestions.h"
#include "SandboxedTestMain.h"

namespace {

using testimages::PixelBytes;

// Stands in for the user at the message boxes with a fixed answer.
class TAnsweringBoxes : public TMessageBoxHandler {
public:
    bool Answer(TMessageBoxKind, const QString&, const QString& text) override {
        Texts.append(text);
        return Yes;
    }
    bool Yes = true;
    QStringList Texts;
};

// Gray with bright specks along row 5 and dark ones along row 25, saved as a
// 24-bit BMP for the example to open.
QImage SpeckledPicture() {
    QImage picture(40, 30, QImage::Format_RGB888);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixel(x, y, qRgb(110, 100 + y, 90 + x));
    for (int i = 0; i < 8; ++i) {
        picture.setPixel(4 * i + 2, 5, qRgb(210 - i, 220 - i, 230 - i));
        picture.setPixel(4 * i + 2, 25, qRgb(30 + i, 25 + i, 20 + i));
    }
    return picture;
}

TShowCmdMouse Mouse(uint8_t event, uint8_t control, QPoint offset, int32_t window = -1) {
    TShowCmdMouse command;
    command.MouseEvent = event;
    command.ControlId = control;
    command.X = offset.x();
    command.Y = offset.y();
    command.ImageWindowNumber = window;
    return command;
}

QPoint Middle(const QWidget* widget) {
    return widget->rect().center();
}

} // namespace

class PlaybackTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfrmMDIParent> Window;
    TGoOnQuestions Answers;
    TAnsweringBoxes Boxes;
    TMessageBoxHandler* PreviousBoxes = nullptr;
    QTemporaryDir Folder;

    TfrmMDIParent& Open() {
        Window = std::make_unique<TfrmMDIParent>();
        Window->ShowTechniquesAtStart = false;
        [&] { QVERIFY(Window->Initialise()); }();
        // Played points are kept on the screen: the whole window must be on it.
        Window->setGeometry(Window->screen()->availableGeometry());
        Window->Questions = &Answers;
        Window->show();
        Window->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(Window.get())); }();
        return *Window;
    }

    QString PicturePath() const { return Folder.filePath(QStringLiteral("speckles.bmp")); }

    void Play() {
        QVERIFY(Window->Playback->StartPlayback(false));
        QTRY_VERIFY_WITH_TIMEOUT(!Window->Playback->Playing, 30000);
    }

private slots:
    void initTestCase() {
        QVERIFY(Folder.isValid());
        QVERIFY(SpeckledPicture().save(PicturePath(), "BMP"));
    }

    void init() {
        TfrmMDIParent::SetProgramDirectory(QStringLiteral(HUEBROOK_DATA_DIR));
        Boxes.Texts.clear();
        Boxes.Yes = true;
        PreviousBoxes = SetMessageBoxHandler(&Boxes);
    }

    void cleanup() {
        if (Window) {
            Window->Playback->AbortPlayback();
            for (QMdiSubWindow* sub : Window->MdiArea()->subWindowList())
                static_cast<TfrmMDIChild*>(sub)->Saved = true;
            Window->cmbImageOperation->setCurrentIndex(0);
            Window->close();
            Window.reset();
        }
        SetMessageBoxHandler(PreviousBoxes);
    }

    // An example that opens a picture, marks a white and a black region by
    // dragging on it, picks "Correct image" in the drop-down list and presses
    // Start ends with the same corrected picture as the same steps by hand.
    void correctionPlayedMatchesTheSameStepsByHand() {
        TfrmMDIParent& w = Open();
        // The recorded state has another operation chosen; the example picks
        // the correction from the list.
        w.cmbImageOperation->setCurrentIndex(2);
        emit w.cmbImageOperation->activated(2);
        const std::vector<uint8_t> state = w.ExampleStateBlock();
        // Where the first item of the open list lies, measured from the box.
        w.cmbImageOperation->showPopup();
        QAbstractItemView* list = w.cmbImageOperation->view();
        QTRY_VERIFY(list->isVisible());
        const QPoint item = w.cmbImageOperation->mapFromGlobal(
            list->viewport()->mapToGlobal(list->visualRect(list->model()->index(0, 0)).center()));
        w.cmbImageOperation->hidePopup();

        TShowList& example = w.Example;
        example.ClearShow();
        example.StateBlock = state;
        example.AddOpenFile(QFile::encodeName(PicturePath()).toStdString());
        const auto mark = [&](uint8_t button, QPoint from, QPoint to) {
            const QWidget* control = w.ExampleControl(button);
            example.AddMouseCommand(Mouse(MouseMove, button, Middle(control)));
            example.AddMouseCommand(Mouse(MouseLButtonClick, button, Middle(control)));
            example.AddMouseCommand(Mouse(MouseMove, snChildImage, from, 0));
            example.AddMouseCommand(Mouse(MouseLButtonDown, snChildImage, from, 0));
            example.AddMouseCommand(Mouse(MouseMove, snChildImage, to, 0));
            example.AddMouseCommand(Mouse(MouseLButtonUp, snChildImage, to, 0));
        };
        mark(snWhite, QPoint(1, 3), QPoint(38, 8));
        mark(snBlack, QPoint(1, 23), QPoint(38, 28));
        example.AddMouseCommand(Mouse(MouseMove, snImageOperation, Middle(w.cmbImageOperation)));
        example.AddMouseCommand(Mouse(MouseLButtonClick, snImageOperation, Middle(w.cmbImageOperation)));
        // The list ignores a release that comes as fast as a double click.
        example.AddDelay(QApplication::doubleClickInterval() + 100);
        example.AddMouseCommand(Mouse(MouseMove, snImageOperation, item));
        example.AddMouseCommand(Mouse(MouseLButtonClick, snImageOperation, item));
        const QWidget* start = w.ExampleControl(snStart);
        QVERIFY(start);
        example.AddMouseCommand(Mouse(MouseMove, snStart, Middle(start)));
        example.AddMouseCommand(Mouse(MouseLButtonClick, snStart, Middle(start)));
        Play();
        QTRY_COMPARE(w.ImageWindows().size(), 2);
        QCOMPARE(w.cmbImageOperation->currentIndex(), 0);
        QList<TfrmMDIChild*> windows = w.ImageWindows();
        const std::vector<uint8_t> played = PixelBytes(windows.last()->Image());
        QVERIFY(played != PixelBytes(windows.first()->Image()));

        // By hand: the same state, the same picture, the same presses and drags.
        w.CloseImageWindowsWithoutAsking();
        QTRY_COMPARE(w.ImageWindows().size(), 0);
        w.ApplyExampleStateBlock(state);
        QVERIFY(w.PlaybackOpenImageFile(PicturePath()));
        TfrmMDIChild* child = w.ActiveImageWindow();
        QVERIFY(child);
        const auto drag = [child](QToolButton* button, QPoint from, QPoint to) {
            button->click();
            QWidget* canvas = child->Canvas();
            const QPoint a(child->ImageToWindowX(from.x()), child->ImageToWindowY(from.y()));
            const QPoint b(child->ImageToWindowX(to.x()), child->ImageToWindowY(to.y()));
            QTest::mousePress(canvas, Qt::LeftButton, {}, a);
            QTest::mouseMove(canvas, b);
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, b);
        };
        drag(w.btWhite, QPoint(1, 3), QPoint(38, 8));
        drag(w.btBlack, QPoint(1, 23), QPoint(38, 28));
        w.cmbImageOperation->setCurrentIndex(0);
        emit w.cmbImageOperation->activated(0);
        w.tbStartClick();
        windows = w.ImageWindows();
        QCOMPARE(windows.size(), 2);
        QVERIFY(PixelBytes(windows.last()->Image()) == played);
    }

    // While an example waits, the user's own click is swallowed and a
    // synthetic one at the same place goes through.
    void theUsersClicksAreSwallowed() {
        TfrmMDIParent& w = Open();
        w.Example.ClearShow();
        w.Example.AddDelay(400);
        // Every window of the program swallows the user's clicks, this small
        // one as much as the main window.
        QCheckBox box(QStringLiteral("Probe"));
        box.move(40, 40);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(w.Playback->StartPlayback(false));
        QTRY_VERIFY(w.Playback->Playing);
        QWindow* window = box.windowHandle();
        const QPoint onScreen = box.mapToGlobal(QPoint(8, box.height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(onScreen));
        QTest::qWait(50);
        QVERIFY(!box.isChecked());
        platform::SetCursorPosition(onScreen);
        platform::SynthesizeMouseButton(platform::TSyntheticButton::LeftDown);
        platform::SynthesizeMouseButton(platform::TSyntheticButton::LeftUp);
        QTRY_VERIFY(box.isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!w.Playback->Playing, 5000);
        // Outside playback the user's click counts again.
        QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(onScreen));
        QVERIFY(!box.isChecked());
    }

    // Escape asks; Continue lets the example play to its end.
    void escapeThenContinuePlaysOn() {
        TfrmMDIParent& w = Open();
        w.Example.ClearShow();
        w.Example.AddDelay(300);
        w.Example.AddDelay(300);
        QVERIFY(w.Playback->StartPlayback(false));
        Boxes.Yes = false;
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        QTRY_COMPARE(Boxes.Texts.size(), 1);
        QVERIFY(w.Playback->Playing);
        QTRY_VERIFY_WITH_TIMEOUT(!w.Playback->Playing, 5000);
        QCOMPARE(w.Playback->CommandIndex, 2);
        // Started by the player, not the menu: no message at the end.
        QCOMPARE(Boxes.Texts.size(), 1);
    }

    void escapeThenBreakAndCtrlBreakStop() {
        TfrmMDIParent& w = Open();
        for (const bool viaCtrlBreak : {false, true}) {
            w.Example.ClearShow();
            w.Example.AddDelay(300);
            w.Example.AddDelay(5000);
            QVERIFY(w.Playback->StartPlayback(false));
            QTRY_COMPARE(w.Playback->CommandIndex, 1);
            if (viaCtrlBreak)
                QTest::keyClick(w.windowHandle(), Qt::Key_Pause, Qt::ControlModifier);
            else
                QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
            QTRY_VERIFY(!w.Playback->Playing);
            QVERIFY(!w.Playback->TimerClick.isActive());
            QCOMPARE(w.windowTitle(), QGuiApplication::applicationDisplayName());
        }
    }

    // Page Up and Page Down change the speed within 1 to 20 while playing.
    void pageKeysChangeTheSpeed() {
        TfrmMDIParent& w = Open();
        w.Example.ClearShow();
        w.Example.AddDelay(2000);
        QVERIFY(w.Playback->StartPlayback(false));
        int& speed = w.PlaybackSpeed();
        speed = 19;
        QTest::keyClick(w.windowHandle(), Qt::Key_PageUp);
        QTest::keyClick(w.windowHandle(), Qt::Key_PageUp);
        QCOMPARE(speed, 20);
        speed = 2;
        QTest::keyClick(w.windowHandle(), Qt::Key_PageDown);
        QTest::keyClick(w.windowHandle(), Qt::Key_PageDown);
        QCOMPARE(speed, 1);
        // Any other key is swallowed: the shortcut of Open does nothing.
        QTest::keyClick(w.windowHandle(), Qt::Key_O, Qt::ControlModifier);
        QTest::qWait(50);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        w.Playback->AbortPlayback();
        speed = 7;
    }

    // The final message comes only for an example the menu started.
    void builtInExampleEndsWithTheMessage() {
        TfrmMDIParent& w = Open();
        QTemporaryDir programFolder;
        QVERIFY(QDir(programFolder.path()).mkpath(QStringLiteral("Images")));
        TShowList example;
        example.AddLanguage("English");
        example.AddDelay(10);
        QVERIFY(example.SaveToFile(QFile::encodeName(programFolder.filePath(QStringLiteral("Images/Example3.shw")))
                                       .toStdString()));
        TfrmMDIParent::SetProgramDirectory(programFolder.path());
        w.PlayExample(3);
        QTRY_VERIFY(Boxes.Texts.contains(Language().GetText(text::common::InfoExampleEnded)));
        // A missing one is reported with its name and folder.
        Boxes.Texts.clear();
        w.PlayExample(4);
        QCOMPARE(Boxes.Texts.size(), 1);
        QVERIFY(Boxes.Texts.first().contains(QStringLiteral("Example4.shw")));
        TfrmMDIParent::SetProgramDirectory(QStringLiteral(HUEBROOK_DATA_DIR));
    }

    // Every kind of recorded control turns into the screen point it names.
    void pointsResolvePerControl() {
        TfrmMDIParent& w = Open();
        auto image = testimages::Blank(300, 200);
        TfrmMDIChild* child = w.CreateImageWindow(std::move(image), QStringLiteral("a.bmp"));
        child->SetZoom(1);
        TShowList& example = w.Example;
        example.ClearShow();
        example.Header.HorizontalReference = w.HorizontalReference() * 2;
        example.Header.VerticalReference = 0;
        const QRect frame = w.frameGeometry();
        const QPoint client = w.MdiArea()->viewport()->mapToGlobal(QPoint(0, 0));
        struct TCase {
            TShowCmdMouse Command;
            QPoint Expected;
        };
        TShowCmdMouse scaled = Mouse(MouseMove, snTopLeft, QPoint(40, 30));
        scaled.ScaleX = 1;
        scaled.ScaleY = 1;
        const std::vector<TCase> cases = {
            {Mouse(MouseMove, snTopLeft, QPoint(15, 25)), frame.topLeft() + QPoint(15, 25)},
            {Mouse(MouseMove, snBottomLeft, QPoint(5, -20)), QPoint(frame.left() + 5, frame.top() + frame.height() - 20)},
            {scaled, frame.topLeft() + QPoint(20, 30)},
            {Mouse(MouseMove, snChildImage, QPoint(10, 20), child->WindowId),
             child->Canvas()->mapToGlobal(QPoint(child->ImageToWindowX(10), child->ImageToWindowY(20)))},
            {Mouse(MouseMove, snChildTopLeft, QPoint(5000, 7), child->WindowId),
             client + child->pos() + QPoint(child->width() / 2, 7)},
            {Mouse(MouseMove, snChildTopRight, QPoint(-12, 6), child->WindowId),
             client + child->pos() + QPoint(child->width() - 12, 6)},
            {Mouse(MouseMove, snGammasPanel, QPoint(3, 4)), w.panelGammas->mapToGlobal(QPoint(3, 4))},
            {Mouse(MouseMove, snTopLeft, QPoint(-50000, -3)), QPoint(0, std::max(frame.top() - 3, 0))},
        };
        for (const TCase& c : cases) {
            example.Clear();
            example.AddMouseCommand(c.Command);
            QCOMPARE(w.Playback->ResolvePoint(0), c.Expected);
        }
        // Relative to the last command measured from something else, past a
        // note and a delay.
        example.Clear();
        example.AddLanguage("English");
        example.AddMouseCommand(Mouse(MouseMove, snTopLeft, QPoint(100, 100)));
        example.AddMouseCommand(Mouse(MouseMove, snRelative, QPoint(1, 1)));
        (void)example.InsertNote("note", 10, example.Count());
        example.AddDelay(5);
        example.AddMouseCommand(Mouse(MouseMove, snRelative, QPoint(-7, 3)));
        QCOMPARE(w.Playback->ResolvePoint(4), frame.topLeft() + QPoint(93, 103));
        w.CloseImageWindowsWithoutAsking();
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(PlaybackTest)

#include "playback_qtest.moc"
