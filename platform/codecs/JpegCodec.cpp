// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG files through libjpeg. Rows are decoded straight into the DIB's
// bottom-up rows in Blue, Green, Red order and encoded straight from them, so
// that neither direction copies the picture. Gray files give an 8-bit DIB with
// a gray table; CMYK files are converted to 24 bits. Large pictures are
// encoded as strips on several threads and joined into one file (see
// JpegEncoder.h).
//
// libjpeg reports errors by calling back; the callbacks jump back to the one
// function that runs the codec. That function keeps only trivially
// destructible locals, and everything that must outlive a jump lives in the
// caller's context object. Each strip has its own codec, error manager and
// jump, on the thread that codes it.

#include "platform/codecs/JpegEncoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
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

// Palette and 16-bit pictures go through Blue, Green, Red rows of our own;
// every other depth goes to libjpeg as its rows lie.
bool NeedsConversion(const TDibView& image) {
    return image.BitCount != 24 && image.BitCount != 32 && !image.IsGray();
}

// The one place the compression settings are made, so that the strips of a
// picture get the very tables and headers of a single stream.
void SetUpCompressor(jpeg_compress_struct& info, const TDibView& image, JDIMENSION rows, int quality) {
    info.image_width = image.Width;
    info.image_height = rows;
    if (image.BitCount == 32) {
        info.input_components = 4;
        info.in_color_space = JCS_EXT_BGRX;
    } else if (image.IsGray()) {
        info.input_components = 1;
        info.in_color_space = JCS_GRAYSCALE;
    } else {
        info.input_components = 3;
        info.in_color_space = JCS_EXT_BGR;
    }
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    const double dpiX = PelsPerMeterToDpi(image.Info->biXPelsPerMeter);
    const double dpiY = PelsPerMeterToDpi(image.Info->biYPelsPerMeter);
    if (dpiX >= 1 && dpiY >= 1) {
        info.density_unit = 1;
        info.X_density = UINT16(std::min(dpiX + 0.5, 65535.0));
        info.Y_density = UINT16(std::min(dpiY + 0.5, 65535.0));
    }
}

// Points rows at count image rows from row first (counted from the top);
// rows that need converting are converted into the buffer converted.
void GatherRows(const TDibView& image, uint32_t first, int count, bool convert, uint8_t* converted,
                JSAMPROW* rows) {
    for (int i = 0; i < count; ++i) {
        if (convert) {
            rows[i] = converted + std::size_t(i) * image.Width * 3;
            image.RowToBgr(first + uint32_t(i), rows[i]);
        } else {
            // libjpeg only reads the rows it is handed.
            rows[i] = const_cast<JSAMPROW>(image.Row(first + uint32_t(i)));
        }
    }
}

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
    SetUpCompressor(w.Info, image, image.Height, quality);
    const bool convert = NeedsConversion(image);
    if (convert)
        w.Converted.resize(std::size_t(image.Width) * 3 * RowBatch);
    w.Monitor.Manager.progress_monitor = OnProgress;
    w.Monitor.Progress = &progress;
    w.Monitor.Error = &w.Error;
    w.Info.progress = &w.Monitor.Manager;

    jpeg_start_compress(&w.Info, TRUE);
    JSAMPROW rows[RowBatch];
    while (w.Info.next_scanline < image.Height) {
        const JDIMENSION first = w.Info.next_scanline;
        const int count = int(std::min<JDIMENSION>(RowBatch, image.Height - first));
        GatherRows(image, first, count, convert, w.Converted.data(), rows);
        if (jpeg_write_scanlines(&w.Info, rows, JDIMENSION(count)) == 0)
            return ImageIOLibraryError;
    }
    jpeg_finish_compress(&w.Info);
    if (!progress.Step(1, 1))
        return ImageIOAbandoned;
    return std::ferror(file) ? ImageIOWriteError : ImageIOOk;
}

