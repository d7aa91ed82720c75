// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo on a 24-megapixel picture: keeping a step after an operation,
// undoing and redoing it, for a correction of the whole picture and for a
// layer operation that touches 5 % of the pixels in scattered patches. Times
// are medians and ratios to a plain copy of the pixel block; each step's
// memory is printed at the end.

#include "BenchSupport.h"
#include "engine/EditHistory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int32_t BenchWidth = 6000;
constexpr int32_t BenchHeight = 4000;

const TDIBImage& Picture() {
    static const std::unique_ptr<TDIBImage> picture = DrawPhotoLikePicture(BenchWidth, BenchHeight);
    return *picture;
}

std::unique_ptr<TDIBImage> CopyOf(const TDIBImage& image) {
    auto copy = std::make_unique<TDIBImage>();
    if (!CopyPicture(image, *copy))
        std::abort();
    return copy;
}

// A tone curve on every byte, as a correction of the whole picture does.
std::unique_ptr<TDIBImage> Corrected(const TDIBImage& image) {
    auto result = CopyOf(image);
    uint8_t curve[256];
    for (int v = 0; v < 256; ++v)
        curve[v] = uint8_t(std::lround(255.0 * std::pow(v / 255.0, 0.8)));
    for (uint32_t k = 0; k < result->ImageSize(); ++k)
        result->Bits[k] = curve[result->Bits[k]];
    return result;
}

// A layer's colour replaced in round patches with ragged edges (a pixel of
// the patch is in the layer when its own grain says so near the rim), until
// 5 % of the pixels are touched.
std::unique_ptr<TDIBImage> LayerChanged(const TDIBImage& image, double& touchedShare) {
    auto result = CopyOf(image);
    std::mt19937 generator(3);
    const uint64_t goal = uint64_t(BenchWidth) * BenchHeight / 20;
    std::vector<uint8_t> touched(std::size_t(BenchWidth) * BenchHeight, 0);
    uint64_t count = 0;
    while (count < goal) {
        const int cx = int(generator() % BenchWidth), cy = int(generator() % BenchHeight);
        const int radius = 20 + int(generator() % 80);
        for (int y = std::max(0, cy - radius); y < std::min(BenchHeight, cy + radius) && count < goal; ++y)
            for (int x = std::max(0, cx - radius); x < std::min(BenchWidth, cx + radius) && count < goal; ++x) {
                const double d = std::hypot(x - cx, y - cy) / radius;
                if (d > 1.0 || (d > 0.7 && (generator() & 1)))
                    continue;
                uint8_t& mark = touched[std::size_t(y) * BenchWidth + std::size_t(x)];
                if (mark)
                    continue;
                mark = 1;
                ++count;
                uint8_t* p = result->Row(y) + 3 * x;
                p[0] = 30;
                p[1] = uint8_t(60 + (p[1] >> 2));
                p[2] = 200;
            }
    }
    touchedShare = double(count) / (double(BenchWidth) * BenchHeight);
    return result;
}

std::map<std::string, uint64_t> StepBytes;
double LayerShare = 0;

void Baseline(benchmark::State& state) {
    const TDIBImage& source = Picture();
    auto target = MakeImage(BenchWidth, BenchHeight);
    for (auto _ : state) {
        std::memcpy(target->Bits, source.Bits, source.ImageSize());
        benchmark::ClobberMemory();
    }
}

// Keeping the step once the operation has made its result.
void Commit(benchmark::State& state, bool whole) {
    const auto result = whole ? Corrected(Picture()) : LayerChanged(Picture(), LayerShare);
    THistoryBudget budget(uint64_t(4) << 30);
    for (auto _ : state) {
        state.PauseTiming();
        TEditHistory history(budget);
        std::unique_ptr<TDIBImage> current = CopyOf(Picture());
        auto made = CopyOf(*result);
        state.ResumeTiming();
        history.Commit(current, std::move(made), TStepInfo{});
        state.PauseTiming();
        StepBytes[whole ? "correction of the whole picture" : "layer operation on 5 % of the pixels"] =
            history.MemoryBytes();
        state.ResumeTiming();
    }
}

// Undo, then redo, of the same step: each iteration does both.
void UndoRedo(benchmark::State& state, bool whole) {
    double share = 0;
    THistoryBudget budget(uint64_t(4) << 30);
    TEditHistory history(budget);
    std::unique_ptr<TDIBImage> current = CopyOf(Picture());
    history.Commit(current, whole ? Corrected(Picture()) : LayerChanged(Picture(), share), TStepInfo{});
    for (auto _ : state) {
        benchmark::DoNotOptimize(history.Undo(current));
        benchmark::DoNotOptimize(history.Redo(current));
    }
}

} // namespace

BENCHMARK(Baseline)->Name("memcpy");
BENCHMARK_CAPTURE(Commit, whole, true)->Name("keep step: correction of the whole picture");
BENCHMARK_CAPTURE(Commit, layer, false)->Name("keep step: layer operation on 5 %");
BENCHMARK_CAPTURE(UndoRedo, whole, true)->Name("undo + redo: correction of the whole picture");
BENCHMARK_CAPTURE(UndoRedo, layer, false)->Name("undo + redo: layer operation on 5 %");

int main(int argc, char** argv) {
    InitializeBenchmarks(argc, argv);
    Picture();
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    PrintRatiosToCopy(reporter, "6000 x 4000, 24 bits");
    const double pictureBytes = double(Picture().ImageSize());
    std::printf("\n%-50s %12s %10s\n", "memory of one step", "MB", "x picture");
    for (const auto& [name, bytes] : StepBytes)
        std::printf("%-50s %12.1f %10.3f\n", name.c_str(), double(bytes) / 1e6, double(bytes) / pictureBytes);
    std::printf("(the layer operation touched %.2f %% of the pixels)\n", 100 * LayerShare);
    return 0;
}
