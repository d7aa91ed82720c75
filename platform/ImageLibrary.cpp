// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ImageLibrary.h"

#include "platform/SiblingTemporaryFile.h"
#include "platform/codecs/ImageCodecs.h"
#include "platform/codecs/JpegEncoder.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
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

// A stream that collects what is written in memory: a file of the memory's
// own, so that writers may seek in it as in any file (TIFF goes back to fill
// in its header), which the C library's memory streams do not fully allow.
class TMemoryOutput {
public:
    TMemoryOutput() {
        const int descriptor = memfd_create("huebrook-export", MFD_CLOEXEC);
        if (descriptor < 0)
            return;
        File = fdopen(descriptor, "w+b");
        if (!File)
            close(descriptor);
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
        struct stat info {};
        if (std::fflush(File) != 0 || std::ferror(File) || fstat(fileno(File), &info) != 0)
            return ImageIONoMemory;
        try {
            bytes.resize(std::size_t(info.st_size));
        } catch (const std::bad_alloc&) {
            return ImageIONoMemory;
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t step = pread(fileno(File), bytes.data() + done, bytes.size() - done, off_t(done));
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                return ImageIONoMemory;
            done += std::size_t(step);
        }
        return ImageIOOk;
    }

private:
    std::FILE* File = nullptr;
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
