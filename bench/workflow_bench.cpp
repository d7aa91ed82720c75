// SPDX-License-Identifier: GPL-3.0-or-later
// The user's most common job, timed as the program does it: open a large
// JPEG, run "Correct image" with the settings of a fresh installation into a
// new image, save the result as JPEG at quality level 8. The baseline is
// `djpeg -bmp` decoding the same file, timed in the same run, taking turns
// with the job so that whatever else the machine does weighs on both alike.
//
// Besides the whole job's median and its ratio to the baseline, each phase
// is reported: open (decoding, then the automatic black and white points),
// correct (building the correction, which measures the image, then the new
// image and the kernel) and save. The peak memory of the job is measured in
// a fresh process that runs the job once.
//
// The picture is the 17.9-megapixel elephants of Debian's mate-backgrounds
// package; HUEBROOK_BENCH_JPEG names another file.

#include "engine/CorrectImage.h"
#include "engine/DIBImageUnit.h"
#include "engine/Lists.h"
#include "mainwin/CorrectionBuilder.h"
#include "mainwin/Settings.h"
#include "platform/ImageLibrary.h"

#include "ToolRuns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The argument that makes this program run the job once and exit, for the
// memory measurement.
const char* const RunOnceArgument = "--run-job-once";

constexpr double TimeTarget = 1.12;
// Twice and a bit the picture's own size (source and result) plus the program.
constexpr double PictureMegabytes = 53.7;
constexpr double MemoryTargetMegabytes = 2.3 * PictureMegabytes + 80;

TScratchFolder& Scratch() {
    static TScratchFolder scratch("workflow-bench");
    return scratch;
}

// ------------------------------------------------------------ the job

// A user who answers every question of the correction with "go on".
class TGoOnQuestions : public TCorrectionQuestions {
public:
    TBackgroundAnswer AskBackground(TConfigSettings&) override { return TBackgroundAnswer::Usual; }
    void InformAreasNotUsed() override {}
    bool ConfirmBlackNearWhite() override { return true; }
    bool ConfirmRegionColorMoved() override { return true; }
};

// Seconds spent in each step of one job.
struct TJobTimes {
    double Decode = 0;
    double Points = 0;
    double Build = 0;
    double Kernel = 0;
    double Save = 0;

    double Open() const { return Decode + Points; }
    double Correct() const { return Build + Kernel; }
    double Total() const { return Open() + Correct() + Save; }
};

// Opens, corrects and saves as the program does. The images are freed only
// after the clock has stopped: in the program they live on in their windows.
bool RunJob(const std::string& picture, const std::string& output, TJobTimes& times) {
    TDIBImage source;
    TDIBImage target;

    // Open: the library's packed DIB becomes the image, whose automatic
    // points are found at once.
    auto start = std::chrono::steady_clock::now();
    TImageIORecord in;
    in.Flags = ImportFlags;
    in.FileName = picture.c_str();
    if (ipImportInd(&in) != ImageIOOk)
        return false;
    if (!source.AttachGlobal(in.Dib)) {
        platform::FreeBlock(in.Dib);
        return false;
    }
    times.Decode = SecondsSince(start);
    start = std::chrono::steady_clock::now();
    source.ComputeBlackWhitePoints();
    times.Points = SecondsSince(start);

    // Correct image, into a new window, with a fresh installation's settings
    // and nothing marked on the image.
    start = std::chrono::steady_clock::now();
    TConfigSettings settings = DefaultConfigSettings(TWindowPlacement{});
    TRefRegionList regions;
    TRefRegionList areas;
    TToneTableList tables;
    CorrectionParams params;
    params.AutoCorrection = settings.AutoCorrection != 0 && !source.Corrected;
    params.UseMask = false;
    params.ToneTables = &tables;
    TGoOnQuestions questions;
    const TCorrectionInputs inputs{&source, &regions, &areas, &settings};
    if (BuildCorrectionParams(inputs, questions, params) != TBuildResult::Built)
        return false;
    times.Build = SecondsSince(start);
    start = std::chrono::steady_clock::now();
    if (!target.CreateLike(source))
        return false;
    target.ClearRowPadding();
    if (!CorrectImage(source, target, params, [](float) { return true; }))
        return false;
    times.Kernel = SecondsSince(start);

    // Save as JPEG, quality level 8.
    start = std::chrono::steady_clock::now();
    TImageIORecord out;
    out.Flags = ExportFlags | 8u << JPEGQualityShift;
    out.FileName = output.c_str();
    out.Dib = target.MemoryHandle;
    if (ipExportInd(&out) != ImageIOOk)
        return false;
    times.Save = SecondsSince(start);
    return true;
}

// ------------------------------------------------------------ benchmarks

std::vector<std::string> DjpegCommand() {
    return {"djpeg", "-bmp", "-outfile", "/dev/null", BenchPicturePath()};
}

