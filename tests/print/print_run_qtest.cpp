// SPDX-License-Identifier: GPL-3.0-or-later
// The printing run, printed into a PDF file and looked at as pixels: the file
// is rendered back with pdftoppm at the printer's resolution, so one printer
// dot is one pixel of the rendering.

#include "SandboxedTestMain.h"
#include "engine/TestImages.h"

#include "lang/LanguageUnit.h"
#include "print/AbortPrintForm.h"
#include "print/PrintRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int Dpi = 300;
constexpr int TitlePoints = 12;

using testimages::Blank;
using testimages::SetPixel;

// An image whose pixels each come from paint(x, y).
std::unique_ptr<TDIBImage> Picture(int32_t width, int32_t height,
                                   const std::function<TColorTriple(int32_t, int32_t)>& paint) {
    auto image = Blank(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            SetPixel(*image, x, y, paint(x, y));
    return image;
}

QRgb Rgb(TColorTriple c) {
    return qRgb(c.R, c.G, c.B);
}

// The titles are printed black: dark and without colour, unlike anything
// in the pictures around them.
bool IsInk(QRgb c) {
    const int high = std::max({qRed(c), qGreen(c), qBlue(c)});
    const int low = std::min({qRed(c), qGreen(c), qBlue(c)});
    return high < 100 && high - low < 30;
}

bool IsGreenish(QRgb c) {
    return qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 60;
}

// The page as it was laid out:
//   A, first in the list: 8 x 6 pixels in four coloured quadrants, 100 dots
//      a pixel, titled "Alpha";
//   B: 4 x 4 pixels, cyan left half and magenta right half, overlapping A's
//      bottom-right corner, titled "Beta";
//   C: 12 x 10 greenish pixels of random shades, directly under B so that
//      B's title falls on it; no title.
struct TLayout {
    std::unique_ptr<TDIBImage> A = Picture(8, 6, [](int32_t x, int32_t y) {
        if (y < 3)
            return x < 4 ? ColorTriple(255, 0, 0) : ColorTriple(0, 200, 0);
        return x < 4 ? ColorTriple(0, 0, 255) : ColorTriple(255, 255, 0);
    });
    std::unique_ptr<TDIBImage> B = Picture(
        4, 4, [](int32_t x, int32_t) { return x < 2 ? ColorTriple(0, 255, 255) : ColorTriple(255, 0, 255); });
    std::unique_ptr<TDIBImage> C = [] {
        std::mt19937 generator(7);
        std::uniform_int_distribution<int> low(0, 70), high(150, 255);
        return Picture(12, 10, [&](int32_t, int32_t) {
            return ColorTriple(uint8_t(low(generator)), uint8_t(high(generator)), uint8_t(low(generator)));
        });
    }();
    TPrintList List;

    TLayout() {
        List.push_back(Record("a.jpg", "Alpha", *A, QRect(300, 300, 800, 600)));
        List.push_back(Record("b.jpg", "Beta", *B, QRect(900, 700, 600, 400)));
        List.push_back(Record("c.jpg", "", *C, QRect(900, 1100, 600, 500)));
    }

    static TPrintedImage Record(const char* name, const char* title, const TDIBImage& image, QRect rect) {
        TPrintedImage record;
        record.Name = QString::fromLatin1(name);
        record.Title = QString::fromLatin1(title);
        record.Image = &image;
        record.Left = rect.left();
        record.Top = rect.top();
        record.Width = rect.width();
        record.Height = rect.height();
        return record;
    }
};

QFont TitleFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(TitlePoints);
    return font;
}

void PreparePdf(QPrinter& printer, const QString& fileName) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setResolution(Dpi);
}

// The pages of a PDF file as pixels at dpi, in page order; empty when
// pdftoppm fails.
std::vector<QImage> RenderPdf(const QString& pdf, int dpi) {
    const QDir folder = QFileInfo(pdf).dir();
    const QString prefix = folder.filePath(QStringLiteral("page"));
    if (QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi),
                                                       QStringLiteral("-png"), pdf, prefix}) != 0)
        return {};
    std::vector<QImage> pages;
    for (const QString& name : folder.entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name))
        pages.push_back(QImage(folder.filePath(name)).convertToFormat(QImage::Format_RGB32));
    return pages;
}

// Where a row or column of the rendering changes from the ground colour: the
// first position from..to (stepping either way) whose pixel differs from the
// pixel at from.
int FirstChange(const QImage& page, QPoint from, QPoint step, int steps) {
    const QRgb ground = page.pixel(from);
    QPoint p = from;
    for (int i = 0; i < steps; ++i, p += step)
        if (page.pixel(p) != ground)
            return step.x() ? p.x() : p.y();
    return -1;
}

