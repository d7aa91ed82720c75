// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's kernels on a 24-megapixel picture, each reported as its median
// time and as a ratio to a plain copy of the same pixel block measured in the
// same run.

#include "BenchSupport.h"
#include "engine/CorrectImage.h"
#include "engine/Geometry.h"
#include "engine/LayerKernels.h"
#include "engine/Measurements.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t BenchWidth = 6000;
constexpr int32_t BenchHeight = 4000;

// Built on the first call and shared by every benchmark; main calls it before any run, so drawing
// the 24-million-pixel picture never falls inside a measurement.
const TDIBImage& Picture() {
    static const std::unique_ptr<TDIBImage> picture = DrawPhotoLikePicture(BenchWidth, BenchHeight);
    return *picture;
}

// Registered under the name "memcpy", which PrintRatiosToCopy looks up, so every ratio divides by
// this copy of the whole pixel block; ClobberMemory keeps the copy from being dropped as unused.
void Baseline(benchmark::State& state) {
    const TDIBImage& source = Picture();
    auto target = MakeImage(BenchWidth, BenchHeight);
    for (auto _ : state) {
        std::memcpy(target->Bits, source.Bits, source.ImageSize());
        benchmark::ClobberMemory();
    }
}

// Two table blocks are added in order, each with its own blue, green and red tables; the red of
// the second block comes from three pairs rather than a linear table. Both CorrectImage benchmarks
// get the same blocks, so their times can be compared.
void FillToneTables(TToneTableList& tables) {
    auto stretch = std::make_unique<TToneTableBlock>();
    BuildLinearTable(stretch->Blue, 12, 0, 240, 255);
    BuildLinearTable(stretch->Green, 8, 0, 250, 255);
    BuildLinearTable(stretch->Red, 20, 0, 235, 255);
    auto balance = std::make_unique<TToneTableBlock>();
    BuildLinearTable(balance->Blue, 0, 0, 255, 240);
    BuildLinearTable(balance->Green, 0, 0, 255, 255);
    BuildCurveTable({0, 0}, {120, 140}, {255, 255}, balance->Red);
    tables.Add(std::move(stretch));
    tables.Add(std::move(balance));
}

// Only the tone tables are set and the other parameters keep their defaults; the result goes to
// DoNotOptimize so that the call is not removed.
void CorrectTwoTables(benchmark::State& state) {
    const TDIBImage& source = Picture();
    auto target = MakeImage(BenchWidth, BenchHeight);
    TToneTableList tables;
    FillToneTables(tables);
    CorrectionParams params;
    params.ToneTables = &tables;
    for (auto _ : state)
        benchmark::DoNotOptimize(CorrectImage(source, *target, params, nullptr));
}

// The same tables plus a brightness curve from the factor 1.3 and damping of the blue channel; the
// gap to the two-table benchmark is the cost of these two steps.
void CorrectWithCurveAndDamping(benchmark::State& state) {
    const TDIBImage& source = Picture();
    auto target = MakeImage(BenchWidth, BenchHeight);
    TToneTableList tables;
    FillToneTables(tables);
    CorrectionParams params;
    params.ToneTables = &tables;
    params.UseBrightnessCurve = true;
    BuildGammaFactors(params.BrightnessFactors, 1.3f);
    params.UseBackgroundDamping = true;
    params.DampedChannel = DampedBlue;
    BuildGammaRamp(100, params.DampingCurve, 0.8f);
    for (auto _ : state)
        benchmark::DoNotOptimize(CorrectImage(source, *target, params, nullptr));
}

// Ten 40 x 40 samples on a diagonal: x runs from 300 to 300 + 9 * 530 = 5070 and y from 200 to 200
// + 9 * 350 = 3350, so the last sample ends at 5110, 3390, inside the picture. Each sample's
// measured stats become one range.
std::vector<TLayerRange> TenBoxes() {
    const TDIBImage& picture = Picture();
    std::vector<TLayerRange> boxes;
    for (int i = 0; i < 10; ++i) {
        const int32_t x = 300 + i * 530, y = 200 + i * 350;
        const TRect sample{x, y, x + 40, y + 40};
        TLayerStats stats;
        MeasureLayerRanges(picture, &sample, stats);
        boxes.push_back(LayerRangeFromStats(stats, 5));
    }
    return boxes;
}