// The job and djpeg take turns; the medians of each and of every phase are
// reported. The tool is timed by the wall clock with its start-up, which is
// what it costs.
void WholeJobVsDjpeg(benchmark::State& state) {
    const std::string output = Scratch().File("corrected.jpg");
    TJobTimes times;
    // One round outside the timing warms the file cache and the allocator.
    if (!RunProgram(DjpegCommand()) || !RunJob(BenchPicturePath(), output, times)) {
        state.SkipWithError("djpeg or the job failed (install libjpeg-turbo-progs and mate-backgrounds)");
        return;
    }
    std::vector<double> tool, ours, pairRatios, decode, points, build, kernel, save, open, correct;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunProgram(DjpegCommand())) {
            state.SkipWithError("djpeg failed");
            return;
        }
        tool.push_back(SecondsSince(start));
        if (!RunJob(BenchPicturePath(), output, times)) {
            state.SkipWithError("the job failed");
            return;
        }
        ours.push_back(times.Total());
        pairRatios.push_back(times.Total() / tool.back());
        decode.push_back(times.Decode);
        points.push_back(times.Points);
        build.push_back(times.Build);
        kernel.push_back(times.Kernel);
        save.push_back(times.Save);
        open.push_back(times.Open());
        correct.push_back(times.Correct());
        state.SetIterationTime(times.Total());
    }
    const double oursMedian = Median(ours), toolMedian = Median(tool);
    state.counters["ours_ms"] = oursMedian * 1e3;
    state.counters["tool_ms"] = toolMedian * 1e3;
    state.counters["ratio"] = toolMedian > 0 ? oursMedian / toolMedian : 0;
    // Each job against the djpeg run just before it: slow spells of the
    // machine that last over several turns weigh less here.
    state.counters["pair_ratio"] = Median(pairRatios);
    state.counters["open_ms"] = Median(open) * 1e3;
    state.counters["correct_ms"] = Median(correct) * 1e3;
    state.counters["save_ms"] = Median(save) * 1e3;
    state.counters["decode_ms"] = Median(decode) * 1e3;
    state.counters["points_ms"] = Median(points) * 1e3;
    state.counters["build_ms"] = Median(build) * 1e3;
    state.counters["kernel_ms"] = Median(kernel) * 1e3;
    state.counters["output_MB"] = double(fs::file_size(output)) / 1e6;
}

std::string SelfPath;

// The job once in a new process of this program, whose peak resident size
// is then the job's alone (with the libraries it loads), not that of the
// benchmarks before it.
void PeakMemory(benchmark::State& state) {
    const std::string output = Scratch().File("memory.jpg");
    double peak = 0;
    for (auto _ : state) {
        rusage usage{};
        if (!RunProgram({SelfPath, RunOnceArgument, output}, &usage)) {
            state.SkipWithError("the job failed in its own process");
            return;
        }
        // ru_maxrss is in KiB; the target is in millions of bytes.
        peak = std::max(peak, double(usage.ru_maxrss) * 1024 / 1e6);
    }
    state.counters["peak_MB"] = peak;
    state.counters["target_MB"] = MemoryTargetMegabytes;
}

// Keeps the counters for the closing summary.
class TSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred)
                for (const auto& [name, counter] : run.counters)
                    Counters[run.run_name.function_name + "." + name] = counter.value;
        ConsoleReporter::ReportRuns(runs);
    }
    double Get(const std::string& key) const {
        const auto found = Counters.find(key);
        return found == Counters.end() ? -1 : found->second;
    }
    bool Has(const std::string& key) const { return Counters.count(key) != 0; }

private:
    std::map<std::string, double> Counters;
};

void PrintSummary(const TSummaryReporter& r) {
    std::printf("\nThe whole job against djpeg -bmp, taking turns in the same run (medians):\n");
    if (r.Has("WholeJobVsDjpeg.ratio")) {
        const double ratio = r.Get("WholeJobVsDjpeg.ratio");
        std::printf("  open %.1f ms (decode %.1f, points %.1f) + correct %.1f ms (build %.1f, kernel %.1f)"
                    " + save %.1f ms\n",
                    r.Get("WholeJobVsDjpeg.open_ms"), r.Get("WholeJobVsDjpeg.decode_ms"),
                    r.Get("WholeJobVsDjpeg.points_ms"), r.Get("WholeJobVsDjpeg.correct_ms"),
                    r.Get("WholeJobVsDjpeg.build_ms"), r.Get("WholeJobVsDjpeg.kernel_ms"),
                    r.Get("WholeJobVsDjpeg.save_ms"));
        std::printf("  median of the turn-by-turn ratios %.3f\n", r.Get("WholeJobVsDjpeg.pair_ratio"));
        std::printf("whole job  %8.1f ms vs %8.1f ms  ratio %.3f (target %.2f)%s\n",
                    r.Get("WholeJobVsDjpeg.ours_ms"), r.Get("WholeJobVsDjpeg.tool_ms"), ratio, TimeTarget,
                    ratio <= TimeTarget ? "" : "  ABOVE TARGET");
    }
    if (r.Has("PeakMemory.peak_MB")) {
        const double peak = r.Get("PeakMemory.peak_MB");
        std::printf("peak memory %.1f MB (target %.1f MB)%s\n", peak, MemoryTargetMegabytes,
                    peak <= MemoryTargetMegabytes ? "" : "  ABOVE TARGET");
    }
}

} // namespace

BENCHMARK(WholeJobVsDjpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], RunOnceArgument) == 0) {
        TJobTimes times;
        return RunJob(BenchPicturePath(), argv[2], times) ? 0 : 1;
    }
    // The running program itself, for the memory measurement.
    std::error_code error;
    SelfPath = fs::read_symlink("/proc/self/exe", error).string();
    if (error)
        SelfPath = argv[0];
    benchmark::Initialize(&argc, argv);
    TSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