// The box holding every ink pixel in area; null when there is none.
QRect InkBox(const QImage& page, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (IsInk(page.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class PrintRunTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void printsImagesAndTitlesWhereTheLayoutPutsThem();
    void repeatsThePageForCopiesThePrinterCannotMake();
    void cancelAfterTheFirstImageLeavesNoPage();
    void failsWhenTheJobCannotStart();
    void cancelTellsTheRunOnceAndHides();

private:
    bool HavePdftoppm = false;
    QTemporaryDir Folder;
};

void PrintRunTest::initTestCase() {
    QVERIFY(Folder.isValid());
    HavePdftoppm = !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
    // The progress window's own texts; only the section it reads.
    const QString language = Folder.filePath(QStringLiteral("English.ini"));
    QFile file(language);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Language]\nLanguage=English\n"
               "[Abort Printing]\nCaption=Print\nPrinting=Printing\nOnPrinter=on %s\n");
    file.close();
    QVERIFY(Language().LoadLanguageFile(language));
}

void PrintRunTest::printsImagesAndTitlesWhereTheLayoutPutsThem() {
    const TLayout layout;
    const QString pdf = QDir(Folder.path()).filePath(QStringLiteral("layout/page.pdf"));
    QVERIFY(QDir().mkpath(QFileInfo(pdf).path()));
    QPrinter printer(QPrinter::HighResolution);
    PreparePdf(printer, pdf);
    TAbortPrintForm progress;
    QCOMPARE(PrintPage(printer, layout.List, TitleFont(), Qt::black, 1, &progress), TPrintRunResult::Printed);
    QCOMPARE(printer.docName(), QStringLiteral("Huebrook 3.89"));
    // The dialog measures the printable area on the same printer next time.
    QVERIFY(!printer.fullPage());
    QVERIFY(!progress.isVisible());
    QCOMPARE(progress.PrinterText(), QStringLiteral("on page.pdf"));
    if (!HavePdftoppm)
        QSKIP("pdftoppm is not installed");

    const std::vector<QImage> pages = RenderPdf(pdf, Dpi);
    QCOMPARE(pages.size(), std::size_t(1));
    const QImage& page = pages[0];
    QVERIFY(qAbs(page.width() - 2480) <= 1 && qAbs(page.height() - 3508) <= 1);

    // Inside each quadrant of A, and in the overlap, where A lies on top.
    const struct {
        QPoint At;
        QRgb Expected;
    } samples[] = {
        {{500, 450}, qRgb(255, 0, 0)},    {{900, 450}, qRgb(0, 200, 0)},
        {{500, 750}, qRgb(0, 0, 255)},    {{800, 750}, qRgb(255, 255, 0)},
        {{1050, 850}, qRgb(255, 255, 0)}, {{1000, 1000}, qRgb(0, 255, 255)},
        {{1400, 800}, qRgb(255, 0, 255)}, {{200, 200}, qRgb(255, 255, 255)},
    };
    for (const auto& sample : samples)
        QVERIFY2(page.pixel(sample.At) == sample.Expected,
                 qPrintable(QStringLiteral("at %1,%2: %3")
                                .arg(sample.At.x())
                                .arg(sample.At.y())
                                .arg(page.pixel(sample.At), 8, 16)));

    // The edges of A and B, from the white around them.
    QVERIFY(qAbs(FirstChange(page, {250, 400}, {1, 0}, 100) - 300) <= 1);     // A left
    QVERIFY(qAbs(FirstChange(page, {500, 250}, {0, 1}, 100) - 300) <= 1);     // A top
    QVERIFY(qAbs(FirstChange(page, {1150, 400}, {-1, 0}, 100) - 1099) <= 1);  // A right
    QVERIFY(qAbs(FirstChange(page, {400, 950}, {0, -1}, 100) - 899) <= 1);    // A bottom
    QVERIFY(qAbs(FirstChange(page, {1550, 1000}, {-1, 0}, 100) - 1499) <= 1); // B right
    QVERIFY(qAbs(FirstChange(page, {1400, 1050}, {0, 1}, 100) - 1100) <= 1);  // B over C

    // Every pixel of C below B's title as it was: no lossy compression on
    // the way.
    for (int32_t y = 2; y < layout.C->Height(); ++y)
        for (int32_t x = 0; x < layout.C->Width(); ++x)
            QCOMPARE(page.pixel(900 + 50 * x + 25, 1100 + 50 * y + 25),
                     Rgb(testimages::Pixel(*layout.C, x, y)));

    // The titles: ink centred under A and B, in a line as high as the font
    // at the printer's resolution, on a white ground over C; nothing under C.
    QPrinter metricsPrinter(QPrinter::HighResolution);
    PreparePdf(metricsPrinter, QDir(Folder.path()).filePath(QStringLiteral("unused.pdf")));
    const QFontMetrics metrics(PrinterTitleFont(TitleFont(), Dpi), &metricsPrinter);
    const int pixelSize = qRound(TitlePoints * Dpi / 72.0);
    QCOMPARE(PrinterTitleFont(TitleFont(), Dpi).pixelSize(), pixelSize);
    for (int i = 0; i < 2; ++i) {
        const TPrintedImage& record = layout.List[std::size_t(i)];
        const int width = metrics.horizontalAdvance(record.Title);
        const QRect cell(record.Left + (record.Width - width) / 2, record.Top + record.Height, width,
                         metrics.height());
        const QRect ink = InkBox(page, cell.adjusted(-40, -40, 40, 40));
        QVERIFY2(!ink.isNull(), qPrintable(record.Title));
        QVERIFY(cell.adjusted(-2, -2, 2, 2).contains(ink));
        QVERIFY(ink.width() > width / 2);
        QVERIFY(ink.height() > pixelSize / 2 && ink.height() < pixelSize * 3 / 2);
        QVERIFY(qAbs(ink.center().x() - (record.Left + record.Width / 2)) <= 8);
    }
    const TPrintedImage& beta = layout.List[1];
    const int betaWidth = metrics.horizontalAdvance(beta.Title);
    const QRect betaCell(beta.Left + (beta.Width - betaWidth) / 2, beta.Top + beta.Height, betaWidth,
                         metrics.height());
    for (int y = betaCell.top() + 1; y < betaCell.bottom(); y += 3)
        for (int x = betaCell.left() + 1; x < betaCell.right(); x += 3)
            QVERIFY2(!IsGreenish(page.pixel(x, y)),
                     qPrintable(QStringLiteral("C shows at %1,%2").arg(x).arg(y)));
    QVERIFY(IsGreenish(page.pixel(betaCell.center().x(), betaCell.bottom() + 5)));
    QVERIFY(InkBox(page, QRect(900, 1600, 600, 2 * pixelSize)).isNull());
}

