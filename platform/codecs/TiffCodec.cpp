// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF files through libtiff. The first picture of the file is read. Common
// kinds (8 or 16-bit gray, 8-bit paletted, RGB and RGBA in strips, top row
// first) are read row by row into a DIB of the file's own depth; everything
// else libtiff can convert (tiles, separate planes, CMYK, YCbCr, Lab, 1 to 4
// bits) goes through its RGBA interface to 24 bits, or 32 with alpha.
// Written: uncompressed or PackBits, RGB, RGBA, gray or paletted.
//
// libtiff reports errors through return values, so no jumps are involved;
// its messages go to a handler of this file's own that only notes them.

#include "platform/codecs/ImageCodecs.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include <tiffio.h>

namespace imagelib {

namespace {

// The file behind libtiff's I/O callbacks, and what went wrong with it.
struct TTiffStream {
    std::FILE* File = nullptr;
    uint64_t Size = 0;
    bool AtEnd = false;
    bool WriteFailed = false;
    bool NoMemory = false;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* stream = static_cast<TTiffStream*>(handle);
    if (size <= 0)
        return 0;
    const std::size_t got = std::fread(buffer, 1, std::size_t(size), stream->File);
    if (got < std::size_t(size))
        stream->AtEnd = true;
    return tmsize_t(got);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* stream = static_cast<TTiffStream*>(handle);
    if (size <= 0)
        return 0;
    const std::size_t written = std::fwrite(buffer, 1, std::size_t(size), stream->File);
    if (written < std::size_t(size))
        stream->WriteFailed = true;
    return tmsize_t(written);
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* stream = static_cast<TTiffStream*>(handle);
    if (offset > toff_t(INT64_MAX) || fseeko(stream->File, off_t(offset), whence) != 0)
        return toff_t(-1);
    const off_t position = ftello(stream->File);
    return position < 0 ? toff_t(-1) : toff_t(position);
}

int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    auto* stream = static_cast<TTiffStream*>(handle);
    if (stream->Size != 0)
        return stream->Size;
    const off_t here = ftello(stream->File);
    if (here < 0 || fseeko(stream->File, 0, SEEK_END) != 0)
        return 0;
    const off_t end = ftello(stream->File);
    fseeko(stream->File, here, SEEK_SET);
    return end < 0 ? 0 : toff_t(end);
}

int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* data, const char*, const char* format, va_list) {
    auto* stream = static_cast<TTiffStream*>(data);
    if (format && (std::strstr(format, "emory") || std::strstr(format, "alloc")))
        stream->NoMemory = true;
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using UniqueTiff = std::unique_ptr<TIFF, TiffCloser>;

struct TiffOptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

UniqueTiff OpenTiff(TTiffStream& stream, const char* mode) {
    std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &stream);
    // No single buffer of libtiff's may outgrow the picture's own limit.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(ImageLimits().MaxPixelBytes));
    return UniqueTiff(TIFFClientOpenExt("image", mode, &stream, ReadProc, WriteProc, SeekProc, CloseProc,
                                        SizeProc, MapProc, UnmapProc, options.get()));
}

int32_t ReadFailure(const TTiffStream& stream) {
    if (stream.AtEnd)
        return ImageIOReadError;
    return stream.NoMemory ? ImageIONoMemory : ImageIODamagedData;
}

// A write can also fail inside a seek, which writes out the stream's buffer.
int32_t WriteFailure(const TTiffStream& stream) {
    return stream.WriteFailed || std::ferror(stream.File) ? ImageIOWriteError : ImageIOLibraryError;
}

// The most a compression can expand a file's bytes by; 0 when there is no
// useful bound (JPEG, fax codes).
uint64_t MaxExpansion(uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // 128 bytes from 2
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032;
    case COMPRESSION_LZW:
        return 4096; // one 12-bit code stands for at most 4096 bytes
    default:
        return 0;
    }
}

bool IsAcceptedCompression(uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_JPEG:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return true;
    default:
        // Old-style JPEG and the rare codecs are left out: little used, and
        // the least tried against hostile files.
        return false;
    }
}

