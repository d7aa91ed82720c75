// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmark programs share: the test picture, the run options and a
// reporter that keeps each benchmark's median for the ratios printed at the end.

#include "engine/DIBImageUnit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A zero-filled 24-bit image; the benchmarks cannot run without it.
inline std::unique_ptr<TDIBImage> MakeImage(int32_t width, int32_t height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    auto image = std::make_unique<TDIBImage>();
    if (!image->Allocate(h))
        std::abort();
    std::memset(image->Bits, 0, image->ImageSize());
    return image;
}

// A smooth, photo-like picture: broad colour gradients with fine grain, so
// that table look-ups and box tests see realistic, not random, neighbours.
// The row padding stays zero, since kernels copy it.
inline std::unique_ptr<TDIBImage> DrawPhotoLikePicture(int32_t width, int32_t height) {
    auto image = MakeImage(width, height);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image->Row(y);
        for (int32_t x = 0; x < width; ++x, p += 3) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 28) - 8;
            const double u = double(x) / width, v = double(y) / height;
            p[0] = ClampToByte(int64_t(110 + 90 * std::sin(6.0 * u + 1.0) * std::cos(4.0 * v)) + grain);
            p[1] = ClampToByte(int64_t(120 + 100 * std::sin(3.0 * v + 2.0 * u)) + grain);
            p[2] = ClampToByte(int64_t(130 + 110 * std::cos(5.0 * u - 3.0 * v)) + grain);
        }
    }
    return image;
}

// Collects each benchmark's median so that the ratios can be printed after
// the ordinary report.
class TMedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                Medians[run.run_name.function_name +
                        (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                    run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Medians;
};

// Prints each median after the report, with its ratio to the "memcpy"
// benchmark of the same run; nothing when that did not run.
inline void PrintRatiosToCopy(const TMedianReporter& reporter, const char* heading) {
    const auto baseline = reporter.Medians.find("memcpy");
    if (baseline == reporter.Medians.end() || baseline->second <= 0)
        return;
    std::printf("\n%-50s %12s %10s\n", heading, "median ms", "x memcpy");
    for (const auto& [name, time] : reporter.Medians)
        std::printf("%-50s %12.2f %10.2f\n", name.c_str(), time, time / baseline->second);
}

// Seven repetitions reported as aggregates in milliseconds, unless the
// command line says otherwise.
inline void InitializeBenchmarks(int argc, char** argv) {
    static std::vector<std::string> defaults = {
        "--benchmark_repetitions=7", "--benchmark_report_aggregates_only=true", "--benchmark_time_unit=ms"};
    std::vector<char*> arguments(argv, argv + argc);
    for (std::size_t i = 0; i < defaults.size(); ++i)
        arguments.insert(arguments.begin() + 1 + std::ptrdiff_t(i), defaults[i].data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
}
