// SPDX-License-Identifier: GPL-3.0-or-later
// Recording examples through the real main window: the pointer input a user
// gives becomes commands measured from what lies under the pointer, and an
// example recorded, saved, edited and played again ends with the same image.

#include "engine/TestImages.h"
#include "examples/ExampleRecorder.h"
#include "examples/ExampleText.h"
#include "examples/MasterEditUnit.h"
#include "examples/MasterUnit.h"
#include "examples/PlaybackEngine.h"
#include "examples/ShowCom.h"
#include "imagewin/MDIChild.h"
#include "lang/MessageBoxes.h"
#include "mainwin/MDIParent.h"
#include "platform/InputSynthesis.h"
#include "print/Print.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "GoOnQuestions.h"
#include "RecordingBoxes.h"
#include "SandboxedTestMain.h"

namespace {

using platform::TSyntheticButton;
using testimages::PixelBytes;

// Gray with bright specks along row 5 and dark ones along row 25.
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

// One command as a line, for comparing whole lists at a glance.
QString Line(const TShowCommand& command) {
    if (const TShowCmdMouse* mouse = command.Mouse())
        return QStringLiteral("%1 %2 %3,%4")
            .arg(QString::fromLatin1(MouseEventName(mouse->MouseEvent)), QString::fromLatin1(ControlIdName(mouse->ControlId)))
            .arg(mouse->X)
            .arg(mouse->Y);
    if (const TShowCmdDelay* delay = command.Delay())
        return QStringLiteral("DELAY %1").arg(delay->Delay);
    if (const TShowCmdOpenFile* open = command.OpenFile())
        return QStringLiteral("OPEN %1").arg(QFile::decodeName(QByteArray::fromStdString(open->FileName)));
    return QStringLiteral("NOTE");
}

QStringList Lines(const TShowList& example, int from = 0) {
    QStringList lines;
    for (int i = from; i < example.Count(); ++i)
        lines.append(Line(*example[i]));
    return lines;
}

// The user's hand: the pointer moves and presses as a mouse would.
void Settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
void MoveTo(QPoint point) {
    platform::SetCursorPosition(point);
    Settle();
}
void Press(QPoint point, bool left = true) {
    MoveTo(point);
    platform::SynthesizeMouseButton(left ? TSyntheticButton::LeftDown : TSyntheticButton::RightDown);
    Settle();
}
void Release(QPoint point, bool left = true) {
    MoveTo(point);
    platform::SynthesizeMouseButton(left ? TSyntheticButton::LeftUp : TSyntheticButton::RightUp);
    Settle();
}
void Click(QPoint point, bool left = true) {
    Press(point, left);
    Release(point, left);
}
// Both buttons events at once, as a quick hand gives them before a popup
// menu that opens on the press has run its own loop.
void QuickClick(QPoint point, bool left = true) {
    MoveTo(point);
    platform::SynthesizeMouseButton(left ? TSyntheticButton::LeftDown : TSyntheticButton::RightDown);
    platform::SynthesizeMouseButton(left ? TSyntheticButton::LeftUp : TSyntheticButton::RightUp);
    Settle();
}
void Drag(QPoint from, QPoint to) {
    Press(from);
    MoveTo((from + to) / 2);
    Release(to);
}

QPoint Centre(const QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

QPoint ImagePoint(const TfrmMDIChild* child, QPoint pixel) {
    return child->Canvas()->mapToGlobal(QPoint(child->ImageToWindowX(pixel.x()), child->ImageToWindowY(pixel.y())));
}

} // namespace

class RecordingTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfrmMDIParent> Window;
    TGoOnQuestions Answers;
    TRecordingBoxes Boxes;
    TMessageBoxHandler* PreviousBoxes = nullptr;
    QTemporaryDir Folder;

