// SPDX-License-Identifier: GPL-3.0-or-later
// Correcting a folder from the command line: the program's batch on 16
// copies of a large photograph (found points, "Correct image", saved as JPEG
// in the original's quality with its metadata), against `djpeg -bmp` decoding
// the same 16 files one after another. The two take turns, three rounds, and
// the medians are compared. For scale, the batch is also timed one picture at
// a time (--jobs 1) on four of the copies.
//
// The picture is the 17.9-megapixel elephants of Debian's mate-backgrounds
// package; HUEBROOK_BENCH_JPEG names another file. The batch runs with the
// settings of a fresh installation, in a settings folder of its own.

#include "ToolRuns.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Pictures = 16;
constexpr int Rounds = 3;
constexpr double TimeTarget = 0.65;

// The program's batch over the given pictures into a fresh output folder.
double TimeBatch(const std::vector<std::string>& pictures, const std::string& output, const char* jobs) {
    std::error_code ignored;
    fs::remove_all(output, ignored);
    std::vector<std::string> command = {HUEBROOK_PROGRAM, "--batch", "--quiet", "--output-folder", output};
    if (jobs) {
        command.push_back("--jobs");
        command.push_back(jobs);
    }
    command.insert(command.end(), pictures.begin(), pictures.end());
    const auto start = std::chrono::steady_clock::now();
    if (!RunProgram(command))
        return -1;
    return SecondsSince(start);
}

double TimeDjpeg(const std::vector<std::string>& pictures) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& picture : pictures)
        if (!RunProgram({"djpeg", "-bmp", "-outfile", "/dev/null", picture}))
            return -1;
    return SecondsSince(start);
}

} // namespace

int main() {
    TScratchFolder scratch("batch-bench");
    // The batch reads the settings of a fresh installation, never the user's.
    const std::string settings = scratch.File("config");
    fs::create_directories(settings);
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);

    std::vector<std::string> pictures;
    for (int i = 0; i < Pictures; ++i) {
        const std::string copy = scratch.File("photo" + std::to_string(i + 1) + ".jpg");
        std::error_code error;
        fs::copy_file(BenchPicturePath(), copy, error);
        if (error) {
            std::fprintf(stderr, "cannot copy %s (install mate-backgrounds and libjpeg-turbo-progs)\n",
                         BenchPicturePath().c_str());
            return 1;
        }
        pictures.push_back(copy);
    }
    const std::string output = scratch.File("corrected");

    // One round outside the timing warms the file cache.
    if (TimeDjpeg({pictures[0]}) < 0 || TimeBatch({pictures[0]}, output, nullptr) < 0) {
        std::fprintf(stderr, "djpeg or the batch failed\n");
        return 1;
    }
    std::vector<double> tool, ours;
    for (int round = 0; round < Rounds; ++round) {
        tool.push_back(TimeDjpeg(pictures));
        ours.push_back(TimeBatch(pictures, output, nullptr));
        if (tool.back() < 0 || ours.back() < 0) {
            std::fprintf(stderr, "djpeg or the batch failed\n");
            return 1;
        }
        std::printf("round %d: djpeg %.2f s, batch %.2f s\n", round + 1, tool.back(), ours.back());
    }
    const std::vector<std::string> four(pictures.begin(), pictures.begin() + 4);
    const double single = TimeBatch(four, output, "1") / 4;

    const double toolMedian = Median(tool), oursMedian = Median(ours);
    const double ratio = oursMedian / toolMedian;
    std::printf("\n%d pictures of %s:\n", Pictures, BenchPicturePath().c_str());
    std::printf("  djpeg -bmp one after another %8.2f s (%.0f ms a picture)\n", toolMedian,
                toolMedian * 1e3 / Pictures);
    std::printf("  huebrook --batch            %8.2f s (%.0f ms a picture)\n", oursMedian,
                oursMedian * 1e3 / Pictures);
    std::printf("  one picture at a time        %8.0f ms a picture\n", single * 1e3);
    std::printf("batch ratio %.3f (target %.2f)%s\n", ratio, TimeTarget, ratio <= TimeTarget ? "" : "  ABOVE TARGET");
    return 0;
}
