// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/PrintRun.h"

#include "engine/DIBImageUnit.h"
#include "imagewin/DibRender.h"
#include "lang/LanguageUnit.h"
#include "print/AbortPrintForm.h"
#include "platform/SiblingTemporaryFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

int ClampToInt(int64_t value) {
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The name the progress window gives for where the page goes.
QString DestinationName(const QPrinter& printer) {
    if (!printer.outputFileName().isEmpty())
        return QFileInfo(printer.outputFileName()).fileName();
    return printer.printerName();
}

// The whole image as Qt paints it; null when memory is short.
QImage PictureOf(const TDIBImage& image) {
    QImage picture(image.Width(), image.Height(), QImage::Format_RGB32);
    if (!picture.isNull())
        RenderView(image, 1, picture.rect(), picture);
    return picture;
}

void DrawTitle(QPainter& painter, const TPrintedImage& record) {
    if (record.Title.isEmpty())
        return;
    const QFontMetrics metrics = painter.fontMetrics();
    const int textWidth = metrics.horizontalAdvance(record.Title);
    // Centred on the image; integer halving as the layout does it, so a
    // title wider than its image overhangs it equally on both sides.
    const int x = ClampToInt(int64_t(record.Left) + (int64_t(record.Width) - textWidth) / 2);
    const int y = ClampToInt(int64_t(record.Top) + record.Height);
    // The text sits on its own ground, readable over a neighbouring image.
    painter.fillRect(QRect(x, y, textWidth, metrics.height()), Qt::white);
    painter.drawText(QPoint(x, ClampToInt(int64_t(y) + metrics.ascent())), record.Title);
}

class TCancelMark {
public:
    explicit TCancelMark(TAbortPrintForm* progress) : Progress(progress) {
        if (Progress)
            Progress->OnCancel = [this] { Cancelled = true; };
    }
    // The form outlives the run; its notification must not outlive the mark.
    ~TCancelMark() {
        if (Progress)
            Progress->OnCancel = nullptr;
    }
    TCancelMark(const TCancelMark&) = delete;
    TCancelMark& operator=(const TCancelMark&) = delete;

    bool Cancelled = false;

private:
    TAbortPrintForm* Progress;
};

// Positions are sheet coordinates only while the printer paints on the
// whole sheet. The print dialog reads the printable area from the same
// printer afterwards, so its own mode comes back when the run ends.
class TWholeSheet {
public:
    explicit TWholeSheet(QPrinter& printer) : Printer(printer), WasFullPage(printer.fullPage()) {
        Printer.setFullPage(true);
    }
    ~TWholeSheet() { Printer.setFullPage(WasFullPage); }
    TWholeSheet(const TWholeSheet&) = delete;
    TWholeSheet& operator=(const TWholeSheet&) = delete;

private:
    QPrinter& Printer;
    const bool WasFullPage;
};

// A page printed into a file goes into a temporary file beside it first,
// which replaces the file only when the page is complete: a cancelled or
// failed print leaves an earlier file of that name as it was.
class TFileOutput {
public:
    explicit TFileOutput(QPrinter& printer) : Printer(printer), Target(printer.outputFileName()) {}
    ~TFileOutput() {
        if (!Target.isEmpty())
            Printer.setOutputFileName(Target);
    }
    TFileOutput(const TFileOutput&) = delete;
    TFileOutput& operator=(const TFileOutput&) = delete;

    // False when no temporary file could be made.
    bool Begin() {
        if (Target.isEmpty())
            return true;
        // The printed file gets the permissions of the file it replaces.
        if (!Temporary.CreateReplacement(QFile::encodeName(Target).toStdString()))
            return false;
        Printer.setOutputFileName(QFile::decodeName(QByteArray::fromStdString(Temporary.Path())));
        return true;
    }
    bool Complete() { return Target.isEmpty() || Temporary.ReplaceTarget(); }
    void Drop() {
        if (!Target.isEmpty())
            Temporary.Discard();
    }

private:
    QPrinter& Printer;
    const QString Target;
    platform::TSiblingTemporaryFile Temporary;
};

bool JobGoesOn(const QPrinter& printer) {
    return printer.printerState() != QPrinter::Aborted && printer.printerState() != QPrinter::Error;
}

} // namespace

