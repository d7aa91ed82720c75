// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileStream.h"

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Any result other than Opened leaves File null, so IsOpen is false and every later Read and Seek
// returns false.
TFileReadStream::TFileReadStream(const std::string& path) {
    // A pipe under a list's name would hold a plain open until someone wrote
    // to it, and the program with it.
    TRegularFile file;
    if (file.Open(path) != TRegularFileCheck::Opened)
        return;
    FileSize = file.Size();
    File.reset(fdopen(file.Descriptor(), "rb"));
    // Release is called only after fdopen has succeeded, so when fdopen fails the descriptor stays
    // with file.
    if (File)
        (void)file.Release();
}

bool TFileReadStream::Read(void* buffer, std::size_t count) {
    // A read that would pass the end is refused whole: with FileSize 100 and Cursor 90, a Read of
    // 20 returns false and moves nothing.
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
    // The end of the file itself, position == FileSize, is a valid place to seek to.
    if (!File || position > FileSize || fseeko(File.get(), static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    Cursor = position;
    return true;
}

TAtomicFileWriteStream::TAtomicFileWriteStream(std::string path) {
    if (!Temporary.Create(path))
        return;
    // The temporary file is made private to the owner; a saved document
    // should get the ordinary permissions the user's umask allows.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(Temporary.LockedDescriptor(), 0666 & ~mask);
    const int descriptor = Temporary.DuplicateDescriptor();
    if (descriptor < 0) {
        Temporary.Discard();
        return;
    }
    // fdopen is given a duplicate, so Temporary keeps its own descriptor; the duplicate is closed
    // by hand if fdopen fails.
    File.reset(fdopen(descriptor, "wb"));
    if (!File) {
        close(descriptor);
        Temporary.Discard();
    }
}

TAtomicFileWriteStream::~TAtomicFileWriteStream() {
    File.reset();
    Temporary.Discard();
}

bool TAtomicFileWriteStream::Write(const void* buffer, std::size_t count) {
    if (!File || Failed)
        return false;
    // Failed stays set, so after one short write every later Write and Commit returns false.
    if (count && std::fwrite(buffer, 1, count, File.get()) != count) {
        Failed = true;
        return false;
    }
    Cursor += count;
    // Written is the furthest byte reached, so seeking back to patch a header does not shrink
    // Size.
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
    // File is released first, so the stream is closed exactly once here and a second Commit
    // returns false.
    std::FILE* file = File.release();
    // fsync puts the data on disk before the rename, so the replaced file is never seen half
    // written.
    const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed) {
        Temporary.Discard();
        return false;
    }
    return Temporary.ReplaceTarget();
}

} // namespace platform
