// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Stream.h"
#include "platform/SiblingTemporaryFile.h"

#include <cstdio>
#include <memory>
#include <string>

namespace platform {

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file)
            std::fclose(file);
    }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// A file opened for reading.
class TFileReadStream final : public TStream {
public:
    explicit TFileReadStream(const std::string& path);
    bool IsOpen() const { return File != nullptr; }

    [[nodiscard]] bool Read(void* buffer, std::size_t count) override;
    [[nodiscard]] bool Write(const void*, std::size_t) override { return false; }
    uint64_t Position() const override { return Cursor; }
    uint64_t Size() const override { return FileSize; }
    bool Seek(uint64_t position) override;

private:
    UniqueFile File;
    uint64_t FileSize = 0;
    uint64_t Cursor = 0;
};

// Writes a new version of a file beside the old one, in a hidden temporary
// file, and puts it in place only when Commit succeeds; destroyed without a
// commit, it removes what it wrote and leaves the old file as it was. What
// earlier saves of the same file left when they died is removed on opening.
class TAtomicFileWriteStream final : public TStream {
public:
    explicit TAtomicFileWriteStream(std::string path);
    ~TAtomicFileWriteStream() override;
    TAtomicFileWriteStream(const TAtomicFileWriteStream&) = delete;
    TAtomicFileWriteStream& operator=(const TAtomicFileWriteStream&) = delete;

    bool IsOpen() const { return File != nullptr; }
    [[nodiscard]] bool Read(void*, std::size_t) override { return false; }
    [[nodiscard]] bool Write(const void* buffer, std::size_t count) override;
    uint64_t Position() const override { return Cursor; }
    uint64_t Size() const override { return Written; }
    bool Seek(uint64_t position) override;

    // Flushes the new content to disk and renames it over the target.
    [[nodiscard]] bool Commit();

private:
    TSiblingTemporaryFile Temporary;
    UniqueFile File; // declared after Temporary, so closed before the file goes
    uint64_t Cursor = 0;
    uint64_t Written = 0;
    bool Failed = false;
};

} // namespace platform
