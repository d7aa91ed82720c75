// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's print commands: the list of images to print, the print
// dialog, the printing run and the memory of what each sheet now carries.

#include "mainwin/MDIParent.h"

#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "print/AbortPrintForm.h"
#include "print/Print.h"
#include "print/PrintRun.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPalette>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <new>

namespace {

QString T(const TTextId& id) {
    return Language().GetText(id);
}

// The stored colour is either a colour of the system's scheme (the high
// bit set, 8 being the window text) or red, green and blue in the low bytes.
constexpr uint32_t SystemColorFlag = 0x80000000u;
constexpr uint32_t SystemWindowText = 0x80000008u;
enum TFontStyleBits : uint8_t { StyleBold = 1, StyleItalic = 2, StyleUnderline = 4, StyleStrikeOut = 8 };
constexpr int DefaultTitleSize = 8;
constexpr int PdfDotsPerInch = 300;
constexpr char DefaultTitleFace[] = "Times New Roman";

QColor StoredColor(uint32_t value) {
    if (value & SystemColorFlag)
        return QApplication::palette().color(QPalette::WindowText);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

uint32_t ColorToStore(const QColor& color) {
    if (color == QApplication::palette().color(QPalette::WindowText))
        return SystemWindowText;
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

// A file name in the user's documents that no file has yet: an example that
// prints where no printer is set up writes its sheet there without asking,
// as it could not answer a file dialog, and never over an earlier file.
QString FreeExamplePdfName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QDir::homePath();
    const QDir dir(folder);
    QString name = dir.filePath(QStringLiteral("Huebrook example print.pdf"));
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = dir.filePath(QStringLiteral("Huebrook example print %1.pdf").arg(n));
    return name;
}

} // namespace

TPrintSettings TfrmMDIParent::StoredPrintSettings() const {
    TPrintSettings settings;
    const std::string face = LocalSettings.PrintFontNameText();
    settings.TitleFont = QFont(face.empty() ? QString::fromLatin1(DefaultTitleFace) : QString::fromStdString(face));
    settings.TitleFont.setPointSize(LocalSettings.PrintFontSize > 0 ? LocalSettings.PrintFontSize : DefaultTitleSize);
    const uint8_t style = LocalSettings.PrintFontStyle;
    settings.TitleFont.setBold(style & StyleBold);
    settings.TitleFont.setItalic(style & StyleItalic);
    settings.TitleFont.setUnderline(style & StyleUnderline);
    settings.TitleFont.setStrikeOut(style & StyleStrikeOut);
    settings.TitleColor = StoredColor(LocalSettings.PrintFontColor);
    settings.Copies = std::clamp<int>(LocalSettings.PrintCopies, 1, 10000);
    settings.Unit = LocalSettings.PrintUnit == UnitInches ? UnitInches : UnitMillimetres;
    return settings;
}

void TfrmMDIParent::StorePrintSettings(const TPrintSettings& settings) {
    LocalSettings.SetPrintFontName(settings.TitleFont.family().toStdString());
    LocalSettings.PrintFontSize = std::max(1, qRound(settings.TitleFont.pointSizeF()));
    LocalSettings.PrintFontStyle = uint8_t((settings.TitleFont.bold() ? StyleBold : 0) |
                                           (settings.TitleFont.italic() ? StyleItalic : 0) |
                                           (settings.TitleFont.underline() ? StyleUnderline : 0) |
                                           (settings.TitleFont.strikeOut() ? StyleStrikeOut : 0));
    LocalSettings.PrintFontColor = ColorToStore(settings.TitleColor);
    LocalSettings.PrintCopies = settings.Copies;
    LocalSettings.PrintUnit = settings.Unit;
}

QString TfrmMDIParent::PageMemoryFile() {
    return QDir(WritableProgramDirectory()).filePath(QLatin1String(TPageFilling::FileName));
}

QPrinter& TfrmMDIParent::PrinterDevice() {
    if (!Printer) {
        Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Without a printer queue the page goes into a PDF file.
        // Its resolution is that of a usual printer, so that an image
        // without one of its own comes out at a usual size.
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            Printer->setOutputFormat(QPrinter::PdfFormat);
            Printer->setResolution(PdfDotsPerInch);
        }
    }
    return *Printer;
}

void TfrmMDIParent::mnPrintClick(bool all) {
    TfrmMDIChild* active = ActiveImageWindow();
    if (!active)
        return;
    TPrintList list;
    try {
        // The active image first; the others as the windows lie, the most
        // recently used first.
        QList<TfrmMDIChild*> windows{active};
        if (all) {
            const QList<QMdiSubWindow*> history = Mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
            for (auto it = history.crbegin(); it != history.crend(); ++it)
                if (auto* child = qobject_cast<TfrmMDIChild*>(*it); child && child != active && !child->isHidden())
                    windows.append(child);
        }
        for (TfrmMDIChild* window : windows) {
            TPrintedImage image;
            image.Name = window->FileName.isEmpty() ? window->windowTitle().remove(QStringLiteral("[*]"))
                                                    : QFileInfo(window->FileName).fileName();
            image.Image = &window->Image();
            list.push_back(std::move(image));
        }
    } catch (const std::bad_alloc&) {
        ShowErrorBox(T(text::common::ErrorNoMemory));
        return;
    }

    QPrinter& printer = PrinterDevice();
    TPrintSettings settings = StoredPrintSettings();
    TPrintForm form(this, list, printer, settings, PageMemoryFile());
    const bool start = RunPrintForm ? RunPrintForm(form) : form.exec() == QDialog::Accepted;
    if (!start || list.empty())
        return;
    StorePrintSettings(settings);

    // A file asked for here is asked for again next time, rather than
    // overwritten without a word.
    bool askedForFile = false;
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        const bool playing = Playback && Playback->Playing;
        const QString fileName =
            AskPdfFileName ? AskPdfFileName()
            : playing      ? FreeExamplePdfName()
                           : QFileDialog::getSaveFileName(this, T(text::print::Caption),
                                                          QDir(ImageDirectory).filePath(QStringLiteral("print.pdf")),
                                                          QStringLiteral("PDF (*.pdf)"));
        if (fileName.isEmpty())
            return;
        printer.setOutputFileName(fileName);
        askedForFile = true;
    }

    TAbortPrintForm progress(this);
    const TPrintRunResult result =
        PrintPage(printer, list, settings.TitleFont, settings.TitleColor, settings.Copies, &progress);
    if (askedForFile)
        printer.setOutputFileName(QString());
    if (result != TPrintRunResult::Printed) {
        if (result == TPrintRunResult::Failed)
            ShowErrorBox(T(text::print::ErrorPrint));
        return;
    }
    // Only what reached the sheet is remembered on it.
    TPageFilling& memory = form.PageMemory();
    for (const TPrintedImage& image : list)
        memory.Add(TFilledRect{image.Left, image.Top, image.Left + image.Width, image.Top + image.Height,
                               form.SelectedSheet()});
    (void)memory.SaveToFile(PageMemoryFile()); // a memory that cannot be kept only forgets
}