QFont PrinterTitleFont(const QFont& titleFont, int dotsPerInchY) {
    QFont font(titleFont);
    if (titleFont.pointSizeF() > 0)
        font.setPixelSize(std::max(1, qRound(titleFont.pointSizeF() * std::max(dotsPerInchY, 1) / 72.0)));
    return font;
}

TPrintRunResult PrintPage(QPrinter& printer, const TPrintList& list, const QFont& titleFont,
                          const QColor& titleColor, int copies, TAbortPrintForm* progress) {
    // A job without images would only feed a blank sheet.
    if (list.empty())
        return TPrintRunResult::Cancelled;
    const int copyCount = std::max(copies, 1);
    // Declared before the painter, so the mode returns only after the job.
    const TWholeSheet wholeSheet(printer);
    printer.setCopyCount(copyCount);
    printer.setDocName(
        QStringLiteral("%1 %2").arg(QLatin1String(ProductName), QLatin1String(ProductVersion)));
    // Where the printer cannot make copies itself (PDF output), the page is
    // repeated as often as asked.
    const int pageCount = printer.supportsMultipleCopies() ? 1 : copyCount;
    const QString destination = DestinationName(printer);
    TFileOutput output(printer);
    if (!output.Begin())
        return TPrintRunResult::Failed;

    TCancelMark mark(progress);
    QPainter painter;
    if (!painter.begin(&printer)) {
        output.Drop();
        return TPrintRunResult::Failed;
    }
    // Without this hint Qt's PDF output stores pictures as JPEG; a colour
    // correction program must hand its pixels over as they are.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    // Rows and columns are picked, not averaged, as the screen does it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setFont(PrinterTitleFont(titleFont, printer.logicalDpiY()));
    painter.setPen(titleColor);

    if (progress) {
        progress->SetPrinterName(destination);
        progress->SetImageName(QString());
        progress->show();
    }

    // Converted pictures are kept only when the page is drawn again, so that
    // one large picture at a time is held otherwise; the PDF output also
    // recognises a kept picture and stores it once.
    std::vector<QImage> pictures(list.size());
    bool failed = false;
    for (int page = 0; page < pageCount && !failed && !mark.Cancelled; ++page) {
        if (page > 0 && !printer.newPage()) {
            failed = true;
            break;
        }
        for (std::size_t i = list.size(); i-- > 0;) {
            const TPrintedImage& record = list[i];
            if (progress)
                progress->SetImageName(record.Name);
            QCoreApplication::processEvents();
            if (mark.Cancelled)
                break;
            if (!JobGoesOn(printer)) {
                failed = true;
                break;
            }
            if (record.Image && !record.Image->IsEmpty() && record.Width > 0 && record.Height > 0) {
                if (pictures[i].isNull())
                    pictures[i] = PictureOf(*record.Image);
                if (pictures[i].isNull()) {
                    failed = true;
                    break;
                }
                painter.drawImage(QRect(record.Left, record.Top, record.Width, record.Height), pictures[i]);
                if (pageCount == 1)
                    pictures[i] = QImage();
            }
            DrawTitle(painter, record);
        }
    }
    // A Cancel pressed while the last image was drawn still comes before the
    // page is sent.
    QCoreApplication::processEvents();
    if (progress)
        progress->hide();

    if (failed || mark.Cancelled || !JobGoesOn(printer)) {
        // Qt's PDF engine cannot drop a job under way (abort() gives false)
        // and writes the page when the painter ends; that file is only the
        // temporary one, and goes. A print queue that cannot abort receives
        // what was drawn before Cancel.
        if (JobGoesOn(printer))
            (void)printer.abort();
        painter.end();
        output.Drop();
        return failed || !mark.Cancelled ? TPrintRunResult::Failed : TPrintRunResult::Cancelled;
    }
    if (!painter.end() || !JobGoesOn(printer) || !output.Complete()) {
        output.Drop();
        return TPrintRunResult::Failed;
    }
    return TPrintRunResult::Printed;
}
