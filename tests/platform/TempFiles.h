// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A scratch folder removed with the test, and whole files as bytes.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// A folder made on construction under the system temp directory and removed with everything in it
// when the object goes. mkdtemp fills the six X's in place, so the pattern must be a writable
// buffer, and Path is set only when it succeeds.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "platform-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            Path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(Path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Only builds the name under the folder; no file is created.
    std::string File(const std::string& name) const { return (Path / name).string(); }
    std::filesystem::path Path;
};

// A path that cannot be opened gives an empty vector.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // No error is reported, so a failed open or write leaves a missing or short file.
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