void SelectTenBoxes(benchmark::State& state) {
    const TDIBImage& source = Picture();
    const std::vector<TLayerRange> boxes = TenBoxes();
    TMatrix mask;
    if (!mask.SetSize(BenchWidth, BenchHeight))
        std::abort();
    for (auto _ : state) {
        // SelectLayer writes into the mask, so each pass first resets it to all true, with that
        // reset kept out of the timing.
        state.PauseTiming();
        mask.SetRect(nullptr, true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(SelectLayer(source, boxes, mask, nullptr, nullptr));
    }
}

// The mask is selected once, before timing, so that only the colour replacement in mode 2 is
// measured.
void ReplaceLayerColor(benchmark::State& state) {
    const TDIBImage& source = Picture();
    auto target = MakeImage(BenchWidth, BenchHeight);
    TMatrix mask;
    if (!mask.SetSize(BenchWidth, BenchHeight))
        std::abort();
    mask.SetRect(nullptr, true);
    if (!SelectLayer(source, TenBoxes(), mask, nullptr, nullptr))
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ProcessLayerColor(source, *target, mask, 2, ColorTriple(200, 60, 30), nullptr));
}

void GrayLuminance(benchmark::State& state) {
    const TDIBImage& source = Picture();
    auto target = MakeImage(BenchWidth, BenchHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(GrayByLuminance(source, *target, nullptr, nullptr));
}

// The argument is 0 or 2, as registered below; each pass gets a new empty pointer, so making the
// rotated image counts in the time.
void Rotate(benchmark::State& state) {
    const TDIBImage& source = Picture();
    const auto mode = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<TDIBImage> rotated;
        benchmark::DoNotOptimize(RotateImage(source, rotated, mode, nullptr));
    }
}

// 50 gives 3000 x 2000 and 200 gives 12000 x 8000; a new result is made on each pass.
void Resize(benchmark::State& state) {
    const TDIBImage& source = Picture();
    const int32_t percent = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<TDIBImage> resized;
        benchmark::DoNotOptimize(
            ResizeImage(source, BenchWidth * percent / 100, BenchHeight * percent / 100, nullptr, resized));
    }
}

// An empty matrix is passed as the mask; white and black are fresh on each pass, and both go to
// DoNotOptimize.
void ExtremeColors(benchmark::State& state) {
    const TDIBImage& source = Picture();
    TMatrix noMask;
    for (auto _ : state) {
        TColorTriple white, black;
        FindExtremeColors(source, nullptr, noMask, 100, 100, true, true, white, black);
        benchmark::DoNotOptimize(white);
        benchmark::DoNotOptimize(black);
    }
}

void BlackWhitePoints(benchmark::State& state) {
    const TDIBImage& source = Picture();
    // The points are computed on the image itself; a copy keeps the shared
    // picture's fields as they were.
    auto image = MakeImage(BenchWidth, BenchHeight);
    std::memcpy(image->Bits, source.Bits, source.ImageSize());
    for (auto _ : state) {
        image->ComputeBlackWhitePoints();
        benchmark::DoNotOptimize(image->WhitePoint);
        benchmark::DoNotOptimize(image->BlackPoint);
    }
}

} // namespace

// These names are the keys of the reporter's medians; an argument adds "/" and its value, as in
// "RotateImage mode/2".
BENCHMARK(Baseline)->Name("memcpy");
BENCHMARK(CorrectTwoTables)->Name("CorrectImage two tables");
BENCHMARK(CorrectWithCurveAndDamping)->Name("CorrectImage two tables, curve, damping");
BENCHMARK(SelectTenBoxes)->Name("SelectLayer 10 boxes");
BENCHMARK(ReplaceLayerColor)->Name("ProcessLayerColor mode 2");
BENCHMARK(GrayLuminance)->Name("GrayByLuminance");
BENCHMARK(Rotate)->Name("RotateImage mode")->Arg(0)->Arg(2);
BENCHMARK(Resize)->Name("ResizeImage percent")->Arg(50)->Arg(200);
BENCHMARK(ExtremeColors)->Name("FindExtremeColors 100/100");
BENCHMARK(BlackWhitePoints)->Name("ComputeBlackWhitePoints");

int main(int argc, char** argv) {
    InitializeBenchmarks(argc, argv);
    // Draws the shared picture before any benchmark starts.
    Picture();
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Prints nothing if the "memcpy" benchmark was filtered out on the command line.
    PrintRatiosToCopy(reporter, "kernel (6000 x 4000, 24 bits)");
    return 0;
}
