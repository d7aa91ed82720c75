// SPDX-License-Identifier: GPL-3.0-or-later
// The panorama with four 24-megapixel images, each framed and overlapping its
// neighbours in a 2 x 2 arrangement: composing them into one image, reported
// as a ratio to copying the result's pixel block with memcpy in the same run
// (and, for the cost of fresh memory alone, copying it into a new block),
// and one full repaint of a 1600 x 1000 canvas at 1:4, 1:1 and 4:1, reported
// as a ratio to drawing a ready picture of that size.

#include "BenchSupport.h"
#include "engine/DIBImageUnit.h"
#include "panorama/Panorama.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t ImageWidth = 6000;
constexpr int32_t ImageHeight = 4000;
const QSize ViewSize(1600, 1000);

// The four images share one picture: the composer only reads them.
const TDIBImage& Picture() {
    static const std::unique_ptr<TDIBImage> picture = DrawPhotoLikePicture(ImageWidth, ImageHeight);
    return *picture;
}

std::vector<TPanoramaInput> Inputs() {
    std::vector<TPanoramaInput> inputs;
    for (int i = 0; i < 4; ++i)
        inputs.push_back(TPanoramaInput{QStringLiteral("photo%1.jpg").arg(i + 1), Picture().Info, Picture().Bits});
    return inputs;
}

// A 2 x 2 arrangement with about a sixth of each image overlapping its
// neighbours, every image trimmed by 100 to 200 pixels at its edges.
void Arrange(TPanoramaComposer& composer) {
    const TPoint places[] = {{0, 0}, {5000, 150}, {120, 3400}, {5100, 3550}};
    for (std::size_t i = 0; i < composer.Records.size(); ++i) {
        TImagePanoramaData& record = composer.Records[i];
        record.Left = places[i].X;
        record.Top = places[i].Y;
        record.Frame = TRect{100 + int32_t(i) * 30, 120, ImageWidth - 150, ImageHeight - 100 - int32_t(i) * 20};
    }
}

void Compose(benchmark::State& state) {
    const std::vector<TPanoramaInput> inputs = Inputs();
    TPanoramaComposer composer(inputs);
    Arrange(composer);
    for (auto _ : state) {
        std::unique_ptr<TDIBImage> result;
        if (composer.Compose(result) != PanoramaDone)
            std::abort();
        benchmark::DoNotOptimize(result->Bits);
        state.PauseTiming();
        result.reset();
        state.ResumeTiming();
    }
    const TRect extent = composer.FramedExtent();
    state.counters["megapixels"] = double(extent.Right - extent.Left) * (extent.Bottom - extent.Top) / 1e6;
}

// The same number of bytes copied between two blocks that already exist.
void CopyBaseline(benchmark::State& state) {
    const std::vector<TPanoramaInput> inputs = Inputs();
    TPanoramaComposer composer(inputs);
    Arrange(composer);
    std::unique_ptr<TDIBImage> result;
    if (composer.Compose(result) != PanoramaDone)
        std::abort();
    const std::size_t bytes = result->ImageSize();
    std::vector<uint8_t> target(bytes, 1);
    for (auto _ : state) {
        std::memcpy(target.data(), result->Bits, bytes);
        benchmark::ClobberMemory();
    }
}

// The least a fresh result can cost: a new block of the same size, filled by
// memcpy. The system zeroes and maps every new page, which a copy into a
// block that already exists does not pay for.
void FreshCopyBaseline(benchmark::State& state) {
    const std::vector<TPanoramaInput> inputs = Inputs();
    TPanoramaComposer composer(inputs);
    Arrange(composer);
    std::unique_ptr<TDIBImage> result;
    if (composer.Compose(result) != PanoramaDone)
        std::abort();
    const std::size_t bytes = result->ImageSize();
    for (auto _ : state) {
        auto* target = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (!target)
            std::abort();
        std::memcpy(target, result->Bits, bytes);
        benchmark::ClobberMemory();
        state.PauseTiming();
        std::free(target);
        state.ResumeTiming();
    }
}

void Repaint(benchmark::State& state) {
    const std::vector<TPanoramaInput> inputs = Inputs();
    TPanoramaForm form(nullptr, inputs, 1200);
    Arrange(form.Composer);
    form.show();
    QWidget* canvas = form.CanvasWindow->viewport();
    for (int attempt = 0; attempt < 4 && canvas->size() != ViewSize; ++attempt) {
        form.resize(form.size() + ViewSize - canvas->size());
        QCoreApplication::processEvents();
    }
    if (canvas->size() != ViewSize) {
        std::fprintf(stderr, "the canvas cannot be made %dx%d\n", ViewSize.width(), ViewSize.height());
        std::abort();
    }
    form.SetZoom(int(state.range(0)));
    // The middle of the arrangement, where all four images meet.
    form.CenterOn(TPoint{5500, 3700});
    QImage target(ViewSize, QImage::Format_RGB32);
    for (auto _ : state) {
        canvas->render(&target);
        benchmark::ClobberMemory();
    }
}

void DrawBaseline(benchmark::State& state) {
    QImage source(ViewSize, QImage::Format_RGB32);
    source.fill(qRgb(120, 130, 140));
    QImage target(ViewSize, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(0, 0, source);
        painter.end();
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(CopyBaseline)->Name("memcpy of the result")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FreshCopyBaseline)->Name("memcpy into a fresh block")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Compose)->Name("compose four framed images")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DrawBaseline)->Name("drawImage 1600x1000")->Unit(benchmark::kMillisecond);
BENCHMARK(Repaint)->Name("repaint canvas, zoom")->Arg(-4)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Painting needs a GUI application but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    InitializeBenchmarks(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ratio = [&reporter](const char* name, const char* baseline) {
        const auto value = reporter.Medians.find(name);
        const auto base = reporter.Medians.find(baseline);
        if (value != reporter.Medians.end() && base != reporter.Medians.end() && base->second > 0)
            std::printf("  %-40s %6.2f x %s\n", name, value->second / base->second, baseline);
    };
    std::printf("\nRatios of the medians:\n");
    ratio("compose four framed images", "memcpy of the result");
    ratio("memcpy into a fresh block", "memcpy of the result");
    for (const char* zoom : {"repaint canvas, zoom/-4", "repaint canvas, zoom/1", "repaint canvas, zoom/4"})
        ratio(zoom, "drawImage 1600x1000");
    return 0;
}