// The height of one row of MCUs under the settings SetUpCompressor makes:
// strips must begin on such a row so that each restarts where a single
// stream would have a row boundary.
int32_t MeasureMcuHeight(TJpegWriter& w, const TDibView& image, int quality, uint32_t& mcuHeight) {
    if (setjmp(w.Error.Jump))
        return w.Error.Result;
    InstallErrorManager(w.Error, *reinterpret_cast<jpeg_common_struct*>(&w.Info));
    jpeg_create_compress(&w.Info);
    w.Created = true;
    SetUpCompressor(w.Info, image, image.Height, quality);
    int largest = 1;
    for (int i = 0; i < w.Info.num_components; ++i)
        largest = std::max(largest, w.Info.comp_info[i].v_samp_factor);
    mcuHeight = uint32_t(largest) * DCTSIZE;
    return ImageIOOk;
}

// ------------------------------------------------------- writing in strips

// A strip's coded bytes, in memory that grows as libjpeg fills it.
struct TMemoryDestination {
    jpeg_destination_mgr Manager{}; // first: libjpeg hands the callbacks its address
    JOCTET* Data = nullptr;
    std::size_t Capacity = 0; // the first size asked for, then what is held
    std::size_t Size = 0;     // bytes written, once libjpeg has finished

    TMemoryDestination() = default;
    TMemoryDestination(const TMemoryDestination&) = delete;
    TMemoryDestination& operator=(const TMemoryDestination&) = delete;
    ~TMemoryDestination() { std::free(Data); }
};

void InitMemoryDestination(j_compress_ptr info) {
    auto& d = *reinterpret_cast<TMemoryDestination*>(info->dest);
    if (!d.Data) {
        d.Data = static_cast<JOCTET*>(std::malloc(d.Capacity));
        if (!d.Data)
            ERREXIT(info, JERR_OUT_OF_MEMORY);
    }
    d.Manager.next_output_byte = d.Data;
    d.Manager.free_in_buffer = d.Capacity;
}

// Called with the whole buffer full.
boolean EmptyMemoryDestination(j_compress_ptr info) {
    auto& d = *reinterpret_cast<TMemoryDestination*>(info->dest);
    const std::size_t grown = d.Capacity * 2;
    auto* data = static_cast<JOCTET*>(std::realloc(d.Data, grown));
    if (!data)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    d.Data = data;
    d.Manager.next_output_byte = data + d.Capacity;
    d.Manager.free_in_buffer = grown - d.Capacity;
    d.Capacity = grown;
    return TRUE;
}

void TermMemoryDestination(j_compress_ptr info) {
    auto& d = *reinterpret_cast<TMemoryDestination*>(info->dest);
    d.Size = d.Capacity - d.Manager.free_in_buffer;
}

// What the threads share with the calling thread.
struct TStripCoordination {
    std::mutex Lock;
    std::condition_variable Changed;
    std::atomic<int> NextStrip{0};
    std::atomic<uint64_t> RowsDone{0};
    std::atomic<bool> Stop{false}; // the user abandoned the save or a strip failed
    int Finished = 0;              // threads that have taken their last strip; guarded by Lock
};

// One strip's compressor and its output. It stays at one address while
// libjpeg works, since libjpeg keeps pointers to its members.
struct TJpegStrip {
    jpeg_compress_struct Info{};
    TJpegError Error;
    TMemoryDestination Destination;
    std::vector<uint8_t> Converted;
    uint32_t FirstRow = 0;
    uint32_t RowCount = 0;
    uint32_t FirstInterval = 0;        // restart intervals (rows of MCUs) of the strips above
    std::size_t HeightAt = 0;          // where the frame header keeps the height
    std::size_t ScanStart = 0;         // where the coded data begins
    int32_t Result = ImageIOAbandoned; // until the strip has been coded
    bool Created = false;

    TJpegStrip() = default;
    TJpegStrip(const TJpegStrip&) = delete;
    TJpegStrip& operator=(const TJpegStrip&) = delete;
    ~TJpegStrip() {
        if (Created)
            jpeg_destroy_compress(&Info);
    }
};

