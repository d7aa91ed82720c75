// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG files through libjpeg. Rows are decoded straight into the DIB's
// bottom-up rows in Blue, Green, Red order and encoded straight from them, so
// that neither direction copies the picture. Gray files give an 8-bit DIB with
// a gray table; CMYK files are converted to 24 bits.
//
// libjpeg reports errors by calling back; the callbacks jump back to the one
// function that runs the codec. That function keeps only trivially
// destructible locals, and everything that must outlive a jump lives in the
// caller's context object.

#include "platform/codecs/ImageCodecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>
// jerror.h defines its message table only on request; the codes are all we need.
#include <jerror.h>

namespace imagelib {

namespace {

// More scans than any encoder makes; a hostile file could otherwise make the
// decoder walk the whole picture thousands of times.
constexpr int MaxScans = 500;
// Rows handed to libjpeg per call.
constexpr int RowBatch = 16;
constexpr std::size_t InputBufferSize = std::size_t(1) << 16;
constexpr JDIMENSION MaxJpegSide = 65500;

struct TJpegError {
    jpeg_error_mgr Manager{}; // first: libjpeg hands the callbacks its address
    std::jmp_buf Jump;
    int32_t Result = ImageIOOk;
    bool* AtEnd = nullptr; // the reader's end-of-file flag; null when writing
    bool Reading = false;
    bool HeaderDone = false;
};

[[noreturn]] void Abort(TJpegError& error, int32_t result) {
    error.Result = result;
    std::longjmp(error.Jump, 1);
}

int32_t ResultOfError(const TJpegError& error, int code) {
    switch (code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
        return ImageIONoMemory;
    case JERR_FILE_WRITE:
        return ImageIOWriteError;
    case JERR_IMAGE_TOO_BIG:
        return error.Reading ? ImageIONoMemory : ImageIOCannotStore;
    case JERR_BAD_PRECISION:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_NOT_COMPILED:
    case JERR_ARITH_NOTIMPL:
        return ImageIOUnsupportedVariant;
    default:
        break;
    }
    if (!error.Reading)
        return ImageIOLibraryError;
    if (error.AtEnd && *error.AtEnd)
        return ImageIOReadError;
    if (code == JERR_NO_SOI || !error.HeaderDone)
        return ImageIONotThisFormat;
    return ImageIODamagedData;
}

void ErrorExit(j_common_ptr info) {
    auto& error = *reinterpret_cast<TJpegError*>(info->err);
    Abort(error, ResultOfError(error, info->err->msg_code));
}

// Damaged data is decoded as far as it goes, as other viewers do; but data
// missing because the file ends early is an error, not a picture.
void EmitMessage(j_common_ptr info, int level) {
    auto& error = *reinterpret_cast<TJpegError*>(info->err);
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER && error.AtEnd && *error.AtEnd)
        Abort(error, ImageIOReadError);
}

void OutputMessage(j_common_ptr) {}

void InstallErrorManager(TJpegError& error, jpeg_common_struct& info) {
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.emit_message = EmitMessage;
    error.Manager.output_message = OutputMessage;
}

// The file through a buffer of our own; the end of the file is remembered so
// that a file cut short can be told from damaged data.
struct TJpegSource {
    jpeg_source_mgr Manager{}; // first: libjpeg hands the callbacks its address
    std::FILE* File = nullptr;
    JOCTET* Buffer = nullptr;
    bool AtEnd = false;
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
    auto& source = *reinterpret_cast<TJpegSource*>(info->src);
    std::size_t got = std::fread(source.Buffer, 1, InputBufferSize, source.File);
    if (got == 0) {
        // An end-of-image marker lets libjpeg finish with what it has.
        source.AtEnd = true;
        source.Buffer[0] = 0xFF;
        source.Buffer[1] = JPEG_EOI;
        got = 2;
    }
    source.Manager.next_input_byte = source.Buffer;
    source.Manager.bytes_in_buffer = got;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    auto& source = *reinterpret_cast<TJpegSource*>(info->src);
    while (count > 0 && std::size_t(count) > source.Manager.bytes_in_buffer) {
        count -= long(source.Manager.bytes_in_buffer);
        FillInputBuffer(info);
    }
    if (count > 0) {
        source.Manager.next_input_byte += count;
        source.Manager.bytes_in_buffer -= std::size_t(count);
    }
}

void TermSource(j_decompress_ptr) {}

struct TJpegProgress {
    jpeg_progress_mgr Manager{}; // first: libjpeg hands the callback its address
    TProgress* Progress = nullptr;
    TJpegError* Error = nullptr;
};

// Called by libjpeg as it goes, through every scan of a multi-scan file too.
void OnProgress(j_common_ptr info) {
    auto& monitor = *reinterpret_cast<TJpegProgress*>(info->progress);
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxScans)
        Abort(*monitor.Error, ImageIODamagedData);
    const jpeg_progress_mgr& m = monitor.Manager;
    if (m.total_passes <= 0 || m.pass_limit <= 0)
        return;
    const uint64_t scale = 1000000;
    const uint64_t done =
        uint64_t(m.completed_passes) * scale + uint64_t(m.pass_counter) * scale / uint64_t(m.pass_limit);
    if (!monitor.Progress->Step(std::min(done, uint64_t(m.total_passes) * scale),
                                uint64_t(m.total_passes) * scale))
        Abort(*monitor.Error, ImageIOAbandoned);
}

