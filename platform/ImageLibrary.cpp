// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ImageLibrary.h"

#include "platform/SiblingTemporaryFile.h"
#include "platform/codecs/ImageCodecs.h"
#include "platform/codecs/JpegEncoder.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace imagelib;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Large enough that a writer's many small writes reach the disk in few calls.
constexpr std::size_t OutputBufferSize = std::size_t(1) << 18;

// The new file is written beside the old one under a hidden temporary name
// and renamed over it only when complete: a failed or abandoned save leaves
// the old file as it was and nothing half-written behind, and a save that
// died leaves a file that the next save of the same name removes.
class TOutputFile {
public:
    explicit TOutputFile(std::string target) : Target(std::move(target)) {}
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    [[nodiscard]] int32_t Open() {
        // Only a file can be replaced; a folder of that name stays. The saved
        // picture keeps the permissions of the file it replaces.
        if (!Temporary.CreateReplacement(Target))
            return ImageIOCannotCreate;
        const int descriptor = Temporary.DuplicateDescriptor();
        if (descriptor < 0)
            return ImageIOCannotCreate;
        File.reset(fdopen(descriptor, "wb"));
        if (!File) {
            close(descriptor);
            return ImageIONoMemory;
        }
        Buffer = std::make_unique<char[]>(OutputBufferSize);
        std::setvbuf(File.get(), Buffer.get(), _IOFBF, OutputBufferSize);
        return ImageIOOk;
    }

    std::FILE* Stream() const { return File.get(); }

    [[nodiscard]] int32_t Commit() {
        std::FILE* file = File.release();
        const bool flushed = std::fflush(file) == 0 && !std::ferror(file) && fsync(fileno(file)) == 0;
        const bool closed = std::fclose(file) == 0;
        if (!flushed || !closed || !Temporary.ReplaceTarget()) {
            Temporary.Discard();
            return ImageIOWriteError;
        }
        return ImageIOOk;
    }

private:
    // Members are destroyed from the last up: the stream is closed while its
    // buffer is still there, and then the temporary file is removed unless it
    // was put in place.
    std::string Target;
    platform::TSiblingTemporaryFile Temporary;
    std::unique_ptr<char[]> Buffer;
    UniqueFile File;
};

TImageReader ReaderOf(TImageFileFormat format) {
    switch (format) {
    case TImageFileFormat::Bmp:
        return ReadBmp;
    case TImageFileFormat::Jpeg:
        return ReadJpeg;
    case TImageFileFormat::Tiff:
        return ReadTiff;
    case TImageFileFormat::Png:
        return ReadPng;
    case TImageFileFormat::Pcx:
        return ReadPcx;
    case TImageFileFormat::None:
        break;
    }
    return nullptr;
}

TImageWriter WriterOf(TImageFileFormat format) {
    switch (format) {
    case TImageFileFormat::Bmp:
        return WriteBmp;
    case TImageFileFormat::Jpeg:
        return WriteJpeg;
    case TImageFileFormat::Tiff:
        return WriteTiff;
    case TImageFileFormat::Png:
        return WritePng;
    case TImageFileFormat::Pcx:
        return WritePcx;
    case TImageFileFormat::None:
        break;
    }
    return nullptr;
}

bool IsValidRecord(const TImageIORecord* record) {
    return record && record->RecordSize == int32_t(sizeof(TImageIORecord)) && record->FileName &&
           record->FileName[0] != '\0';
}