    TfrmMDIParent& Open() {
        Window = std::make_unique<TfrmMDIParent>();
        Window->ShowTechniquesAtStart = false;
        [&] { QVERIFY(Window->Initialise()); }();
        // Played points are kept on the screen: the whole window must be on it.
        Window->setGeometry(Window->screen()->availableGeometry());
        Window->Questions = &Answers;
        Window->AskOpenImageFileName = [this] { return PicturePath(); };
        // The print command a key starts below closes its window at once.
        Window->RunPrintForm = [](TPrintForm&) { return false; };
        Window->show();
        Window->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(Window.get())); }();
        return *Window;
    }

    // Opens the recorder's window and presses "Record".
    TMasterForm& Record(TfrmMDIParent& w) {
        // The command is hidden in the menu; its key opens the window.
        QTest::keyClick(w.windowHandle(), Qt::Key_M, Qt::ControlModifier);
        TMasterForm* master = w.MasterForm;
        [&] {
            QVERIFY(master);
            QVERIFY(master->isVisible());
        }();
        // The recorder sits where this test's pointer never goes.
        master->move(w.frameGeometry().right() - master->frameGeometry().width(), w.frameGeometry().top());
        master->btRecord->click();
        // The user goes back to work in the main window.
        w.activateWindow();
        [&] {
            QVERIFY(w.Recorder->Recording);
            QVERIFY(QTest::qWaitForWindowActive(&w));
        }();
        return *master;
    }

    TfrmMDIChild* OpenPicture(TfrmMDIParent& w) {
        if (!w.PlaybackOpenImageFile(PicturePath()))
            return nullptr;
        Settle();
        return w.ActiveImageWindow();
    }

    QString PicturePath() const { return Folder.filePath(QStringLiteral("speckles.bmp")); }

    QPoint ToolButton(TfrmMDIParent& w, QAction* action) {
        for (QToolBar* bar : w.findChildren<QToolBar*>())
            if (QWidget* button = bar->widgetForAction(action))
                return Centre(button);
        return {};
    }

