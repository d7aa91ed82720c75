// SPDX-License-Identifier: GPL-3.0-or-later
// Image files that come from outside the program's own dialogs: named on
// the command line, or dropped on the main window from a file manager.

#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "mainwin/MDIParent.h"

#include <QDropEvent>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "RecordingBoxes.h"
#include "SandboxedTestMain.h"

namespace {

// Fills a 24 by 16 picture with one colour and saves it under the given name in the folder. QImage
// picks the format from the name's suffix. The result is the full path, or an empty string when
// the save fails, which initTestCase checks.
QString SavePicture(const QString& folder, const QString& name, QColor color) {
    QImage picture(24, 16, QImage::Format_RGB888);
    picture.fill(color);
    const QString path = QDir(folder).filePath(name);
    return picture.save(path) ? path : QString();
}

// Gives the bare file names of the open image windows. They are sorted so that a comparison does
// not depend on the order in which the windows opened: red.png and blue.jpg give {"blue.jpg",
// "red.png"}.
QStringList WindowFiles(TfrmMDIParent& window) {
    QStringList files;
    for (TfrmMDIChild* child : window.ImageWindows())
        files << QFileInfo(child->FileName).fileName();
    files.sort();
    return files;
}

} // namespace

class OpenFilesTest : public QObject {
    Q_OBJECT

private:
    // This folder lives as long as the test object, so the pictures saved in initTestCase stay
    // there for every test function.
    QTemporaryDir Folder;
    // Installed for the whole case. Each test compares its Texts with the messages it expects.
    TRecordingBoxes Boxes;
    // Holds the handler that SetMessageBoxHandler returned, so cleanupTestCase can put it back.
    TMessageBoxHandler* Previous = nullptr;
    QString Red, Blue;

private slots:
    void initTestCase() {
        // Set before any main window is built by the tests.
        TfrmMDIParent::SetProgramDirectory(QStringLiteral(HUEBROOK_DATA_DIR));
        Previous = SetMessageBoxHandler(&Boxes);
        Red = SavePicture(Folder.path(), QStringLiteral("red.png"), Qt::red);
        Blue = SavePicture(Folder.path(), QStringLiteral("blue.jpg"), Qt::blue);
        // An empty path from SavePicture means that the save failed, and both pictures are needed
        // by every test.
        QVERIFY(!Red.isEmpty() && !Blue.isEmpty());
    }
    void cleanupTestCase() { SetMessageBoxHandler(Previous); }
    // Leaves each test only the messages that it caused itself.
    void init() { Boxes.Texts.clear(); }

    // Each file opens in its own window; one that is missing is reported and
    // does not keep the others from opening.
    void commandLineFilesOpenEach() {
        TfrmMDIParent window;
        window.ShowTechniquesAtStart = false;
        QVERIFY(window.Initialise());
        window.show();
        const QString missing = QDir(Folder.path()).filePath(QStringLiteral("gone.png"));
        // The missing file sits between the two good ones, so this shows that a failure does not
        // stop the files after it.
        window.OpenImageFiles({Red, missing, Blue});
        QCOMPARE(WindowFiles(window), (QStringList{QStringLiteral("blue.jpg"), QStringLiteral("red.png")}));
        // Exactly one message is expected: the not-found text, with the missing path filled in by
        // FormatText.
        QCOMPARE(Boxes.Texts, QStringList{FormatText(Language().GetText(text::common::ErrorFileNotFound), missing)});
        // Closes the image windows while the main window still exists.
        window.CloseImageWindowsWithoutAsking();
    }

    // A drag of local files is taken and opens them; a web link is not.
    void droppedFilesOpen() {
        TfrmMDIParent window;
        window.ShowTechniquesAtStart = false;
        QVERIFY(window.Initialise());
        window.show();
        // Waits until the window is on screen, so the drag events go to a visible window at its
        // centre.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint middle = window.rect().center();

        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.org/photo.jpg"))});
        // A drag that carries only a web URL must be left unaccepted.
        QDragEnterEvent refused(middle, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &refused);
        QVERIFY(!refused.isAccepted());

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(Red), QUrl::fromLocalFile(Blue)});
        QDragEnterEvent enter(middle, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        // The drop carries the same data that the enter event accepted.
        QDropEvent drop(QPointF(middle), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QVERIFY(drop.isAccepted());
        // QTRY_COMPARE retries for a while, so the windows may open some time after the drop event
        // returns.
        QTRY_COMPARE(WindowFiles(window), (QStringList{QStringLiteral("blue.jpg"), QStringLiteral("red.png")}));
        // A drop of existing files shows no message.
        QVERIFY(Boxes.Texts.isEmpty());
        window.CloseImageWindowsWithoutAsking();
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(OpenFilesTest)
#include "open_files_qtest.moc"