// The image to write: the packed block when there is one, else the two
// pointers. The block stays locked while the view is in use.
class TExportSource {
public:
    explicit TExportSource(const TImageIORecord& record) : Block(record.Dib) {
        if (Block) {
            const auto* info = static_cast<const platform::BITMAPINFOHEADER*>(platform::LockBlock(Block));
            const std::size_t size = platform::BlockSize(Block);
            if (size >= sizeof(platform::BITMAPINFOHEADER)) {
                // The rows follow the header and its table.
                const uint64_t headerBytes = DibHeaderBytes(*info);
                if (headerBytes <= size)
                    Result =
                        MakeDibView(info, headerBytes, reinterpret_cast<const uint8_t*>(info) + headerBytes,
                                    size - headerBytes, View);
            }
        } else if (record.Info && record.Bits) {
            // The caller vouches for the memory behind the two pointers.
            Result = MakeDibView(record.Info, SIZE_MAX, record.Bits, SIZE_MAX, View);
        }
    }
    ~TExportSource() {
        if (Block)
            platform::UnlockBlock(Block);
    }
    TExportSource(const TExportSource&) = delete;
    TExportSource& operator=(const TExportSource&) = delete;

    int32_t Result = ImageIOLibraryError;
    TDibView View;

private:
    platform::HMemoryBlock Block;
};

} // namespace

TImageFileFormat ImageFileFormatOf(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return TImageFileFormat::None;
    std::string extension(name.substr(dot));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    static constexpr struct {
        const char* Extension;
        TImageFileFormat Format;
    } formats[] = {
        {".bmp", TImageFileFormat::Bmp}, {".jpg", TImageFileFormat::Jpeg}, {".tif", TImageFileFormat::Tiff},
        {".png", TImageFileFormat::Png}, {".pcx", TImageFileFormat::Pcx},
    };
    for (const auto& entry : formats)
        if (extension == entry.Extension)
            return entry.Format;
    return TImageFileFormat::None;
}

int32_t ipImportInd(TImageIORecord* record) {
    if (!IsValidRecord(record))
        return ImageIOLibraryError;
    const TImageReader reader = ReaderOf(ImageFileFormatOf(record->FileName));
    if (!reader)
        return ImageIONotThisFormat;
    // Opened without waiting, so that a pipe or a device under an image's
    // name is refused instead of blocking the program.
    const int descriptor = open(record->FileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOMEM ? ImageIONoMemory : ImageIOCannotOpen;
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return ImageIOCannotOpen;
    }
    UniqueFile file(fdopen(descriptor, "rb"));
    if (!file) {
        close(descriptor);
        return ImageIONoMemory;
    }
    TProgress progress(record->Progress, record->ProgressData);
    platform::UniqueMemoryBlock dib;
    TReadRequest request;
    request.WideSamples = (record->Flags & FlagImportWideSamples) != 0;
    TStoredForm stored;
    const int32_t result = reader(file.get(), uint64_t(info.st_size), progress, dib, request, &stored);
    if (result != ImageIOOk)
        return result;
    if (!dib)
        return ImageIOLibraryError;
    record->Dib = dib.release();
    record->Stored = stored;
    return ImageIOOk;
}

namespace {

// The picture coded into an open stream by the format's writer.
int32_t WriteEncoded(const TImageIORecord& record, std::FILE* stream, const TDibView& view) {
    const TImageFileFormat format = ImageFileFormatOf(record.FileName);
    TProgress progress(record.Progress, record.ProgressData);
    // The writers see only the flags, whose level cannot say an exact
    // quality; that goes straight to the encoder below the JPEG writer.
    if (format == TImageFileFormat::Jpeg && record.JPEGQualityPercent != 0)
        return EncodeJpeg(stream, view, record.JPEGQualityPercent, JpegStripCount(view.Width, view.Height),
                          progress);
    return WriterOf(format)(stream, view, record.Flags, progress);
}

// What both exports refuse before anything is written.
int32_t CheckExport(const TImageIORecord* record) {
    if (!IsValidRecord(record))
        return ImageIOLibraryError;
    const TImageFileFormat format = ImageFileFormatOf(record->FileName);
    if (!WriterOf(format))
        return ImageIOCannotStore;
    if (format == TImageFileFormat::Jpeg && record->JPEGQualityPercent > 100)
        return ImageIOLibraryError;
    return ImageIOOk;
}

// A stream that collects what is written in memory, with the seeking of a
// file (TIFF goes back to fill in its header), which the C library's own
// memory streams do not fully give: their size is wherever they were left.
class TMemoryOutput {
public:
    TMemoryOutput() {
        const cookie_io_functions_t functions{Read, Write, Seek, Close};
        File = fopencookie(&Content, "w+", functions);
        if (File) {
            Buffer = std::make_unique<char[]>(OutputBufferSize);
            std::setvbuf(File, Buffer.get(), _IOFBF, OutputBufferSize);
        }
    }
    ~TMemoryOutput() {
        if (File)
            std::fclose(File);
    }
    TMemoryOutput(const TMemoryOutput&) = delete;
    TMemoryOutput& operator=(const TMemoryOutput&) = delete;

