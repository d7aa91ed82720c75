// SPDX-License-Identifier: GPL-3.0-or-later
// libjpeg and libtiff read the headers of their formats; a PNG's header chunk
// lies at a fixed place and is read directly. Each library's messages go to
// handlers owned by the one call, never to the process's global ones, so
// that calls on several threads cannot disturb each other and nothing reaches
// the terminal.
//
// libjpeg reports errors by calling back; the callback jumps back to the one
// function that runs it, which keeps only trivially destructible locals.

#include "platform/StoredSaveOptions.h"

#include "platform/RegularFile.h"

#include <array>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

#include <jpeglib.h>

#include <tiffio.h>

namespace platform {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

enum class TSignature { Other, Jpeg, Png, Tiff };

constexpr std::size_t SignatureBytes = 8;

TSignature SignatureOf(const uint8_t (&bytes)[SignatureBytes], std::size_t count) {
    static constexpr uint8_t png[SignatureBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The start-of-image marker and the first byte of the marker after it.
    if (count >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return TSignature::Jpeg;
    if (count >= SignatureBytes && std::memcmp(bytes, png, SignatureBytes) == 0)
        return TSignature::Png;
    // Classic TIFF (42) and BigTIFF (43), in either byte order.
    if (count >= 4 &&
        ((bytes[0] == 'I' && bytes[1] == 'I' && (bytes[2] == 42 || bytes[2] == 43) && bytes[3] == 0) ||
         (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43))))
        return TSignature::Tiff;
    return TSignature::Other;
}

// ------------------------------------------------------------------- JPEG

// The example tables of the JPEG standard (Annex K), in natural (row by row)
// order, which is how libjpeg scales them and how its reader keeps a file's.
constexpr std::array<uint16_t, DCTSIZE2> LuminanceTable = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55, //
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62, //
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92, //
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr std::array<uint16_t, DCTSIZE2> ChrominanceTable = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, //
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// How far a file's table lies from the standard table scaled by scale per
// cent as libjpeg scales it for a baseline file: rounded, at least 1 and at
// most 255.
uint32_t TableDistance(const JQUANT_TBL& stored, const std::array<uint16_t, DCTSIZE2>& standard, int scale) {
    uint32_t distance = 0;
    for (int i = 0; i < DCTSIZE2; ++i) {
        long scaled = (long(standard[std::size_t(i)]) * scale + 50) / 100;
        scaled = scaled < 1 ? 1 : scaled > 255 ? 255 : scaled;
        const long difference = long(stored.quantval[i]) - scaled;
        distance += uint32_t(difference < 0 ? -difference : difference);
    }
    return distance;
}

// Equal distances go to the higher quality: the copy is then saved no worse
// than the original.
int EstimateJpegQuality(const JQUANT_TBL* luminance, const JQUANT_TBL* chrominance) {
    if (!luminance)
        return 0;
    int best = 0;
    uint32_t bestDistance = UINT32_MAX;
    for (int quality = 1; quality <= 100; ++quality) {
        const int scale = jpeg_quality_scaling(quality);
        const uint32_t distance = TableDistance(*luminance, LuminanceTable, scale) +
                                  (chrominance ? TableDistance(*chrominance, ChrominanceTable, scale) : 0);
        if (distance <= bestDistance) {
            best = quality;
            bestDistance = distance;
        }
    }
    return best;
}

struct TJpegError {
    jpeg_error_mgr Manager{}; // first: libjpeg hands the callbacks its address
    std::jmp_buf Jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1);
}

// Warnings (a file cut short among them) change nothing here: an incomplete
// header ends in an error of its own.
void JpegEmitMessage(j_common_ptr, int) {}
void JpegOutputMessage(j_common_ptr) {}

struct TJpegHeaderReader {
    jpeg_decompress_struct Info{};
    TJpegError Error;
    bool Created = false;

