// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing a file's whole content, held in memory, in one go. Large contents
// bypass the system's page cache (O_DIRECT) where the file system allows it:
// the bytes go from memory to the disk without being copied into cache pages
// first, which on some machines costs more processor time than coding the
// picture did. Elsewhere (tmpfs, some network file systems) the content is
// written the usual way.

#include <cstddef>
#include <cstdint>

namespace platform {

// Writes size bytes to the empty file open for writing at descriptor, from
// its start, and leaves it exactly size bytes long. False, with errno set,
// when a write failed. Whether the content has reached the disk is not
// promised: call fsync for that.
[[nodiscard]] bool WriteWholeContent(int descriptor, const uint8_t* data, std::size_t size);

} // namespace platform
