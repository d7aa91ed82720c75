// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WholeFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Direct writes need their memory, lengths and file offsets in whole blocks
// of the device; 4096 covers devices of 512-byte sectors too.
constexpr std::size_t DirectAlignment = 4096;
// Copied through an aligned buffer of this size, so that the caller's memory
// needs no alignment of its own.
constexpr std::size_t DirectChunk = std::size_t(4) << 20;
// Below this the page cache costs little, and a small file is written as usual.
constexpr std::size_t DirectMinimum = std::size_t(1) << 20;

struct TAlignedFree {
    void operator()(uint8_t* p) const { std::free(p); }
};

bool WriteAll(int descriptor, const uint8_t* data, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t step = pwrite(descriptor, data + done, size - done, offset + off_t(done));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            if (step == 0)
                errno = EIO;
            return false;
        }
        done += std::size_t(step);
    }
    return true;
}

bool SetDirect(int descriptor, bool direct) {
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && fcntl(descriptor, F_SETFL, direct ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}

// The direct way; false with errno EINVAL when the file system refuses it
// before anything was written, which the caller answers by writing the usual way.
bool WriteDirect(int descriptor, const uint8_t* data, std::size_t size, bool& refused) {
    refused = false;
    std::unique_ptr<uint8_t, TAlignedFree> buffer(static_cast<uint8_t*>(std::aligned_alloc(DirectAlignment, DirectChunk)));
    if (!buffer || !SetDirect(descriptor, true)) {
        refused = true;
        return false;
    }
    for (std::size_t offset = 0; offset < size; offset += DirectChunk) {
        const std::size_t count = std::min(DirectChunk, size - offset);
        // The last piece is padded to whole blocks; the file is cut back after.
        const std::size_t padded = (count + DirectAlignment - 1) / DirectAlignment * DirectAlignment;
        std::memcpy(buffer.get(), data + offset, count);
        std::memset(buffer.get() + count, 0, padded - count);
        if (!WriteAll(descriptor, buffer.get(), padded, off_t(offset))) {
            refused = offset == 0 && errno == EINVAL;
            const int error = errno;
            (void)SetDirect(descriptor, false);
            errno = error;
            return false;
        }
    }
    if (!SetDirect(descriptor, false))
        return false;
    return ftruncate(descriptor, off_t(size)) == 0;
}

} // namespace

bool WriteWholeContent(int descriptor, const uint8_t* data, std::size_t size) {
    if (size >= DirectMinimum) {
        bool refused = false;
        if (WriteDirect(descriptor, data, size, refused))
            return true;
        if (!refused)
            return false;
    }
    return WriteAll(descriptor, data, size, 0) && ftruncate(descriptor, off_t(size)) == 0;
}

} // namespace platform