struct TTiffLayout {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint16_t SamplesPerPixel = 1;
    uint16_t BitsPerSample = 1;
    uint16_t Photometric = 0;
    uint16_t Planar = PLANARCONFIG_CONTIG;
    uint16_t Orientation = ORIENTATION_TOPLEFT;
    uint16_t SampleFormat = SAMPLEFORMAT_UINT;
    uint16_t Compression = COMPRESSION_NONE;
    bool HasAlpha = false; // the first extra sample is alpha
};

// Reads the common kinds row by row. Only called for layouts that qualify.
int32_t ReadRows(TIFF* tiff, TTiffStream& stream, const TTiffLayout& layout, TDibBuilder& dib,
                 TProgress& progress) {
    const tmsize_t lineSize = TIFFScanlineSize(tiff);
    const uint32_t bytesPerSample = layout.BitsPerSample / 8;
    if (lineSize <= 0 ||
        uint64_t(lineSize) < uint64_t(layout.Width) * layout.SamplesPerPixel * bytesPerSample)
        return ImageIODamagedData;
    std::vector<uint8_t> line(static_cast<std::size_t>(lineSize));
    // 16-bit samples arrive in the machine's order; the high byte is kept.
    const std::size_t high = bytesPerSample == 2 ? (std::endian::native == std::endian::little ? 1 : 0) : 0;
    const uint32_t step = layout.SamplesPerPixel * bytesPerSample;
    const uint16_t outBytes = dib.Header().biBitCount / 8;
    for (uint32_t y = 0; y < layout.Height; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y, 0) < 0)
            return ReadFailure(stream);
        const uint8_t* in = line.data() + high;
        uint8_t* out = dib.Row(y);
        if (outBytes == 1) {
            for (uint32_t x = 0; x < layout.Width; ++x, in += step)
                out[x] = in[0];
        } else {
            for (uint32_t x = 0; x < layout.Width; ++x, in += step, out += outBytes) {
                out[0] = in[2 * bytesPerSample];
                out[1] = in[bytesPerSample];
                out[2] = in[0];
                if (outBytes == 4)
                    out[3] = in[3 * bytesPerSample];
            }
        }
        if (!progress.Step(y + 1, layout.Height))
            return ImageIOAbandoned;
    }
    return ImageIOOk;
}

struct TRgbaImageEnd {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// Everything else libtiff can turn into RGBA, in bands of rows.
int32_t ReadRgba(TIFF* tiff, TTiffStream& stream, TDibBuilder& dib, TProgress& progress) {
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff, message))
        return ImageIOUnsupportedVariant;
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, tiff, 0, message))
        return stream.AtEnd ? ImageIOReadError : ImageIOUnsupportedVariant;
    const std::unique_ptr<TIFFRGBAImage, TRgbaImageEnd> end(&image);
    const uint32_t width = image.width;
    const uint32_t height = image.height;
    if (const int32_t result = dib.Create(width, height, image.alpha ? 32 : 24); result != ImageIOOk)
        return result;
    const uint16_t outBytes = dib.Header().biBitCount / 8;
    image.req_orientation = ORIENTATION_BOTLEFT;
    const uint32_t band =
        std::clamp<uint32_t>(uint32_t((uint64_t(1) << 22) / (uint64_t(width) * 4)), 1, height);
    std::vector<uint32_t> raster(std::size_t(width) * band);
    for (uint32_t top = 0; top < height; top += band) {
        const uint32_t rows = std::min(band, height - top);
        image.row_offset = int(top);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), width, rows))
            return ReadFailure(stream);
        // The band's first raster row is its bottom row.
        for (uint32_t i = 0; i < rows; ++i) {
            const uint32_t* in = raster.data() + std::size_t(rows - 1 - i) * width;
            uint8_t* out = dib.Row(top + i);
            for (uint32_t x = 0; x < width; ++x, out += outBytes) {
                out[0] = uint8_t(TIFFGetB(in[x]));
                out[1] = uint8_t(TIFFGetG(in[x]));
                out[2] = uint8_t(TIFFGetR(in[x]));
                if (outBytes == 4)
                    out[3] = uint8_t(TIFFGetA(in[x]));
            }
        }
        if (!progress.Step(top + rows, height))
            return ImageIOAbandoned;
    }
    return ImageIOOk;
}

