// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileStream.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

TFileReadStream::TFileReadStream(const std::string& path) : File(std::fopen(path.c_str(), "rb")) {
    if (!File)
        return;
    struct stat info{};
    if (fstat(fileno(File.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        File.reset();
        return;
    }
    FileSize = static_cast<uint64_t>(info.st_size);
}

bool TFileReadStream::Read(void* buffer, std::size_t count) {
    if (!File || count > Remaining())
        return false;
    if (count == 0)
        return true;
    if (std::fread(buffer, 1, count, File.get()) != count)
        return false;
    Cursor += count;
    return true;
}

bool TFileReadStream::Seek(uint64_t position) {
    if (!File || position > FileSize || fseeko(File.get(), static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    Cursor = position;
    return true;
}

TAtomicFileWriteStream::TAtomicFileWriteStream(std::string path) : TargetPath(std::move(path)) {
    std::string pattern = TargetPath + ".XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        return;
    // mkstemp creates the file private to the owner; a saved document should
    // get the ordinary permissions the user's umask allows.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    File.reset(fdopen(descriptor, "wb"));
    if (!File) {
        close(descriptor);
        unlink(pattern.c_str());
        return;
    }
    TemporaryPath = pattern;
}

TAtomicFileWriteStream::~TAtomicFileWriteStream() {
    if (File) {
        File.reset();
        unlink(TemporaryPath.c_str());
    }
}

bool TAtomicFileWriteStream::Write(const void* buffer, std::size_t count) {
    if (!File || Failed)
        return false;
    if (count && std::fwrite(buffer, 1, count, File.get()) != count) {
        Failed = true;
        return false;
    }
    Cursor += count;
    if (Cursor > Written)
        Written = Cursor;
    return true;
}

bool TAtomicFileWriteStream::Seek(uint64_t position) {
    if (!File || position > Written || fseeko(File.get(), static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    Cursor = position;
    return true;
}

bool TAtomicFileWriteStream::Commit() {
    if (!File || Failed)
        return false;
    std::FILE* file = File.release();
    const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed || std::rename(TemporaryPath.c_str(), TargetPath.c_str()) != 0) {
        unlink(TemporaryPath.c_str());
        return false;
    }
    return true;
}

} // namespace platform
