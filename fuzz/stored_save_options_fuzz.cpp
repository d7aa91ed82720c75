// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes, as the content of a file, to the reader of the
// options a file was saved with. Whatever the bytes, it must return, give a
// quality within 1 to 100 or none, answer only for the format the first bytes
// name, and give the same answer when asked again.

#include "platform/StoredSaveOptions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// One file for the whole run, rewritten for every input.
class TInputFile {
public:
    TInputFile() {
        const char* folder = std::getenv("TMPDIR");
        Path = std::string(folder && *folder ? folder : "/tmp") + "/stored-options-fuzz-XXXXXX";
        Descriptor = mkstemp(Path.data());
        if (Descriptor < 0)
            std::abort();
    }
    ~TInputFile() {
        close(Descriptor);
        unlink(Path.c_str());
    }
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    const std::string& Fill(const uint8_t* data, std::size_t size) {
        if (ftruncate(Descriptor, 0) != 0)
            std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t written = pwrite(Descriptor, data + done, size - done, off_t(done));
            if (written <= 0)
                std::abort();
            done += std::size_t(written);
        }
        return Path;
    }

private:
    std::string Path;
    int Descriptor = -1;
};

bool StartsWith(const uint8_t* data, std::size_t size, const char* prefix, std::size_t length) {
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static TInputFile input;
    const std::string& path = input.Fill(data, size);
    const platform::TStoredSaveOptions options = platform::ReadStoredSaveOptions(path);

    const bool jpeg = StartsWith(data, size, "\xFF\xD8\xFF", 3);
    const bool png = StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8);
    const bool tiff = StartsWith(data, size, "II", 2) || StartsWith(data, size, "MM", 2);
    if (options.JPEGQuality < 0 || options.JPEGQuality > 100 || (options.JPEGQuality != 0 && !jpeg) ||
        (options.PNGInterlaced && !png) || (options.TIFFCompressed && !tiff))
        std::abort();

    const platform::TStoredSaveOptions again = platform::ReadStoredSaveOptions(path);
    if (again.JPEGQuality != options.JPEGQuality || again.PNGInterlaced != options.PNGInterlaced ||
        again.TIFFCompressed != options.TIFFCompressed)
        std::abort();
    return 0;
}