// ---------------------------------------------------------------- reading

struct TJpegReader {
    jpeg_decompress_struct Info{};
    TJpegError Error;
    TJpegSource Source;
    TJpegProgress Monitor;
    TDibBuilder Dib;
    std::vector<JOCTET> InputBuffer = std::vector<JOCTET>(InputBufferSize);
    std::vector<uint8_t> CmykRows;
    bool Created = false;

    TJpegReader() = default;
    TJpegReader(const TJpegReader&) = delete;
    TJpegReader& operator=(const TJpegReader&) = delete;
    ~TJpegReader() {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }
};

// Adobe's files store CMYK inverted (0 is full ink); others do not.
void CmykToBgr(const uint8_t* in, uint8_t* out, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = uint8_t((y * k + 127) / 255);
        out[1] = uint8_t((m * k + 127) / 255);
        out[2] = uint8_t((c * k + 127) / 255);
    }
}

int32_t Decode(TJpegReader& r, std::FILE* file, TProgress& progress) {
    if (setjmp(r.Error.Jump))
        return r.Error.Result;
    r.Error.Reading = true;
    r.Error.AtEnd = &r.Source.AtEnd;
    InstallErrorManager(r.Error, *reinterpret_cast<jpeg_common_struct*>(&r.Info));
    jpeg_create_decompress(&r.Info);
    r.Created = true;
    // A file's multi-scan buffers grow with its announced size; beyond the
    // pixel limit they are refused rather than allocated.
    r.Info.mem->max_memory_to_use = long(std::min<uint64_t>(ImageLimits().MaxPixelBytes * 2, LONG_MAX));

    r.Source.File = file;
    r.Source.Buffer = r.InputBuffer.data();
    r.Source.Manager.init_source = InitSource;
    r.Source.Manager.fill_input_buffer = FillInputBuffer;
    r.Source.Manager.skip_input_data = SkipInputData;
    r.Source.Manager.resync_to_restart = jpeg_resync_to_restart;
    r.Source.Manager.term_source = TermSource;
    r.Info.src = &r.Source.Manager;

    r.Monitor.Manager.progress_monitor = OnProgress;
    r.Monitor.Progress = &progress;
    r.Monitor.Error = &r.Error;
    r.Info.progress = &r.Monitor.Manager;

    if (jpeg_read_header(&r.Info, TRUE) != JPEG_HEADER_OK)
        return ImageIONotThisFormat;
    r.Error.HeaderDone = true;

    uint16_t bitCount = 24;
    bool cmyk = false;
    switch (r.Info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        r.Info.out_color_space = JCS_GRAYSCALE;
        bitCount = 8;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        r.Info.out_color_space = JCS_EXT_BGR;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        r.Info.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default:
        return ImageIOUnsupportedVariant;
    }
    if (const int32_t result = r.Dib.Create(r.Info.image_width, r.Info.image_height, bitCount);
        result != ImageIOOk)
        return result;
    if (bitCount == 8)
        r.Dib.SetGrayTable();
    if (r.Info.saw_JFIF_marker && r.Info.density_unit == 1)
        r.Dib.SetResolutionDpi(r.Info.X_density, r.Info.Y_density);
    else if (r.Info.saw_JFIF_marker && r.Info.density_unit == 2)
        r.Dib.SetResolutionDpi(r.Info.X_density * 2.54, r.Info.Y_density * 2.54);

    jpeg_start_decompress(&r.Info);
    const JDIMENSION width = r.Info.output_width;
    const JDIMENSION height = r.Info.output_height;
    if (width != r.Info.image_width || height != r.Info.image_height)
        return ImageIOLibraryError;
    if (cmyk)
        r.CmykRows.resize(std::size_t(width) * 4 * RowBatch);

    JSAMPROW rows[RowBatch];
    while (r.Info.output_scanline < height) {
        const JDIMENSION first = r.Info.output_scanline;
        const int count = int(std::min<JDIMENSION>(RowBatch, height - first));
        for (int i = 0; i < count; ++i)
            rows[i] =
                cmyk ? r.CmykRows.data() + std::size_t(i) * width * 4 : r.Dib.Row(first + JDIMENSION(i));
        const JDIMENSION got = jpeg_read_scanlines(&r.Info, rows, JDIMENSION(count));
        if (got == 0)
            return ImageIODamagedData;
        if (cmyk)
            for (JDIMENSION i = 0; i < got; ++i)
                CmykToBgr(rows[i], r.Dib.Row(first + i), width, r.Info.saw_Adobe_marker);
    }
    // Whatever follows the last row (a missing end marker, trailing bytes)
    // does not change the picture.
    jpeg_abort_decompress(&r.Info);
    if (!progress.Step(1, 1))
        return ImageIOAbandoned;
    return ImageIOOk;
}

