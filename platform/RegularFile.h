// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opens a file for reading only when it is an ordinary file with bytes on a
// disk. Pipes, devices and sockets can block a reader for good or never end,
// and the files of /proc, /sys and their kind call themselves regular, give
// their size as 0 and may block too (/proc/kmsg waits for the next kernel
// message). None of them is ever opened: the checks come first, the open
// never waits, and the checks are repeated on the open file in case the name
// was swapped in between.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum class TRegularFileCheck {
    Opened,
    Missing,          // or not readable
    NotRegular,       // a folder, pipe, device or socket
    PseudoFileSystem, // /proc, /sys and the like
    TooLarge,
};

class TRegularFile {
public:
    TRegularFile() = default;
    ~TRegularFile();
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;

    // Follows symbolic links, as the file dialogs do. A file of more than
    // maxBytes is refused unopened.
    [[nodiscard]] TRegularFileCheck Open(const std::string& path, uint64_t maxBytes = UINT64_MAX);

    int Descriptor() const { return File; }
    // The size the open file had when it was checked.
    uint64_t Size() const { return FileSize; }
    // Reads up to count bytes; the number read, 0 at the end of the file, -1
    // on an error.
    [[nodiscard]] long long Read(void* buffer, std::size_t count);
    // Hands the descriptor over to the caller, who closes it.
    [[nodiscard]] int Release();

private:
    int File = -1;
    uint64_t FileSize = 0;
};

} // namespace platform