private slots:
    void initTestCase() {
        QVERIFY(Folder.isValid());
        QVERIFY(SpeckledPicture().save(PicturePath(), "BMP"));
    }

    void init() {
        TfrmMDIParent::SetProgramDirectory(QStringLiteral(HUEBROOK_DATA_DIR));
        // The first click of a test is no second click of the last test's.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        Boxes.Texts.clear();
        PreviousBoxes = SetMessageBoxHandler(&Boxes);
    }

    void cleanup() {
        if (Window) {
            Window->Playback->AbortPlayback();
            if (Window->MasterForm)
                Window->MasterForm->btStop->click();
            for (QMdiSubWindow* sub : Window->MdiArea()->subWindowList())
                static_cast<TfrmMDIChild*>(sub)->Saved = true;
            if (Window->MasterForm) {
                Window->MasterForm->Modified = false;
                Window->MasterForm->close();
            }
            Window->cmbImageOperation->setCurrentIndex(0);
            Window->close();
            Window.reset();
        }
        platform::ReleaseSyntheticButtons();
        SetMessageBoxHandler(PreviousBoxes);
    }

    // A click on a tool button, a drag and a right click in the picture, a
    // command chosen by its key, and a drag of the window by its caption.
    void pointerActionsBecomeCommands() {
        TfrmMDIParent& w = Open();
        TMasterForm& master = Record(w);
        TfrmMDIChild* child = OpenPicture(w);
        QVERIFY(child);
        TShowList& example = w.Example;
        QCOMPARE(example.Count(), 0);

        const QWidget* zoomButton = w.ExampleControl(snZoom1to1);
        QVERIFY(zoomButton);
        const QPoint inButton = zoomButton->mapFromGlobal(ToolButton(w, w.tbZoom1to1));
        Click(ToolButton(w, w.tbZoom1to1));
        const QString button = QStringLiteral(" snZoom1to1 %1,%2").arg(inButton.x()).arg(inButton.y());
        QCOMPARE(Lines(example), QStringList({"MOUSEMOVE" + button, "LBUTTONCLICK" + button, "DELAY 1000"}));

        int from = example.Count();
        Drag(ImagePoint(child, QPoint(3, 4)), ImagePoint(child, QPoint(20, 15)));
        QCOMPARE(Lines(example, from), QStringList({"MOUSEMOVE snChildImage 3,4", "LBUTTONDOWN snChildImage 3,4",
                                                    "MOUSEMOVE snChildImage 20,15", "LBUTTONUP snChildImage 20,15",
                                                    "DELAY 1000"}));
        QCOMPARE(example[from]->Mouse()->ImageWindowNumber, child->WindowId);
        QCOMPARE(example[from]->Mouse()->ScaleX, uint8_t(0));

        // The popup menu opens on the press; its command reports itself,
        // measured from the click that opened it.
        from = example.Count();
        QTimer::singleShot(100, this, [] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QAction* cancel = popup->findChild<QAction*>(QStringLiteral("mnCancel"));
                popup->close();
                cancel->trigger();
            }
        });
        QuickClick(ImagePoint(child, QPoint(10, 10)), false);
        QTRY_VERIFY2(example.Count() >= from + 6, qPrintable(Lines(example, from).join('|')));
        QVERIFY2(example.Count() == from + 6, qPrintable(Lines(example, from).join('|')));
        QCOMPARE(Lines(example, from).mid(0, 2),
                 QStringList({"MOUSEMOVE snChildImage 10,10", "RBUTTONCLICK snChildImage 10,10"}));
        const QStringList popup = Lines(example, from + 2);
        QVERIFY2(popup[0].startsWith("MOUSEMOVE snRelative"), qPrintable(popup.join('|')));
        const QString click = QString(popup[0]).replace("MOUSEMOVE", "LBUTTONCLICK");
        QCOMPARE(popup.mid(1), QStringList({"DELAY 1000", click, "DELAY 1000"}));

        // A key: a click wherever the pointer is, never the key itself.
        from = example.Count();
        MoveTo(Centre(w.btWhite));
        const QPoint inWhite = w.btWhite->mapFromGlobal(Centre(w.btWhite));
        w.activateWindow(); // the offscreen screen gives no window back its focus
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(w.windowHandle(), Qt::Key_P, Qt::ControlModifier);
        const QString white = QStringLiteral(" snWhite %1,%2").arg(inWhite.x()).arg(inWhite.y());
        QCOMPARE(Lines(example, from), QStringList({"MOUSEMOVE" + white, "LBUTTONCLICK" + white, "DELAY 1000"}));

        // The caption drag: the pointer goes to the caption, then the window
        // moves to where the drag ended.
        child->resize(320, 240); // wide enough for a caption beside the buttons
        // The middle of the caption, away from the border that resizes.
        QList<int> captionRows;
        for (int y = 0; y < 40; ++y)
            if (child->FramePartAt(QPoint(child->width() / 3, y)) == TfrmMDIChild::TFramePart::Caption)
                captionRows.append(y);
        QVERIFY(!captionRows.isEmpty());
        const QPoint caption = child->mapToGlobal(QPoint(child->width() / 3, captionRows[captionRows.size() / 2]));
        from = example.Count();
        Press(caption);
        MoveTo(caption + QPoint(15, 10));
        MoveTo(caption + QPoint(30, 20));
        Release(caption + QPoint(30, 20));
        const QPoint end = caption + QPoint(30, 20) - w.frameGeometry().topLeft();
        QCOMPARE(Lines(example, from).size(), 2);
        QVERIFY(Lines(example, from)[0].startsWith("MOUSEMOVE snChildTopLeft"));
        QCOMPARE(Lines(example, from)[1], QStringLiteral("MOVEWINDOW snTopLeft %1,%2").arg(end.x()).arg(end.y()));

        // Stopping keeps the commands and enables saving.
        master.btStop->click();
        QVERIFY(!w.Recorder->Recording);
        QVERIFY(master.Modified);
        QVERIFY(master.btSave->isEnabled());
    }

    // Open replaces its dialog by one open-file command, chosen with the tool
    // button or the key; saving an image cannot be recorded.
    void openingRecordsTheFileNotTheDialog() {
        TfrmMDIParent& w = Open();
        Record(w);
        TShowList& example = w.Example;
        const QPoint openButton = ToolButton(w, w.tbOpen);
        const QPoint inOpen = w.ExampleControl(snOpen)->mapFromGlobal(openButton);
        Click(openButton);
        const QString open = QStringLiteral("OPEN ") + QFileInfo(PicturePath()).absoluteFilePath();
        QVERIFY2(example.Count() == 2, qPrintable(Lines(example).join('|')));
        QCOMPARE(Lines(example),
                 QStringList({QStringLiteral("MOUSEMOVE snOpen %1,%2").arg(inOpen.x()).arg(inOpen.y()), open}));
        QCOMPARE(w.ImageWindows().size(), 1);
        QVERIFY(!w.mnSaveAs->isEnabled());
        QVERIFY(!w.tbSaveAs->isEnabled());

        const int from = example.Count();
        MoveTo(Centre(w.btBlack));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(w.windowHandle(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(Lines(example, from).size(), 2);
        QVERIFY(Lines(example, from)[0].startsWith("MOUSEMOVE snBlack"));
        QCOMPARE(Lines(example, from)[1], open);
    }

    // Record, save, load, add a note in two languages, play from a fresh
    // start: the example ends with the very image the recorded run made.
    void recordedExamplePlaysBackToTheSameImage() {
        TfrmMDIParent& w = Open();
        w.cmbImageOperation->setCurrentIndex(OperationCorrectLayer);
        emit w.cmbImageOperation->activated(OperationCorrectLayer);
        TMasterForm& master = Record(w);

        Click(ToolButton(w, w.tbOpen));
        TfrmMDIChild* child = w.ActiveImageWindow();
        QVERIFY(child);
        Click(Centre(w.btWhite));
        Drag(ImagePoint(child, QPoint(1, 3)), ImagePoint(child, QPoint(38, 8)));
        Click(Centre(w.btBlack));
        Drag(ImagePoint(child, QPoint(1, 23)), ImagePoint(child, QPoint(38, 28)));
        // The list ignores a release that follows its opening as fast as a
        // double click; a person takes longer.
        Click(Centre(w.cmbImageOperation));
        QAbstractItemView* list = w.cmbImageOperation->view();
        QTRY_VERIFY(list->isVisible());
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        Click(list->viewport()->mapToGlobal(list->visualRect(list->model()->index(0, 0)).center()));
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(w.cmbImageOperation->currentIndex(), 0);
        Click(ToolButton(w, w.tbStart));
        QTRY_COMPARE(w.ImageWindows().size(), 2);
        const std::vector<uint8_t> recorded = PixelBytes(w.ImageWindows().last()->Image());
        QVERIFY(recorded != PixelBytes(w.ImageWindows().first()->Image()));
        master.btStop->click();
        // The wait for the list is a delay of the example; playback goes as
        // fast as the recording went.
        for (int i = 0; i < w.Example.Count(); ++i)
            if (const TShowCmdMouse* mouse = w.Example[i]->Mouse(); mouse && mouse->ControlId == snImageOperation) {
                (void)w.Example.InsertDelay(QApplication::doubleClickInterval() + 100, i + 2);
                break;
            }

        const QString fileName = Folder.filePath(QStringLiteral("recorded.shw"));
        master.AskFileName = [&](bool) { return fileName; };
        master.btSaveAs->click();
        QVERIFY(!master.Modified);
        QVERIFY(!master.btSave->isEnabled());
        master.close();
        QCOMPARE(w.Example.Count(), 0);

        // Load it into the recorder again and add a note in two languages.
        w.CloseImageWindowsWithoutAsking();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(w.windowHandle(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(master.isVisible());
        master.btOpen->click();
        QVERIFY(w.Example.Count() > 0);
        master.RunEditor = [&] {
            TMasterEditForm editor(&master, w.Example);
            for (const char* language : {"English", "Deutsch"}) {
                editor.edtLanguage->setText(QString::fromLatin1(language));
                editor.btAddLanguage->click();
            }
            editor.lstLanguage->setCurrentRow(0);
            editor.lstCommands->setCurrentRow(0);
            editor.memNote->setPlainText(QStringLiteral("Open the picture."));
            editor.edtNoteTime->setValue(300);
            editor.btInsertNote->click();
            editor.lstLanguage->setCurrentRow(1);
            editor.lstCommands->clearSelection();
            editor.lstCommands->setCurrentRow(0);
            editor.memNote->setPlainText(QStringLiteral("Öffnen Sie das Bild."));
            editor.btModifyNote->click();
            editor.btOK->click();
            return editor.result() == QDialog::Accepted;
        };
        master.btEdit->click();
        QVERIFY(master.Modified);
        master.btSave->click();
        QVERIFY(!master.Modified);
        master.close();
        w.CloseImageWindowsWithoutAsking();
        Window->close();
        Window.reset();

        // A fresh start plays the file in German.
        TfrmMDIParent& fresh = Open();
        QCOMPARE(fresh.ImageWindows().size(), 0);
        QVERIFY(fresh.Example.LoadFromFile(QFile::encodeName(fileName).toStdString()));
        QCOMPARE(fresh.Example.Languages.size(), std::size_t(2));
        const TNoteItem note = (fresh.Example.SelectLanguage(1), fresh.Example.GetNote(*fresh.Example[0]));
        QCOMPARE(DecodeExampleText(note.Text), QStringLiteral("Öffnen Sie das Bild."));
        QTimer::singleShot(200, this, [] {
            if (QWidget* chooser = QApplication::activeModalWidget())
                QMetaObject::invokeMethod(chooser, "accept");
        });
        QVERIFY(fresh.Playback->StartPlayback(false));
        QTRY_VERIFY_WITH_TIMEOUT(!fresh.Playback->Playing, 60000);
        QVERIFY2(fresh.ImageWindows().size() == 2, qPrintable(Lines(fresh.Example).join('|')));
        QVERIFY(PixelBytes(fresh.ImageWindows().last()->Image()) == recorded);
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(RecordingTest)
#include "recording_qtest.moc"
