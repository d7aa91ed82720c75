// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files through libpng. Every colour type and depth is read: gray and
// paletted files give an 8-bit DIB, colour files 24 bits, files with alpha 32
// bits; 16-bit samples are cut to 8 unless the caller asks to keep them (then
// 48 or 64 bits, gray included). Interlaced files are read too, pass by
// pass into the DIB's rows. Written: 24 bits as RGB, 32 as RGBA, paletted
// images with their palette, interlaced when the flags ask for it.
//
// libpng reports errors by jumping back to the one function that runs the
// codec; that function keeps only trivially destructible locals.

#include "platform/codecs/ImageCodecs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <png.h>

namespace imagelib {

namespace {

constexpr std::size_t SignatureSize = 8;
// Deflate turns 2 bytes into at most 258, about 1032:1 over a whole stream.
constexpr uint64_t MaxDeflateRatio = 1032;

// Texts, colour profiles and other extras are not kept with the picture, so
// they need not be decompressed.
constexpr png_byte IgnoredChunks[] = {'i',  'C', 'C',  'P', '\0', 'i',  'T', 'X',  't', '\0', 's', 'P',
                                      'L',  'T', '\0', 't', 'E',  'X',  't', '\0', 'z', 'T',  'X', 't',
                                      '\0', 'e', 'X',  'I', 'f',  '\0', 't', 'I',  'M', 'E',  '\0'};
constexpr int IgnoredChunkCount = 7;

// What made libpng give up, kept for the result code.
struct TPngState {
    std::FILE* File = nullptr;
    bool AtEnd = false;
    bool WriteFailed = false;
    bool NoMemory = false;
    bool InPixels = false;
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<TPngState*>(png_get_error_ptr(png));
    if (message && std::strstr(message, "emory"))
        state->NoMemory = true;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
    if (!ReadExactly(state->File, data, length)) {
        state->AtEnd = true;
        png_error(png, "file ends early");
    }
}

void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, state->File) != length) {
        state->WriteFailed = true;
        png_error(png, "write error");
    }
}

void FlushData(png_structp) {}

struct TPngReader {
    TPngState State;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    TDibBuilder Dib;

    TPngReader() = default;
    TPngReader(const TPngReader&) = delete;
    TPngReader& operator=(const TPngReader&) = delete;
    ~TPngReader() {
        if (Png)
            png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
    }

    int32_t ErrorResult() const {
        if (State.AtEnd)
            return ImageIOReadError;
        if (State.NoMemory)
            return ImageIONoMemory;
        return State.InPixels ? ImageIODamagedData : ImageIONotThisFormat;
    }
};

int32_t Decode(TPngReader& r, uint64_t fileSize, TProgress& progress, const TReadRequest& request,
               TStoredForm* storedForm) {
    if (setjmp(png_jmpbuf(r.Png)))
        return r.ErrorResult();
    png_set_read_fn(r.Png, &r.State, ReadData);
    png_set_sig_bytes(r.Png, int(SignatureSize));
    png_set_keep_unknown_chunks(r.Png, PNG_HANDLE_CHUNK_NEVER, IgnoredChunks, IgnoredChunkCount);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    png_set_crc_action(r.Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
    png_read_info(r.Png, r.Info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(r.Png, r.Info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    // A file cannot inflate to more than deflate allows; announcing more
    // means the data is not there.
    const uint64_t channels = png_get_channels(r.Png, r.Info);
    const uint64_t rawBytes = ((uint64_t(width) * channels * uint64_t(depth) + 7) / 8 + 1) * height;
    if (rawBytes > (fileSize + 1024) * MaxDeflateRatio)
        return ImageIOReadError;

    uint16_t bitCount = 24;
    // Wide samples stay 16 bits, turned little-endian; gray ones are made
    // three, as there is no wide table to look them up in.
    const bool wide = depth == 16 && request.WideSamples;
    if (wide)
        png_set_swap(r.Png);
    else if (depth == 16)
        png_set_strip_16(r.Png);
    TStoredForm form;
    form.BitsPerSample = uint8_t(depth);
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        form.Colour = TStoredColour::Gray;
        if (wide) {
            png_set_gray_to_rgb(r.Png);
            bitCount = 48;
            break;
        }
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(r.Png);
        bitCount = 8;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        form.Colour = TStoredColour::Palette;
        if (depth < 8)
            png_set_packing(r.Png);
        bitCount = 8;
        break;
    case PNG_COLOR_TYPE_RGB:
        png_set_bgr(r.Png);
        bitCount = wide ? 48 : 24;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(r.Png);
        bitCount = wide ? 64 : 32;
        form.Alpha = true;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        form.Colour = TStoredColour::Gray;
        png_set_gray_to_rgb(r.Png);
        bitCount = wide ? 64 : 32;
        form.Alpha = true;
        break;
    default:
        return ImageIOUnsupportedVariant;
    }
    const int passes = png_set_interlace_handling(r.Png);
    png_read_update_info(r.Png, r.Info);
    if (const int32_t result = r.Dib.Create(width, height, bitCount); result != ImageIOOk)
        return result;
    if (png_get_rowbytes(r.Png, r.Info) != r.Dib.RowBytes())
        return ImageIOLibraryError;

    // Wide gray has been made three samples and has no table.
    if (colourType == PNG_COLOR_TYPE_GRAY && bitCount == 8) {
        r.Dib.SetGrayTable();
    } else if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        if (png_get_PLTE(r.Png, r.Info, &palette, &count) & PNG_INFO_PLTE) {
            platform::RGBQUAD* table = r.Dib.Colours();
            for (int i = 0; i < std::min(count, 256); ++i)
                table[i] = platform::RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
        }
    }
    png_uint_32 resolutionX = 0, resolutionY = 0;
    int unit = 0;
    if (png_get_pHYs(r.Png, r.Info, &resolutionX, &resolutionY, &unit) && unit == PNG_RESOLUTION_METER &&
        resolutionX <= INT32_MAX && resolutionY <= INT32_MAX) {
        r.Dib.Header().biXPelsPerMeter = int32_t(resolutionX);
        r.Dib.Header().biYPelsPerMeter = int32_t(resolutionY);
    }

    r.State.InPixels = true;
    const uint64_t total = uint64_t(passes) * height;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(r.Png, r.Dib.Row(y), nullptr);
            if (!progress.Step(uint64_t(pass) * height + y + 1, total))
                return ImageIOAbandoned;
        }
    }
    // What follows the pixels (the end chunk, texts) does not change the
    // picture, so the rest of the file is not read.
    if (storedForm)
        *storedForm = form;
    return ImageIOOk;
}