int32_t EncodeStrip(TJpegStrip& s, const TDibView& image, int quality, bool convert,
                    TStripCoordination& shared) {
    if (setjmp(s.Error.Jump))
        return s.Error.Result;
    InstallErrorManager(s.Error, *reinterpret_cast<jpeg_common_struct*>(&s.Info));
    jpeg_create_compress(&s.Info);
    s.Created = true;
    s.Destination.Manager.init_destination = InitMemoryDestination;
    s.Destination.Manager.empty_output_buffer = EmptyMemoryDestination;
    s.Destination.Manager.term_destination = TermMemoryDestination;
    s.Info.dest = &s.Destination.Manager;
    SetUpCompressor(s.Info, image, s.RowCount, quality);
    s.Info.restart_in_rows = 1;

    jpeg_start_compress(&s.Info, TRUE);
    JSAMPROW rows[RowBatch];
    while (s.Info.next_scanline < s.RowCount) {
        if (shared.Stop.load(std::memory_order_relaxed))
            return ImageIOAbandoned;
        const JDIMENSION done = s.Info.next_scanline;
        const int count = int(std::min<JDIMENSION>(RowBatch, s.RowCount - done));
        GatherRows(image, s.FirstRow + done, count, convert, s.Converted.data(), rows);
        if (jpeg_write_scanlines(&s.Info, rows, JDIMENSION(count)) == 0)
            return ImageIOLibraryError;
        shared.RowsDone.fetch_add(uint64_t(count), std::memory_order_relaxed);
        shared.Changed.notify_one();
    }
    jpeg_finish_compress(&s.Info);
    return ImageIOOk;
}

// jpeglib.h names the restart and end markers only.
constexpr JOCTET MarkerSoi = 0xD8;
constexpr int MarkerSos = 0xDA;

bool IsFrameHeader(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the headers libjpeg wrote for one strip: finds the height in the
// frame header and the start of the coded data after the scan header, and
// checks that the data ends with the end-of-image marker.
bool LocateScan(TJpegStrip& s) {
    const JOCTET* data = s.Destination.Data;
    const std::size_t size = s.Destination.Size;
    if (size < 4 || data[0] != 0xFF || data[1] != MarkerSoi)
        return false;
    s.HeightAt = 0;
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return false;
        const int marker = data[at + 1];
        const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || length > size - at - 2)
            return false;
        if (IsFrameHeader(marker)) {
            if (length < 7)
                return false;
            s.HeightAt = at + 5;
        }
        at += 2 + length;
        if (marker == MarkerSos) {
            s.ScanStart = at;
            return s.HeightAt != 0 && size - at >= 2 && data[size - 2] == 0xFF && data[size - 1] == JPEG_EOI;
        }
    }
    return false;
}

// A strip numbers its restart markers from 0; in the joined file they go on
// from the strips above. Byte stuffing makes every 0xFF of the coded data
// that is not a marker followed by 0.
void RenumberRestarts(TJpegStrip& s) {
    const unsigned shift = s.FirstInterval % 8;
    if (shift == 0)
        return;
    JOCTET* at = s.Destination.Data + s.ScanStart;
    JOCTET* const end = s.Destination.Data + s.Destination.Size - 2;
    while (end - at >= 2) {
        at = static_cast<JOCTET*>(std::memchr(at, 0xFF, std::size_t(end - at - 1)));
        if (!at)
            break;
        const JOCTET next = at[1];
        if (next >= JPEG_RST0 && next <= JPEG_RST0 + 7)
            at[1] = JOCTET(JPEG_RST0 + ((next - JPEG_RST0 + shift) & 7));
        at += next == 0xFF ? 1 : 2;
    }
}

void RunStrip(TJpegStrip& s, const TDibView& image, int quality, bool convert, TStripCoordination& shared) {
    int32_t result = EncodeStrip(s, image, quality, convert, shared);
    // Only the coded bytes are needed from here on.
    if (s.Created) {
        jpeg_destroy_compress(&s.Info);
        s.Created = false;
    }
    if (result == ImageIOOk) {
        if (LocateScan(s))
            RenumberRestarts(s);
        else
            result = ImageIOLibraryError;
    }
    s.Result = result;
    if (result != ImageIOOk)
        shared.Stop = true;
}