void SetResolution(TIFF* tiff, TDibBuilder& dib) {
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y))
        return;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_INCH)
        dib.SetResolutionDpi(x, y);
    else if (unit == RESUNIT_CENTIMETER)
        dib.SetResolutionDpi(double(x) * 2.54, double(y) * 2.54);
}

void SetColourMap(TIFF* tiff, TDibBuilder& dib) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue))
        return;
    // Some writers store 8-bit values in the 16-bit map.
    bool eightBit = true;
    for (int i = 0; i < 256 && eightBit; ++i)
        eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    const int shift = eightBit ? 0 : 8;
    platform::RGBQUAD* table = dib.Colours();
    for (int i = 0; i < 256; ++i)
        table[i] = platform::RGBQUAD{uint8_t(blue[i] >> shift), uint8_t(green[i] >> shift),
                                     uint8_t(red[i] >> shift), 0};
}

} // namespace

int32_t ReadTiff(std::FILE* file, uint64_t fileSize, TProgress& progress, platform::UniqueMemoryBlock& dib) {
    uint8_t signature[4] = {};
    const std::size_t got = std::fread(signature, 1, sizeof signature, file);
    const bool intel = signature[0] == 'I' && signature[1] == 'I' &&
                       (signature[2] == 42 || signature[2] == 43) && signature[3] == 0;
    const bool motorola = signature[0] == 'M' && signature[1] == 'M' && signature[2] == 0 &&
                          (signature[3] == 42 || signature[3] == 43);
    if (got < sizeof signature || !(intel || motorola))
        return ImageIONotThisFormat;
    if (fseeko(file, 0, SEEK_SET) != 0)
        return ImageIOReadError;

    TTiffStream stream;
    stream.File = file;
    stream.Size = fileSize;
    const UniqueTiff tiff = OpenTiff(stream, "rm");
    if (!tiff) {
        if (stream.AtEnd)
            return ImageIOReadError;
        return stream.NoMemory ? ImageIONoMemory : ImageIONotThisFormat;
    }

    TTiffLayout layout;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &layout.Width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &layout.Height) || layout.Width == 0 ||
        layout.Height == 0)
        return ImageIONotThisFormat;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &layout.SamplesPerPixel);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &layout.BitsPerSample);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &layout.Planar);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &layout.Orientation);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &layout.SampleFormat);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &layout.Compression);
    if (!TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &layout.Photometric))
        layout.Photometric = layout.SamplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0 &&
        extraKinds)
        layout.HasAlpha = extraKinds[0] == EXTRASAMPLE_ASSOCALPHA || extraKinds[0] == EXTRASAMPLE_UNASSALPHA;
    if (!IsAcceptedCompression(layout.Compression))
        return ImageIOUnsupportedVariant;
    if (layout.Width > ImageLimits().MaxSide || layout.Height > ImageLimits().MaxSide)
        return ImageIONoMemory;

    // Pixels the file cannot hold at its compression's best are data that
    // is not there.
    const uint64_t rawBytes =
        (uint64_t(layout.Width) * layout.SamplesPerPixel * layout.BitsPerSample + 7) / 8 * layout.Height;
    if (const uint64_t expansion = MaxExpansion(layout.Compression);
        expansion != 0 && rawBytes > (fileSize + 1024) * expansion)
        return ImageIOReadError;

    const uint16_t spp = layout.SamplesPerPixel;
    const uint16_t bps = layout.BitsPerSample;
    const bool gray =
        (layout.Photometric == PHOTOMETRIC_MINISBLACK || layout.Photometric == PHOTOMETRIC_MINISWHITE) &&
        spp == 1 && (bps == 8 || bps == 16);
    const bool paletted = layout.Photometric == PHOTOMETRIC_PALETTE && spp == 1 && bps == 8;
    const bool rgb = layout.Photometric == PHOTOMETRIC_RGB && (bps == 8 || bps == 16) &&
                     (spp == 3 || (spp == 4 && layout.HasAlpha));
    const bool rowByRow = (gray || paletted || rgb) && !TIFFIsTiled(tiff.get()) &&
                          (layout.Planar == PLANARCONFIG_CONTIG || spp == 1) &&
                          layout.Orientation == ORIENTATION_TOPLEFT &&
                          layout.SampleFormat == SAMPLEFORMAT_UINT;

    TDibBuilder builder;
    if (rowByRow) {
        const uint16_t bitCount = rgb ? (spp == 4 ? 32 : 24) : 8;
        if (const int32_t result = builder.Create(layout.Width, layout.Height, bitCount); result != ImageIOOk)
            return result;
        if (gray)
            builder.SetGrayTable(layout.Photometric == PHOTOMETRIC_MINISWHITE);
        else if (paletted)
            SetColourMap(tiff.get(), builder);
        if (const int32_t result = ReadRows(tiff.get(), stream, layout, builder, progress);
            result != ImageIOOk)
            return result;
    } else if (const int32_t result = ReadRgba(tiff.get(), stream, builder, progress); result != ImageIOOk) {
        return result;
    }
    SetResolution(tiff.get(), builder);
    dib.reset(builder.Release());
    return ImageIOOk;
}