    TJpegHeaderReader() = default;
    TJpegHeaderReader(const TJpegHeaderReader&) = delete;
    TJpegHeaderReader& operator=(const TJpegHeaderReader&) = delete;
    ~TJpegHeaderReader() {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }
};

// The estimated quality, 0 when the header cannot be read.
int ReadJpegQuality(TJpegHeaderReader& r, std::FILE* file) {
    if (setjmp(r.Error.Jump))
        return 0;
    r.Info.err = jpeg_std_error(&r.Error.Manager);
    r.Error.Manager.error_exit = JpegErrorExit;
    r.Error.Manager.emit_message = JpegEmitMessage;
    r.Error.Manager.output_message = JpegOutputMessage;
    jpeg_create_decompress(&r.Info);
    r.Created = true;
    jpeg_stdio_src(&r.Info, file);
    // The tables all come before the first scan, which is as far as this reads.
    if (jpeg_read_header(&r.Info, TRUE) != JPEG_HEADER_OK)
        return 0;
    return EstimateJpegQuality(r.Info.quant_tbl_ptrs[0], r.Info.quant_tbl_ptrs[1]);
}

// -------------------------------------------------------------------- PNG

uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The standard puts the header chunk first, 13 bytes long: width, height,
// bit depth, colour type, compression, filter and interlace method. Fields
// the standard fixes are checked so that a damaged header is not believed.
bool ReadPngInterlaced(std::FILE* file) {
    constexpr std::size_t HeaderEnd = SignatureBytes + 8 + 13;
    uint8_t bytes[HeaderEnd];
    if (std::fread(bytes, 1, HeaderEnd, file) != HeaderEnd)
        return false;
    const uint8_t* chunk = bytes + SignatureBytes;
    const uint8_t* header = chunk + 8;
    constexpr uint32_t MaxSide = 0x7FFFFFFF;
    const uint32_t width = BigEndian32(header);
    const uint32_t height = BigEndian32(header + 4);
    if (BigEndian32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0 || width == 0 || width > MaxSide ||
        height == 0 || height > MaxSide || header[10] != 0 || header[11] != 0)
        return false;
    return header[12] == 1;
}

// ------------------------------------------------------------------- TIFF

tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    if (size <= 0)
        return 0;
    return tmsize_t(std::fread(buffer, 1, std::size_t(size), static_cast<std::FILE*>(handle)));
}

tmsize_t TiffWrite(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<std::FILE*>(handle);
    if (offset > toff_t(INT64_MAX) || fseeko(file, off_t(offset), whence) != 0)
        return toff_t(-1);
    const off_t position = ftello(file);
    return position < 0 ? toff_t(-1) : toff_t(position);
}

// The stream belongs to the caller, who closes it.
int TiffClose(thandle_t) {
    return 0;
}

toff_t TiffSize(thandle_t handle) {
    auto* file = static_cast<std::FILE*>(handle);
    const off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0)
        return 0;
    const off_t end = ftello(file);
    fseeko(file, here, SEEK_SET);
    return end < 0 ? 0 : toff_t(end);
}

int TiffMap(thandle_t, void**, toff_t*) {
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t) {}

// Returning 1 keeps libtiff from passing the message on to its global handlers.
int IgnoreTiffMessage(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct TiffOptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// A directory's arrays are all libtiff allocates here; no honest one comes
// near this.
constexpr tmsize_t MaxTiffAllocation = tmsize_t(64) << 20;

bool ReadTiffCompressed(std::FILE* file) {
    const std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), IgnoreTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreTiffMessage, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), MaxTiffAllocation);
    // Opening reads the first directory, and fails when it is damaged.
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("stored", "rm", file, TiffRead, TiffWrite,
                                                                   TiffSeek, TiffClose, TiffSize, TiffMap,
                                                                   TiffUnmap, options.get()));
    if (!tiff)
        return false;
    uint16_t compression = COMPRESSION_NONE;
    return TIFFGetField(tiff.get(), TIFFTAG_COMPRESSION, &compression) == 1 &&
           compression != COMPRESSION_NONE;
}

} // namespace

TStoredSaveOptions ReadStoredSaveOptions(const std::string& path) {
    TStoredSaveOptions options;
    TRegularFile regular;
    if (regular.Open(path) != TRegularFileCheck::Opened)
        return options;
    const int descriptor = regular.Release();
    UniqueFile file(fdopen(descriptor, "rb"));
    if (!file) {
        close(descriptor);
        return options;
    }
    uint8_t signature[SignatureBytes];
    const std::size_t got = std::fread(signature, 1, sizeof signature, file.get());
    if (fseeko(file.get(), 0, SEEK_SET) != 0)
        return options;
    switch (SignatureOf(signature, got)) {
    case TSignature::Jpeg: {
        TJpegHeaderReader reader;
        options.JPEGQuality = ReadJpegQuality(reader, file.get());
        break;
    }
    case TSignature::Png:
        options.PNGInterlaced = ReadPngInterlaced(file.get());
        break;
    case TSignature::Tiff:
        options.TIFFCompressed = ReadTiffCompressed(file.get());
        break;
    case TSignature::Other:
        break;
    }
    return options;
}

} // namespace platform