// Each thread takes the next strip not yet taken until none is left, so that
// a thread that happens to run slower (on a busy or a shared core) holds up
// the others by one small strip at most.
void RunStripThread(TJpegStrip* strips, int count, const TDibView& image, int quality, bool convert,
                    TStripCoordination& shared) {
    for (int k = shared.NextStrip++; k < count && !shared.Stop; k = shared.NextStrip++)
        RunStrip(strips[k], image, quality, convert, shared);
    {
        const std::lock_guard lock(shared.Lock);
        ++shared.Finished;
    }
    shared.Changed.notify_one();
}

// The joined file: the first strip's headers with the full height, the coded
// data of every strip with a restart marker before each but the first, and
// the end-of-image marker.
int32_t WriteJoinedStrips(std::FILE* file, TJpegStrip* strips, int count, uint32_t height) {
    TJpegStrip& first = strips[0];
    first.Destination.Data[first.HeightAt] = JOCTET(height >> 8);
    first.Destination.Data[first.HeightAt + 1] = JOCTET(height & 0xFF);
    bool written = std::fwrite(first.Destination.Data, 1, first.ScanStart, file) == first.ScanStart;
    for (int k = 0; k < count && written; ++k) {
        const TJpegStrip& s = strips[k];
        if (k > 0) {
            const JOCTET restart[2] = {0xFF, JOCTET(JPEG_RST0 + (s.FirstInterval - 1) % 8)};
            written = std::fwrite(restart, 1, 2, file) == 2;
        }
        const std::size_t bytes = s.Destination.Size - 2 - s.ScanStart;
        written = written && std::fwrite(s.Destination.Data + s.ScanStart, 1, bytes, file) == bytes;
    }
    const JOCTET end[2] = {0xFF, JPEG_EOI};
    written = written && std::fwrite(end, 1, 2, file) == 2;
    return written && !std::ferror(file) ? ImageIOOk : ImageIOWriteError;
}

// Threads for coding strips: one per hardware thread, at most four.
int StripThreadCount() {
    constexpr unsigned MostThreads = 4;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, MostThreads));
}

int32_t EncodeInStrips(std::FILE* file, const TDibView& image, int quality, int stripCount,
                       TProgress& progress) {
    uint32_t mcuHeight = 0;
    {
        TJpegWriter probe;
        if (const int32_t result = MeasureMcuHeight(probe, image, quality, mcuHeight); result != ImageIOOk)
            return result;
    }
    const uint32_t mcuRows = (image.Height + mcuHeight - 1) / mcuHeight;
    const auto count = int(std::min<uint32_t>(uint32_t(stripCount), mcuRows));
    if (count < 2) {
        TJpegWriter writer;
        return Encode(writer, file, image, quality, progress);
    }
    const bool convert = NeedsConversion(image);
    const std::unique_ptr<TJpegStrip[]> strips(new (std::nothrow) TJpegStrip[std::size_t(count)]);
    if (!strips)
        return ImageIONoMemory;
    const uint32_t bytesPerPixel = image.IsGray() ? 1 : 3;
    for (int k = 0; k < count; ++k) {
        TJpegStrip& s = strips[std::size_t(k)];
        const uint32_t firstMcuRow = uint32_t(uint64_t(mcuRows) * uint32_t(k) / uint32_t(count));
        const uint32_t endMcuRow = uint32_t(uint64_t(mcuRows) * uint32_t(k + 1) / uint32_t(count));
        s.FirstRow = firstMcuRow * mcuHeight;
        s.RowCount = std::min(image.Height, endMcuRow * mcuHeight) - s.FirstRow;
        s.FirstInterval = firstMcuRow;
        // Room for one bit a sample, enough for most photographs at usual
        // qualities; memory that is never written costs nothing.
        s.Destination.Capacity = std::size_t(image.Width) * s.RowCount * bytesPerPixel / 8 + 16384;
    }

    TStripCoordination shared;
    std::vector<std::thread> threads;
    bool started = true;
    try {
        if (convert)
            for (int k = 0; k < count; ++k)
                strips[std::size_t(k)].Converted.resize(std::size_t(image.Width) * 3 * RowBatch);
        const int threadCount = std::min(count, StripThreadCount());
        threads.reserve(std::size_t(threadCount));
        for (int k = 0; k < threadCount; ++k)
            threads.emplace_back(RunStripThread, strips.get(), count, std::cref(image), quality, convert,
                                 std::ref(shared));
    } catch (const std::exception&) {
        started = false;
        shared.Stop = true;
    }

    bool abandoned = false;
    {
        std::unique_lock lock(shared.Lock);
        uint64_t reported = 0;
        while (shared.Finished < int(threads.size())) {
            // Finishing is announced under the lock and never missed; a missed
            // row count only delays a progress report until the timeout.
            shared.Changed.wait_for(lock, std::chrono::milliseconds(100));
            const uint64_t done = shared.RowsDone.load(std::memory_order_relaxed);
            if (done != reported && !shared.Stop) {
                reported = done;
                lock.unlock();
                if (!progress.Step(done, image.Height)) {
                    abandoned = true;
                    shared.Stop = true;
                }
                lock.lock();
            }
        }
    }
    for (std::thread& thread : threads)
        thread.join();

    if (!started) {
        // Without threads to share the work, the picture is coded on this one.
        TJpegWriter writer;
        return Encode(writer, file, image, quality, progress);
    }
    if (abandoned)
        return ImageIOAbandoned;
    // A failed strip stops the others, which then report themselves
    // abandoned; the failure is what the caller hears of.
    int32_t result = ImageIOOk;
    for (int k = 0; k < count; ++k) {
        const int32_t stripResult = strips[std::size_t(k)].Result;
        if (stripResult != ImageIOOk && (result == ImageIOOk || result == ImageIOAbandoned))
            result = stripResult;
    }
    if (result != ImageIOOk)
        return result;
    if (!progress.Step(1, 1))
        return ImageIOAbandoned;
    return WriteJoinedStrips(file, strips.get(), count, image.Height);
}

} // namespace

