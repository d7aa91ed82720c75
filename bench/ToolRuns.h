// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmarks that race a stock tool share: a scratch folder for the
// files they write, starting a program and waiting for it, and medians.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

// The photograph the benchmarks work on: the 17.9-megapixel elephants of
// Debian's mate-backgrounds package, a progressive JPEG, unless
// HUEBROOK_BENCH_JPEG names another file.
inline std::string BenchPicturePath() {
    const char* chosen = std::getenv("HUEBROOK_BENCH_JPEG");
    return chosen ? chosen : "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg";
}

// A folder for the written files, removed with the object.
class TScratchFolder {
public:
    explicit TScratchFolder(const char* prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            Path = pattern;
    }
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    std::string File(const std::string& name) const { return (Path / name).string(); }

private:
    std::filesystem::path Path;
};

// Starts a program and waits for it; false when it cannot be started or
// fails. usage, when given, gets the child's resource use.
inline bool RunProgram(const std::vector<std::string>& arguments, rusage* usage = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage ignored{};
    return wait4(child, &status, 0, usage ? usage : &ignored) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