    std::FILE* Stream() const { return File; }

    // The whole content written.
    [[nodiscard]] int32_t Take(std::vector<uint8_t>& bytes) {
        const bool flushed = std::fflush(File) == 0 && !std::ferror(File);
        std::fclose(std::exchange(File, nullptr));
        if (!flushed)
            return ImageIONoMemory;
        bytes = std::move(Content.Bytes);
        return ImageIOOk;
    }

private:
    struct TContent {
        std::vector<uint8_t> Bytes;
        std::size_t Position = 0;
    };

    static ssize_t Read(void* cookie, char* buffer, std::size_t size) {
        auto& content = *static_cast<TContent*>(cookie);
        const std::size_t left = content.Position < content.Bytes.size() ? content.Bytes.size() - content.Position : 0;
        const std::size_t count = std::min(size, left);
        std::memcpy(buffer, content.Bytes.data() + content.Position, count);
        content.Position += count;
        return ssize_t(count);
    }
    static ssize_t Write(void* cookie, const char* buffer, std::size_t size) {
        auto& content = *static_cast<TContent*>(cookie);
        try {
            // Grows by doubling, so that a file written in pieces is copied
            // a few times at most.
            if (content.Position + size > content.Bytes.size())
                content.Bytes.resize(content.Position + size);
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return -1;
        }
        std::memcpy(content.Bytes.data() + content.Position, buffer, size);
        content.Position += size;
        return ssize_t(size);
    }
    static int Seek(void* cookie, off64_t* offset, int whence) {
        auto& content = *static_cast<TContent*>(cookie);
        const off64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? off64_t(content.Position)
                                                  : off64_t(content.Bytes.size());
        if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || *offset < -base) {
            errno = EINVAL;
            return -1;
        }
        content.Position = std::size_t(base + *offset);
        *offset = off64_t(content.Position);
        return 0;
    }
    static int Close(void*) { return 0; }

    TContent Content;
    std::unique_ptr<char[]> Buffer;
    std::FILE* File = nullptr; // closed before the buffer and the content go
};

} // namespace

int32_t ipExportInd(TImageIORecord* record) {
    if (const int32_t refused = CheckExport(record); refused != ImageIOOk)
        return refused;
    const TExportSource source(*record);
    if (source.Result != ImageIOOk)
        return source.Result;
    TOutputFile output(record->FileName);
    if (const int32_t opened = output.Open(); opened != ImageIOOk)
        return opened;
    if (const int32_t result = WriteEncoded(*record, output.Stream(), source.View); result != ImageIOOk)
        return result;
    return output.Commit();
}

int32_t ipExportToMemory(TImageIORecord* record, std::vector<uint8_t>& encoded) {
    if (const int32_t refused = CheckExport(record); refused != ImageIOOk)
        return refused;
    const TExportSource source(*record);
    if (source.Result != ImageIOOk)
        return source.Result;
    TMemoryOutput output;
    if (!output.Stream())
        return ImageIONoMemory;
    if (const int32_t result = WriteEncoded(*record, output.Stream(), source.View); result != ImageIOOk)
        return result;
    return output.Take(encoded);
}