int32_t ReadJpeg(std::FILE* file, uint64_t /*fileSize*/, TProgress& progress,
                 platform::UniqueMemoryBlock& dib, const TReadRequest& /*request*/, TStoredForm* storedForm) {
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
    if (result != ImageIOOk)
        return result;
    // Samples are always 8 bits here; CMYK is colour as much as RGB is.
    TStoredForm form;
    if (reader.Dib.Header().biBitCount == 8)
        form.Colour = TStoredColour::Gray;
    if (storedForm)
        *storedForm = form;
    dib.reset(reader.Dib.Release());
    return ImageIOOk;
}

int32_t WriteJpeg(std::FILE* file, const TDibView& image, uint32_t flags, TProgress& progress) {
    // Level n is n x 10 per cent; a request without a level gets 80.
    int level = int((flags & JPEGQualityMask) >> JPEGQualityShift);
    if (level == 0)
        level = 8;
    level = std::min(level, 9);
    return EncodeJpeg(file, image, level * 10, JpegStripCount(image.Width, image.Height), progress);
}

int JpegStripCount(uint32_t width, uint32_t height) {
    // Below this a save is quick enough that threads would gain little.
    constexpr uint64_t SmallestStripedPixels = 2000000;
    // Several strips for each thread keep the threads busy to the end.
    constexpr int StripsPerThread = 4;
    const int threads = StripThreadCount();
    if (threads < 2 || uint64_t(width) * height < SmallestStripedPixels)
        return 1;
    return threads * StripsPerThread;
}

int32_t EncodeJpeg(std::FILE* file, const TDibView& image, int quality, int strips, TProgress& progress) {
    // Checked here rather than left to libjpeg: strips are each short enough
    // to pass its check, and the joined file's height field has 16 bits.
    if (image.Width > MaxJpegSide || image.Height > MaxJpegSide)
        return ImageIOCannotStore;
    // libjpeg would clamp a quality out of range; a caller's mistake is
    // refused instead.
    if (quality < 1 || quality > 100)
        return ImageIOLibraryError;
    if (strips > 1)
        return EncodeInStrips(file, image, quality, strips, progress);
    TJpegWriter writer;
    return Encode(writer, file, image, quality, progress);
}

} // namespace imagelib
