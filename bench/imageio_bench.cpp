// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing a large photograph through the image library, with the
// stock libjpeg-turbo tools timed in the same run as the baseline:
//   open JPEG  against  djpeg -bmp (the same decode into bottom-up BGR rows)
//   save JPEG  against  cjpeg -quality 80 from a PPM of the same picture
// and a save and open of PNG, TIFF and BMP for reference. The tools write to
// /dev/null; the library writes a real file beside the old one and renames
// it, as every save of the program does.
//
// The picture is the 17.9-megapixel elephants of Debian's mate-backgrounds
// package; HUEBROOK_BENCH_JPEG names another file.

#include "engine/DIBImageUnit.h"
#include "platform/ImageLibrary.h"

#include "ToolRuns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TScratchFolder& Scratch() {
    static TScratchFolder scratch("imageio-bench");
    return scratch;
}

int32_t Import(const std::string& path, TDIBImage& image) {
    TImageIORecord record;
    record.Flags = ImportFlags;
    record.FileName = path.c_str();
    const int32_t result = ipImportInd(&record);
    if (result == ImageIOOk && !image.AttachGlobal(record.Dib)) {
        platform::FreeBlock(record.Dib);
        return ImageIOLibraryError;
    }
    return result;
}

int32_t Export(const TDIBImage& image, const std::string& path, uint32_t flags) {
    TImageIORecord record;
    record.Flags = ExportFlags | flags;
    record.FileName = path.c_str();
    record.Dib = image.MemoryHandle;
    return ipExportInd(&record);
}

// The decoded picture, shared by the save benchmarks.
const TDIBImage* Picture() {
    static TDIBImage image;
    static const bool loaded = Import(BenchPicturePath(), image) == ImageIOOk;
    return loaded ? &image : nullptr;
}

// The same picture as a PPM for cjpeg, made once by djpeg.
std::string PicturePpm() {
    static const std::string path = [] {
        const std::string ppm = Scratch().File("picture.ppm");
        return RunProgram({"djpeg", "-pnm", "-outfile", ppm, BenchPicturePath()}) ? ppm : std::string();
    }();
    return path;
}

// The library and the tool take turns, so that whatever else the machine
// does at the time weighs on both alike; the medians and their ratio are
// reported. A tool is timed by the wall clock with its start-up, which is
// what it costs.
template <typename Ours>
void AgainstTool(benchmark::State& state, const std::vector<std::string>& tool, Ours ours) {
    // One round outside the timing warms the file cache and the allocator.
    if (!RunProgram(tool) || !ours()) {
        state.SkipWithError(
            "the tool or the library failed (install libjpeg-turbo-progs and mate-backgrounds)");
        return;
    }
    std::vector<double> oursTimes, toolTimes;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!RunProgram(tool)) {
            state.SkipWithError("the tool failed");
            return;
        }
        toolTimes.push_back(SecondsSince(start));
        start = std::chrono::steady_clock::now();
        if (!ours()) {
            state.SkipWithError("the library failed");
            return;
        }
        oursTimes.push_back(SecondsSince(start));
        state.SetIterationTime(oursTimes.back());
    }
    const double oursMedian = Median(oursTimes), toolMedian = Median(toolTimes);
    state.counters["ours_ms"] = oursMedian * 1e3;
    state.counters["tool_ms"] = toolMedian * 1e3;
    state.counters["ratio"] = toolMedian > 0 ? oursMedian / toolMedian : 0;
}

void OpenJpegVsDjpeg(benchmark::State& state) {
    AgainstTool(state, {"djpeg", "-bmp", "-outfile", "/dev/null", BenchPicturePath()}, [] {
        TDIBImage image;
        return Import(BenchPicturePath(), image) == ImageIOOk;
    });
}

void SaveJpegVsCjpeg(benchmark::State& state) {
    const TDIBImage* image = Picture();
    if (!image || PicturePpm().empty()) {
        state.SkipWithError("cannot open the picture or make its PPM");
        return;
    }
    const std::string path = Scratch().File("q80.jpg");
    AgainstTool(state, {"cjpeg", "-quality", "80", "-outfile", "/dev/null", PicturePpm()},
                [&] { return Export(*image, path, 8u << JPEGQualityShift) == ImageIOOk; });
}

void Save(benchmark::State& state, const char* name, uint32_t flags) {
    const TDIBImage* image = Picture();
    if (!image) {
        state.SkipWithError("cannot open the picture");
        return;
    }
    const std::string path = Scratch().File(name);
    for (auto _ : state)
        if (Export(*image, path, flags) != ImageIOOk) {
            state.SkipWithError("save failed");
            return;
        }
    state.counters["MB"] = double(fs::file_size(path)) / 1e6;
}

void Open(benchmark::State& state, const char* name) {
    const std::string path = Scratch().File(name);
    if (!fs::exists(path)) {
        state.SkipWithError("nothing saved to open");
        return;
    }
    for (auto _ : state) {
        TDIBImage image;
        if (Import(path, image) != ImageIOOk) {
            state.SkipWithError("open failed");
            return;
        }
        benchmark::DoNotOptimize(image.Bits);
    }
}

// Collects the ratios for a closing summary against the targets.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    struct TResult {
        double Ours, Tool, Ratio;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.counters.count("ratio"))
                Results[run.run_name.function_name] = {run.counters.at("ours_ms"), run.counters.at("tool_ms"),
                                                       run.counters.at("ratio")};
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, TResult> Results;
};

void PrintRatio(const TRatioReporter& reporter, const char* what, const char* name, double target) {
    const auto found = reporter.Results.find(name);
    if (found == reporter.Results.end())
        return;
    const TRatioReporter::TResult& r = found->second;
    std::printf("%-10s %8.1f ms vs %8.1f ms  ratio %.3f (target %.2f)%s\n", what, r.Ours, r.Tool, r.Ratio,
                target, r.Ratio <= target ? "" : "  ABOVE TARGET");
}

} // namespace

BENCHMARK(OpenJpegVsDjpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(SaveJpegVsCjpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK_CAPTURE(Save, png, "p.png", 0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Open, png, "p.png")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Save, tiff, "p.tif", FlagTIFFUncompressed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Open, tiff, "p.tif")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Save, bmp, "p.bmp", 0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Open, bmp, "p.bmp")->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedians against the stock tools, taking turns in the same run:\n");
    PrintRatio(reporter, "open JPEG", "OpenJpegVsDjpeg", 1.10);
    PrintRatio(reporter, "save JPEG", "SaveJpegVsCjpeg", 1.15);
    benchmark::Shutdown();
    return 0;
}
