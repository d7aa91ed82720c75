// SPDX-License-Identifier: GPL-3.0-or-later
// "Print all images" through the main window, its print dialog and the
// printing run into a PDF file, read back as pixels: every image where the
// layout put it, at its size, its title under it, and the sheet's memory
// holding what was printed.

#include "imagewin/MDIChild.h"
#include "lang/MessageBoxes.h"
#include "mainwin/MDIParent.h"
#include "print/PageFilling.h"
#include "print/Print.h"

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include "RecordingBoxes.h"
#include "SandboxedTestMain.h"

namespace {

constexpr int Dpi = 300;

// A flat picture that says it is meant for 300 dpi, so that it prints one
// pixel per dot.
QString SavePicture(const QString& folder, const QString& name, QColor color, QSize size) {
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(color);
    picture.setDotsPerMeterX(qRound(Dpi / 0.0254));
    picture.setDotsPerMeterY(qRound(Dpi / 0.0254));
    const QString path = QDir(folder).filePath(name);
    return picture.save(path, "BMP") ? path : QString();
}

bool IsNear(QRgb pixel, QColor color) {
    return std::abs(qRed(pixel) - color.red()) < 40 && std::abs(qGreen(pixel) - color.green()) < 40 &&
           std::abs(qBlue(pixel) - color.blue()) < 40;
}

// Dark pixels in the band under a printed image, where its title goes.
int InkBelow(const QImage& page, QRect image) {
    int ink = 0;
    for (int y = image.bottom() + 2; y < image.bottom() + 60 && y < page.height(); ++y)
        for (int x = image.left(); x <= image.right(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

} // namespace

class PrintTest : public QObject {
    Q_OBJECT

private slots:
    void printAllPlacesImagesAndTitlesAndRemembersThem() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The program's folder is a copy, so that the page memory lands in it.
        const QString program = folder.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(program + QStringLiteral("/Language")));
        for (const QString& name : QDir(QStringLiteral(HUEBROOK_DATA_DIR "/Language")).entryList(QDir::Files))
            QVERIFY(QFile::copy(QStringLiteral(HUEBROOK_DATA_DIR "/Language/") + name, program + "/Language/" + name));
        TfrmMDIParent::SetProgramDirectory(program);
        TRecordingBoxes boxes;
        TMessageBoxHandler* previous = SetMessageBoxHandler(&boxes);

        const QColor red(220, 30, 30), blue(30, 40, 210);
        const QString redFile = SavePicture(folder.path(), QStringLiteral("red.bmp"), red, QSize(240, 160));
        const QString blueFile = SavePicture(folder.path(), QStringLiteral("blue.bmp"), blue, QSize(180, 180));
        QVERIFY(!redFile.isEmpty() && !blueFile.isEmpty());

        auto window = std::make_unique<TfrmMDIParent>();
        window->ShowTechniquesAtStart = false;
        QVERIFY(window->Initialise());
        window->show();
        QVERIFY(window->PlaybackOpenImageFile(redFile));
        QVERIFY(window->PlaybackOpenImageFile(blueFile));

        // Into a PDF file whether or not the machine has printer queues.
        const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
        QPrinter& printer = window->PrinterDevice();
        printer.setOutputFileName(pdf);
        printer.setResolution(Dpi);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // The active (last opened) image comes first; it is placed so that
        // it covers a corner of the other one.
        const QRect bluePlace(700, 500, 180, 180), redPlace(500, 400, 240, 160);
        window->RunPrintForm = [&](TPrintForm& form) {
            TPrintLayout& layout = form.Layout();
            if (layout.Count() != 2 || layout.At(0).Name != QStringLiteral("blue.bmp"))
                return false;
            layout.At(0).Left = bluePlace.left();
            layout.At(0).Top = bluePlace.top();
            layout.At(1).Left = redPlace.left();
            layout.At(1).Top = redPlace.top();
            layout.At(1).Title = QStringLiteral("Red square");
            form.tabSheets->setCurrentIndex(2);
            return true;
        };
        window->mnPrintClick(true);
        QVERIFY2(boxes.Texts.isEmpty(), qPrintable(boxes.Texts.join('\n')));
        QVERIFY(QFileInfo::exists(pdf));

        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-png"),
                                                  QStringLiteral("-singlefile"), pdf, folder.filePath("page")});
        QVERIFY(render.waitForFinished(60000));
        QCOMPARE(render.exitCode(), 0);
        const QImage page(folder.filePath(QStringLiteral("page.png")));
        QVERIFY(!page.isNull());

        // Each image at its size: inside its colour, one dot outside not.
        for (const auto& [place, color] : {std::pair{bluePlace, blue}, std::pair{redPlace, red}}) {
            const QRect inner = place.adjusted(2, 2, -2, -2);
            for (const QPoint corner : {inner.topLeft(), inner.bottomRight(), inner.topRight()})
                if (color == blue || !bluePlace.contains(corner))
                    QVERIFY2(IsNear(page.pixel(corner), color), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
            const QRect outer = place.adjusted(-2, -2, 2, 2);
            QVERIFY(!IsNear(page.pixel(outer.topLeft()), color));
        }
        // The first image lies on top where they overlap.
        QVERIFY(IsNear(page.pixel(bluePlace.topLeft() + QPoint(3, 3)), blue));
        // Titles: the file name under the blue image, the given one under the red.
        QVERIFY(InkBelow(page, bluePlace) > 20);
        QVERIFY(InkBelow(page, QRect(redPlace.left(), redPlace.top(), 150, redPlace.height())) > 20);

        TPageFilling memory;
        QCOMPARE(memory.LoadFromFile(TfrmMDIParent::PageMemoryFile()), TPageFillingResult::Done);
        const std::vector<TFilledRect> sheet = memory.OnSheet(2);
        QCOMPARE(sheet.size(), std::size_t(2));
        QCOMPARE(sheet[0].Left, bluePlace.left());
        QCOMPARE(sheet[0].Bottom, bluePlace.top() + bluePlace.height());
        QCOMPARE(sheet[1].Right, redPlace.left() + redPlace.width());
        QVERIFY(memory.OnSheet(0).empty());

        for (QMdiSubWindow* sub : window->MdiArea()->subWindowList())
            static_cast<TfrmMDIChild*>(sub)->Saved = true;
        window->close();
        SetMessageBoxHandler(previous);
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(PrintTest)
#include "print_qtest.moc"