struct TPngWriter {
    TPngState State;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::vector<uint8_t> Converted;

    TPngWriter() = default;
    TPngWriter(const TPngWriter&) = delete;
    TPngWriter& operator=(const TPngWriter&) = delete;
    ~TPngWriter() {
        if (Png)
            png_destroy_write_struct(&Png, Info ? &Info : nullptr);
    }
};

int32_t Encode(TPngWriter& w, const TDibView& image, bool interlaced, TProgress& progress) {
    if (setjmp(png_jmpbuf(w.Png))) {
        if (w.State.WriteFailed)
            return ImageIOWriteError;
        return w.State.NoMemory ? ImageIONoMemory : ImageIOLibraryError;
    }
    png_set_write_fn(w.Png, &w.State, WriteData, FlushData);
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool convert = false;
    if (image.BitCount == 32) {
        colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    } else if (image.IsGray()) {
        colourType = PNG_COLOR_TYPE_GRAY;
    } else if (image.BitCount <= 8 && image.ColourCount > 0) {
        colourType = PNG_COLOR_TYPE_PALETTE;
        depth = image.BitCount;
    } else if (image.BitCount != 24) {
        convert = true;
        w.Converted.resize(std::size_t(image.Width) * 3);
    }
    png_set_IHDR(w.Png, w.Info, image.Width, image.Height, depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        for (uint32_t i = 0; i < image.ColourCount; ++i)
            palette[i] =
                png_color{image.Colours[i].rgbRed, image.Colours[i].rgbGreen, image.Colours[i].rgbBlue};
        png_set_PLTE(w.Png, w.Info, palette, int(image.ColourCount));
    }
    if (image.Info->biXPelsPerMeter > 0 && image.Info->biYPelsPerMeter > 0)
        png_set_pHYs(w.Png, w.Info, png_uint_32(image.Info->biXPelsPerMeter),
                     png_uint_32(image.Info->biYPelsPerMeter), PNG_RESOLUTION_METER);
    // On photographs zlib's level 3 packs as tightly as its default level 6
    // (a 17.9-megapixel picture came out 1 % smaller) in a third of the time.
    png_set_compression_level(w.Png, 3);
    png_write_info(w.Png, w.Info);
    if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA)
        png_set_bgr(w.Png);
    const int passes = interlaced ? png_set_interlace_handling(w.Png) : 1;
    const uint64_t total = uint64_t(passes) * image.Height;
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < image.Height; ++y) {
            if (convert) {
                image.RowToBgr(y, w.Converted.data());
                png_write_row(w.Png, w.Converted.data());
            } else {
                // libpng only reads the rows it is handed.
                png_write_row(w.Png, const_cast<png_bytep>(image.Row(y)));
            }
            if (!progress.Step(uint64_t(pass) * image.Height + y + 1, total))
                return ImageIOAbandoned;
        }
    }
    png_write_end(w.Png, w.Info);
    return ImageIOOk;
}

} // namespace

int32_t ReadPng(std::FILE* file, uint64_t fileSize, TProgress& progress, platform::UniqueMemoryBlock& dib,
                const TReadRequest& request, TStoredForm* storedForm) {
    png_byte signature[SignatureSize];
    const std::size_t got = std::fread(signature, 1, SignatureSize, file);
    if (got < 4 || png_sig_cmp(signature, 0, got) != 0)
        return ImageIONotThisFormat;
    if (got < SignatureSize)
        return ImageIOReadError;
    TPngReader reader;
    reader.State.File = file;
    reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader.State, OnError, OnWarning);
    if (!reader.Png)
        return ImageIONoMemory;
    reader.Info = png_create_info_struct(reader.Png);
    if (!reader.Info)
        return ImageIONoMemory;
    const int32_t result = Decode(reader, fileSize, progress, request, storedForm);
    if (result == ImageIOOk)
        dib.reset(reader.Dib.Release());
    return result;
}

int32_t WritePng(std::FILE* file, const TDibView& image, uint32_t flags, TProgress& progress) {
    TPngWriter writer;
    writer.State.File = file;
    writer.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer.State, OnError, OnWarning);
    if (!writer.Png)
        return ImageIONoMemory;
    writer.Info = png_create_info_struct(writer.Png);
    if (!writer.Info)
        return ImageIONoMemory;
    const int32_t result = Encode(writer, image, (flags & FlagPNGInterlaced) != 0, progress);
    if (result != ImageIOOk)
        return result;
    return std::ferror(file) ? ImageIOWriteError : ImageIOOk;
}

} // namespace imagelib