void PrintRunTest::repeatsThePageForCopiesThePrinterCannotMake() {
    const TLayout layout;
    const QString pdf = QDir(Folder.path()).filePath(QStringLiteral("copies/page.pdf"));
    QVERIFY(QDir().mkpath(QFileInfo(pdf).path()));
    QPrinter printer(QPrinter::HighResolution);
    PreparePdf(printer, pdf);
    QVERIFY(!printer.supportsMultipleCopies());
    QCOMPARE(PrintPage(printer, layout.List, TitleFont(), Qt::black, 3, nullptr), TPrintRunResult::Printed);
    if (!HavePdftoppm)
        QSKIP("pdftoppm is not installed");
    const std::vector<QImage> pages = RenderPdf(pdf, 20);
    QCOMPARE(pages.size(), std::size_t(3));
    QCOMPARE(pages[2], pages[0]);
}

// Qt's PDF engine cannot abort a job (QPrinter::abort() gives false) and
// writes the page when the painter ends; the run must still leave nothing.
void PrintRunTest::cancelAfterTheFirstImageLeavesNoPage() {
    const TLayout layout;
    TPrintList list(layout.List.begin(), layout.List.begin() + 2);
    const QString pdf = QDir(Folder.path()).filePath(QStringLiteral("cancelled.pdf"));
    // An earlier file of that name outlives the cancelled print.
    const QString earlierPdf = QDir(Folder.path()).filePath(QStringLiteral("earlier.pdf"));
    QFile earlier(earlierPdf);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier page");
    earlier.close();
    QPrinter printer(QPrinter::HighResolution);
    PreparePdf(printer, pdf);
    TAbortPrintForm progress;

    // The run names an image before it draws it, and lets events through in
    // between: once it names the second image to print, the first is drawn.
    QStringList namesSeen;
    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, [&] {
        if (!progress.isVisible())
            return;
        if (namesSeen.isEmpty() || namesSeen.back() != progress.ImageName())
            namesSeen.append(progress.ImageName());
        if (progress.ImageName() == list[0].Name)
            progress.findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
    });
    watcher.start();
    const TPrintRunResult result = PrintPage(printer, list, TitleFont(), Qt::black, 1, &progress);
    watcher.stop();

    QCOMPARE(result, TPrintRunResult::Cancelled);
    QCOMPARE(namesSeen, (QStringList{list[1].Name, list[0].Name}));
    QVERIFY(!QFileInfo::exists(pdf));
    QVERIFY(!progress.isVisible());
    QVERIFY(!progress.OnCancel);
    // The same into the earlier file: it stays as it was, and nothing else
    // is left in the folder.
    PreparePdf(printer, earlierPdf);
    watcher.start();
    QCOMPARE(PrintPage(printer, list, TitleFont(), Qt::black, 1, &progress), TPrintRunResult::Cancelled);
    watcher.stop();
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier page"));
    QCOMPARE(printer.outputFileName(), earlierPdf);
    QCOMPARE(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList());
}

void PrintRunTest::failsWhenTheJobCannotStart() {
    const TLayout layout;
    QPrinter printer(QPrinter::HighResolution);
    PreparePdf(printer, QDir(Folder.path()).filePath(QStringLiteral("no such folder/page.pdf")));
    QCOMPARE(PrintPage(printer, layout.List, TitleFont(), Qt::black, 1, nullptr), TPrintRunResult::Failed);
}

void PrintRunTest::cancelTellsTheRunOnceAndHides() {
    TAbortPrintForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Print"));
    QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
    int calls = 0;
    form.OnCancel = [&calls] { ++calls; };
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
    form.show();
    form.findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
    QCOMPARE(calls, 1);
    QVERIFY(!form.OnCancel);
    QVERIFY(!form.isVisible());
}

HUEBROOK_SANDBOXED_TEST_MAIN(PrintRunTest)
#include "print_run_qtest.moc"
