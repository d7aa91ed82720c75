// SPDX-License-Identifier: GPL-3.0-or-later
// Printing one 24-megapixel picture on an A4 page into a PDF file, through
// the printing run the print command uses, against saving the same picture
// as PNG through the program's own image writer in the same run. Both store
// every pixel without loss and deflate it, so the ratio shows what the page,
// the title and the printer's PDF output cost on top.

#include "BenchSupport.h"
#include "ToolRuns.h"
#include "imageio/ImageIO.h"
#include "print/PrintRun.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int32_t ImageWidth = 6000;
constexpr int32_t ImageHeight = 4000;
constexpr int PrinterDpi = 300;

TScratchFolder& Scratch() {
    static TScratchFolder scratch("print-bench");
    return scratch;
}

// Drawn once, before anything is timed.
const TDIBImage& Picture() {
    static const std::unique_ptr<TDIBImage> picture = DrawPhotoLikePicture(ImageWidth, ImageHeight);
    return *picture;
}

QString ScratchFile(const char* name) {
    return QFile::decodeName(Scratch().File(name).c_str());
}

void PrintToPdf(benchmark::State& state) {
    const QString pdf = ScratchFile("page.pdf");
    // Across the printable width of an A4 sheet, 2 cm from its corner.
    TPrintedImage record;
    record.Name = QStringLiteral("photo.jpg");
    record.Title = record.Name;
    record.Image = &Picture();
    record.Left = 236;
    record.Top = 236;
    record.Width = 2008;
    record.Height = 2008 * ImageHeight / ImageWidth;
    const TPrintList list{record};
    QFont titleFont(QStringLiteral("DejaVu Serif"));
    titleFont.setPointSize(8);
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setResolution(PrinterDpi);
        if (PrintPage(printer, list, titleFont, Qt::black, 1, nullptr) != TPrintRunResult::Printed)
            std::abort();
    }
    state.counters["MB"] = double(QFileInfo(pdf).size()) / 1e6;
}

void SavePng(benchmark::State& state) {
    const QString png = ScratchFile("photo.png");
    for (auto _ : state)
        if (ExportFile(Picture(), png, {}, TExportOptions{}) != 0)
            std::abort();
    state.counters["MB"] = double(QFileInfo(png).size()) / 1e6;
}

} // namespace

BENCHMARK(SavePng)->Name("save 24 MP as PNG")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PrintToPdf)->Name("print 24 MP to a PDF page")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // The printer's PDF output needs a GUI application for its fonts, but no
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    InitializeBenchmarks(argc, argv);
    Picture();
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto value = reporter.Medians.find("print 24 MP to a PDF page");
    const auto base = reporter.Medians.find("save 24 MP as PNG");
    if (value != reporter.Medians.end() && base != reporter.Medians.end() && base->second > 0)
        std::printf("\nRatio of the medians:\n  %-40s %6.2f x %s\n", value->first.c_str(),
                    value->second / base->second, base->first.c_str());
    return 0;
}
