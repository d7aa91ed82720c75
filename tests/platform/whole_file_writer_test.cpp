// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WholeFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> Content(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 131 + (i >> 12));
    return bytes;
}

std::vector<uint8_t> ReadBack(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace

// Every size comes back byte for byte and exactly as long, whether the file
// system takes direct writes (a disk) or refuses them (tmpfs): the padding of
// the last block must not stay, and no chunk may be lost at a boundary.
TEST(WholeFileWriter, WritesEveryByteAndNoMore) {
    const std::size_t MiB = std::size_t(1) << 20;
    const std::size_t sizes[] = {0, 1, 4095, 4096, MiB - 1, MiB + 4097, 4 * MiB, 9 * MiB + 5};
    std::vector<std::string> folders = {std::filesystem::temp_directory_path().string()};
    if (std::filesystem::is_directory("/dev/shm"))
        folders.push_back("/dev/shm");
    for (const std::string& folder : folders) {
        std::string pattern = folder + "/whole-file-XXXXXX";
        const int descriptor = mkstemp(pattern.data());
        ASSERT_GE(descriptor, 0) << folder;
        for (const std::size_t size : sizes) {
            SCOPED_TRACE(folder + " " + std::to_string(size));
            ASSERT_EQ(ftruncate(descriptor, 0), 0);
            const std::vector<uint8_t> bytes = Content(size);
            ASSERT_TRUE(platform::WriteWholeContent(descriptor, bytes.data(), bytes.size()));
            EXPECT_EQ(ReadBack(pattern), bytes);
        }
        close(descriptor);
        unlink(pattern.c_str());
    }
}