int32_t WriteTiff(std::FILE* file, const TDibView& image, uint32_t flags, TProgress& progress) {
    TTiffStream stream;
    stream.File = file;
    const UniqueTiff tiff = OpenTiff(stream, "w");
    if (!tiff)
        return ImageIONoMemory;
    TIFF* t = tiff.get();

    uint16_t samples = 3;
    uint16_t bits = 8;
    uint16_t photometric = PHOTOMETRIC_RGB;
    if (image.BitCount == 32) {
        samples = 4;
    } else if (image.IsGray()) {
        samples = 1;
        photometric = PHOTOMETRIC_MINISBLACK;
    } else if (image.BitCount <= 8) {
        samples = 1;
        bits = image.BitCount;
        photometric = PHOTOMETRIC_PALETTE;
    }
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, image.Width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, image.Height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_COMPRESSION,
                 (flags & FlagTIFFPackbits) == FlagTIFFPackbits ? COMPRESSION_PACKBITS : COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (samples == 4) {
        const uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, alpha);
    }
    std::vector<uint16_t> map;
    if (photometric == PHOTOMETRIC_PALETTE) {
        const std::size_t entries = std::size_t(1) << bits;
        map.assign(entries * 3, 0);
        for (uint32_t i = 0; i < image.ColourCount; ++i) {
            map[i] = uint16_t(image.Colours[i].rgbRed * 257);
            map[entries + i] = uint16_t(image.Colours[i].rgbGreen * 257);
            map[2 * entries + i] = uint16_t(image.Colours[i].rgbBlue * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + entries, map.data() + 2 * entries);
    }
    const double dpiX = PelsPerMeterToDpi(image.Info->biXPelsPerMeter);
    const double dpiY = PelsPerMeterToDpi(image.Info->biYPelsPerMeter);
    if (dpiX > 0 && dpiY > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(dpiX));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(dpiY));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }

    // Rows are always handed over as copies: some of libtiff's encoders work
    // in the buffer they are given.
    std::vector<uint8_t> bgr(std::size_t(image.Width) * 3);
    std::vector<uint8_t> line((std::size_t(image.Width) * samples * bits + 7) / 8);
    for (uint32_t y = 0; y < image.Height; ++y) {
        void* out = line.data();
        if (samples == 1) {
            std::memcpy(line.data(), image.Row(y), line.size());
        } else if (samples == 4) {
            const uint8_t* in = image.Row(y);
            for (uint32_t x = 0; x < image.Width; ++x, in += 4) {
                line[4 * x] = in[2];
                line[4 * x + 1] = in[1];
                line[4 * x + 2] = in[0];
                line[4 * x + 3] = in[3];
            }
        } else {
            image.RowToBgr(y, bgr.data());
            for (uint32_t x = 0; x < image.Width; ++x) {
                line[3 * x] = bgr[3 * x + 2];
                line[3 * x + 1] = bgr[3 * x + 1];
                line[3 * x + 2] = bgr[3 * x];
            }
        }
        if (TIFFWriteScanline(t, out, y, 0) < 0)
            return WriteFailure(stream);
        if (!progress.Step(y + 1, image.Height))
            return ImageIOAbandoned;
    }
    if (!TIFFWriteDirectory(t) || stream.WriteFailed)
        return WriteFailure(stream);
    return std::ferror(file) ? ImageIOWriteError : ImageIOOk;
}

} // namespace imagelib