// ---------------------------------------------------------------- writing

struct TJpegWriter {
    jpeg_compress_struct Info{};
    TJpegError Error;
    TJpegProgress Monitor;
    std::vector<uint8_t> Converted;
    bool Created = false;

    TJpegWriter() = default;
    TJpegWriter(const TJpegWriter&) = delete;
    TJpegWriter& operator=(const TJpegWriter&) = delete;
    ~TJpegWriter() {
        if (Created)
            jpeg_destroy_compress(&Info);
    }
};

int32_t Encode(TJpegWriter& w, std::FILE* file, const TDibView& image, int quality, TProgress& progress) {
    if (setjmp(w.Error.Jump))
        return w.Error.Result;
    InstallErrorManager(w.Error, *reinterpret_cast<jpeg_common_struct*>(&w.Info));
    jpeg_create_compress(&w.Info);
    w.Created = true;
    jpeg_stdio_dest(&w.Info, file);

    w.Info.image_width = image.Width;
    w.Info.image_height = image.Height;
    // The rows go to libjpeg as they lie wherever it can take them.
    bool convert = false;
    if (image.BitCount == 24) {
        w.Info.input_components = 3;
        w.Info.in_color_space = JCS_EXT_BGR;
    } else if (image.BitCount == 32) {
        w.Info.input_components = 4;
        w.Info.in_color_space = JCS_EXT_BGRX;
    } else if (image.IsGray()) {
        w.Info.input_components = 1;
        w.Info.in_color_space = JCS_GRAYSCALE;
    } else {
        w.Info.input_components = 3;
        w.Info.in_color_space = JCS_EXT_BGR;
        convert = true;
        w.Converted.resize(std::size_t(image.Width) * 3 * RowBatch);
    }
    jpeg_set_defaults(&w.Info);
    jpeg_set_quality(&w.Info, quality, TRUE);
    const double dpiX = PelsPerMeterToDpi(image.Info->biXPelsPerMeter);
    const double dpiY = PelsPerMeterToDpi(image.Info->biYPelsPerMeter);
    if (dpiX >= 1 && dpiY >= 1) {
        w.Info.density_unit = 1;
        w.Info.X_density = UINT16(std::min(dpiX + 0.5, 65535.0));
        w.Info.Y_density = UINT16(std::min(dpiY + 0.5, 65535.0));
    }
    w.Monitor.Manager.progress_monitor = OnProgress;
    w.Monitor.Progress = &progress;
    w.Monitor.Error = &w.Error;
    w.Info.progress = &w.Monitor.Manager;

    jpeg_start_compress(&w.Info, TRUE);
    JSAMPROW rows[RowBatch];
    while (w.Info.next_scanline < image.Height) {
        const JDIMENSION first = w.Info.next_scanline;
        const int count = int(std::min<JDIMENSION>(RowBatch, image.Height - first));
        for (int i = 0; i < count; ++i) {
            if (convert) {
                rows[i] = w.Converted.data() + std::size_t(i) * image.Width * 3;
                image.RowToBgr(first + JDIMENSION(i), rows[i]);
            } else {
                // libjpeg only reads the rows it is handed.
                rows[i] = const_cast<JSAMPROW>(image.Row(first + JDIMENSION(i)));
            }
        }
        if (jpeg_write_scanlines(&w.Info, rows, JDIMENSION(count)) == 0)
            return ImageIOLibraryError;
    }
    jpeg_finish_compress(&w.Info);
    if (!progress.Step(1, 1))
        return ImageIOAbandoned;
    return std::ferror(file) ? ImageIOWriteError : ImageIOOk;
}

} // namespace

int32_t ReadJpeg(std::FILE* file, uint64_t /*fileSize*/, TProgress& progress,
                 platform::UniqueMemoryBlock& dib) {
    // Checked before libjpeg sees the file, so that any other file is "not
    // this format" however it goes on.
    uint8_t signature[3];
    const std::size_t got = std::fread(signature, 1, sizeof signature, file);
    if (got < 2 || signature[0] != 0xFF || signature[1] != 0xD8)
        return ImageIONotThisFormat;
    if (got < 3)
        return ImageIOReadError;
    if (fseeko(file, 0, SEEK_SET) != 0)
        return ImageIOReadError;
    TJpegReader reader;
    const int32_t result = Decode(reader, file, progress);
    if (result == ImageIOOk)
        dib.reset(reader.Dib.Release());
    return result;
}

int32_t WriteJpeg(std::FILE* file, const TDibView& image, uint32_t flags, TProgress& progress) {
    if (image.Width > MaxJpegSide || image.Height > MaxJpegSide)
        return ImageIOCannotStore;
    // Level n is n x 10 per cent; a request without a level gets 80.
    int level = int((flags & JPEGQualityMask) >> JPEGQualityShift);
    if (level == 0)
        level = 8;
    level = std::min(level, 9);
    TJpegWriter writer;
    return Encode(writer, file, image, level * 10, progress);
}

} // namespace imagelib
