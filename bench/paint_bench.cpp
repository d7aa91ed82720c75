// SPDX-License-Identifier: GPL-3.0-or-later
// One full repaint of an image window's 1600 x 1000 picture area showing a
// 24-megapixel image at 1:4, 1:1 and 4:1, rendered off-screen; each reported
// as its median time and as a ratio to drawing a ready 1600 x 1000 picture
// of the screen's format, measured in the same run.

#include "BenchSupport.h"
#include "engine/DIBImageUnit.h"
#include "imagewin/ImageWindowHost.h"
#include "imagewin/MDIChild.h"

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t ImageWidth = 6000;
constexpr int32_t ImageHeight = 4000;
const QSize ViewSize(1600, 1000);

class TBenchHost final : public TImageWindowHost {
public:
    TBenchHost() {
        Area.resize(2400, 1600);
        Area.show();
    }
    QObject* MessageTarget() override { return &Area; }
    TColorRef CurrentCollectionColor() const override { return 0; }
    bool PromptToSaveImages() const override { return false; }
    bool AdjustWindowSizeOnZoom() const override { return false; }
    bool RecordingExample() const override { return false; }
    void NotifyRecorder(int) override {}
    QSize ClientAreaSize() const override { return Area.viewport()->size(); }
    QMdiArea* MdiArea() override { return &Area; }
    THistoryBudget& HistoryBudget() override { return Budget; }

    // Before the area: the windows in it hold histories of this budget.
    THistoryBudget Budget{uint64_t(1) << 30};
    QMdiArea Area;
};

// Each window takes its own copy of the one picture drawn.
std::unique_ptr<TDIBImage> MakePicture() {
    static const std::unique_ptr<TDIBImage> picture = DrawPhotoLikePicture(ImageWidth, ImageHeight);
    auto copy = std::make_unique<TDIBImage>();
    if (!copy->CreateLike(*picture))
        std::abort();
    std::memcpy(copy->Bits, picture->Bits, picture->ImageSize());
    return copy;
}

// Lives inside main, so that its widgets go before the application does.
TBenchHost* BenchHost = nullptr;

TBenchHost& Host() {
    return *BenchHost;
}

// A window at the zoom whose picture area is exactly ViewSize, scrolled to
// the middle of the picture.
TfrmMDIChild* OpenWindow(int zoom) {
    static uint8_t toolMode = 0;
    TfrmMDIChild* window =
        TfrmMDIChild::Create(&Host(), toolMode, QStringLiteral("bench.bmp"), MakePicture(), {});
    window->SetZoom(zoom);
    for (int attempt = 0; attempt < 4 && window->Canvas()->size() != ViewSize; ++attempt) {
        window->resize(window->size() + ViewSize - window->Canvas()->size());
        QCoreApplication::processEvents();
    }
    if (window->Canvas()->size() != ViewSize) {
        std::fprintf(stderr, "the picture area cannot be made %dx%d\n", ViewSize.width(), ViewSize.height());
        std::abort();
    }
    window->View()->horizontalScrollBar()->setValue(window->View()->horizontalScrollBar()->maximum() / 2);
    window->View()->verticalScrollBar()->setValue(window->View()->verticalScrollBar()->maximum() / 2);
    return window;
}

void Repaint(benchmark::State& state, bool marks) {
    TfrmMDIChild* window = OpenWindow(int(state.range(0)));
    if (marks) {
        // A reference region, a layer area and an internal area: the window
        // then hatches everything outside the area.
        const auto add = [](TRefRegionList& list, uint8_t kind, TRect r) {
            auto item = std::make_unique<TRefRegion>();
            item->Left = r.Left;
            item->Top = r.Top;
            item->Right = r.Right;
            item->Bottom = r.Bottom;
            item->Kind = kind;
            list.Add(std::move(item));
        };
        add(window->Regions, RegionWhite, TRect{2800, 1800, 3100, 2100});
        add(window->Regions, RegionLayerArea, TRect{2900, 1900, 3300, 2300});
        add(window->Areas, RegionInternalArea, TRect{2700, 1700, 3200, 2200});
    }
    QImage target(ViewSize, QImage::Format_RGB32);
    for (auto _ : state) {
        window->Canvas()->render(&target);
        benchmark::ClobberMemory();
    }
    window->Regions.Clear();
    window->Areas.Clear();
    delete window;
}

void Plain(benchmark::State& state) {
    Repaint(state, false);
}
void WithMarks(benchmark::State& state) {
    Repaint(state, true);
}

void Baseline(benchmark::State& state) {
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

BENCHMARK(Baseline)->Name("drawImage 1600x1000");
BENCHMARK(Plain)->Name("repaint zoom")->Arg(-4)->Arg(1)->Arg(4);
BENCHMARK(WithMarks)->Name("repaint with marks, zoom")->Arg(-4)->Arg(1)->Arg(4);

int main(int argc, char** argv) {
    // Painting needs a GUI application but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TBenchHost host;
    BenchHost = &host;

    InitializeBenchmarks(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto baseline = reporter.Medians.find("drawImage 1600x1000");
    if (baseline != reporter.Medians.end() && baseline->second > 0) {
        std::printf("\nRatio to drawing a ready picture of the same size (median):\n");
        for (const auto& [name, time] : reporter.Medians)
            if (name != baseline->first)
                std::printf("  %-36s %6.2f\n", name.c_str(), time / baseline->second);
    }
    return 0;
}
