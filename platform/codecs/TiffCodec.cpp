// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF files through libtiff. The first picture of the file is read. Gray
// and RGB of 8 or 16 bits and 8-bit paletted pictures are read strip by strip
// or tile by tile, from one plane or separate planes, into a DIB of 8 bits
// (gray, paletted), 24 bits (RGB) or 32 bits (with alpha, always straight);
// everything else libtiff can convert (CMYK, YCbCr, Lab, 1 to 4 bits,
// orientations that swap rows and columns) goes through its RGBA interface to
// 24 bits, or 32 with alpha. When the caller asks for wide samples, 16-bit
// gray and RGB give 48 bits (64 with alpha) instead of being cut to 8.
// Written: uncompressed or PackBits, RGB, RGBA, gray or paletted.
//
// libtiff reports errors through return values, so no jumps are involved;
// its messages go to a handler of this file's own that notes them. Some of
// libtiff's calls report an error and still return data, so the readers
// check the note as well as the return values.

#include "platform/codecs/ImageCodecs.h"

#include <algorithm>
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
    bool LibraryError = false; // libtiff reported an error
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
    if (offset > toff_t(INT64_MAX) || fseeko(stream->File, off_t(offset), whence) != 0) {
        // Streams in memory cannot seek past their end where a file can and
        // then reads nothing: either way the data lies beyond the file.
        if (whence == SEEK_SET && stream->Size != 0 && offset > stream->Size)
            stream->AtEnd = true;
        return toff_t(-1);
    }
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
    stream->LibraryError = true;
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

// What the first extra sample of a pixel means. Extra samples of any other
// kind are dropped: they carry nothing a picture shows.
enum class TAlpha { None, Straight, Premultiplied };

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
    TAlpha Alpha = TAlpha::None;
};

bool IsGray(uint16_t photometric) {
    return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
}

// The colour samples per pixel of a picture the block reader takes: 1 for
// gray and paletted, 3 for RGB; 0 for anything left to libtiff's RGBA
// interface. Orientations that swap rows and columns are left to it too.
uint16_t BlockReaderChannels(const TTiffLayout& layout) {
    if (layout.SampleFormat != SAMPLEFORMAT_UINT || layout.Orientation < ORIENTATION_TOPLEFT ||
        layout.Orientation > ORIENTATION_BOTLEFT)
        return 0;
    const uint16_t bits = layout.BitsPerSample;
    const uint16_t alphaSamples = layout.Alpha == TAlpha::None ? 0 : 1;
    uint16_t channels = 0;
    if (IsGray(layout.Photometric) && (bits == 8 || bits == 16))
        channels = 1;
    else if (layout.Photometric == PHOTOMETRIC_PALETTE && bits == 8 && layout.SamplesPerPixel == 1)
        channels = 1;
    else if (layout.Photometric == PHOTOMETRIC_RGB && (bits == 8 || bits == 16))
        channels = 3;
    return layout.SamplesPerPixel >= channels + alphaSamples ? channels : 0;
}

template <typename TSample> constexpr uint32_t SampleMax = TSample(~TSample(0));

// A wide sample as the wide layout keeps it: 16 bits, little-endian.
void PutWide(uint8_t* out, uint32_t value) {
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
}

// The nearest 8-bit value.
template <typename TSample> uint8_t To8Bits(uint32_t value) {
    if constexpr (sizeof(TSample) == 1)
        return uint8_t(value);
    else
        return uint8_t((value + 128) / 257);
}

// A premultiplied colour sample made straight again, to the nearest value.
// Under alpha 0 no colour is left to recover, and black is what the pixel
// showed; a sample above its alpha is not a valid premultiplied value and
// is taken as full.
template <typename TSample> uint32_t Unpremultiply(uint32_t colour, uint32_t alpha) {
    if (alpha == 0)
        return 0;
    if (colour >= alpha)
        return SampleMax<TSample>;
    return uint32_t((uint64_t(colour) * SampleMax<TSample> + alpha / 2) / alpha);
}

// One strip or tile as read, in one buffer for all samples or one buffer per
// sample, and the part of the picture it covers.
struct TBlock {
    const std::vector<std::vector<uint8_t>>* Planes = nullptr;
    bool Separate = false;
    std::size_t RowBytes = 0;
    std::size_t PixelBytes = 0; // from one pixel to the next in a buffer
    uint32_t Left = 0;
    uint32_t Top = 0;
    uint32_t Columns = 0;
    uint32_t Rows = 0;
};

template <typename TSample>
void ConvertBlock(const TTiffLayout& layout, uint16_t channels, const TBlock& block, TDibBuilder& dib) {
    const bool hasAlpha = layout.Alpha != TAlpha::None;
    const uint8_t* samples[4] = {};
    for (uint16_t k = 0; k < channels + (hasAlpha ? 1 : 0); ++k)
        samples[k] =
            block.Separate ? (*block.Planes)[k].data() : (*block.Planes)[0].data() + k * sizeof(TSample);
    const auto sample = [&](uint16_t k, std::size_t at) {
        TSample value;
        std::memcpy(&value, samples[k] + at, sizeof value);
        return uint32_t(value);
    };
    const bool mirrored =
        layout.Orientation == ORIENTATION_TOPRIGHT || layout.Orientation == ORIENTATION_BOTRIGHT;
    const bool upsideDown =
        layout.Orientation == ORIENTATION_BOTRIGHT || layout.Orientation == ORIENTATION_BOTLEFT;
    const bool inverted = layout.Photometric == PHOTOMETRIC_MINISWHITE;
    // 48 and 64 bits keep 16-bit samples as they are; gray is made three.
    const bool wide = dib.Header().biBitCount >= 48;
    const uint16_t outBytes = dib.Header().biBitCount / 8;
    for (uint32_t i = 0; i < block.Rows; ++i) {
        const uint32_t y = block.Top + i;
        uint8_t* row = dib.Row(upsideDown ? layout.Height - 1 - y : y);
        for (uint32_t j = 0; j < block.Columns; ++j) {
            const uint32_t x = block.Left + j;
            uint8_t* out = row + std::size_t(mirrored ? layout.Width - 1 - x : x) * outBytes;
            const std::size_t at = i * block.RowBytes + j * block.PixelBytes;
            if (outBytes == 1) {
                // Indices, or gray levels whose table is inverted instead.
                out[0] = To8Bits<TSample>(sample(0, at));
                continue;
            }
            uint32_t red = sample(0, at);
            if (channels == 1 && inverted)
                red = SampleMax<TSample> - red;
            uint32_t green = channels == 1 ? red : sample(1, at);
            uint32_t blue = channels == 1 ? red : sample(2, at);
            if (outBytes == 4 || outBytes == 8) {
                const uint32_t alpha = sample(channels, at);
                if (layout.Alpha == TAlpha::Premultiplied) {
                    red = Unpremultiply<TSample>(red, alpha);
                    green = Unpremultiply<TSample>(green, alpha);
                    blue = Unpremultiply<TSample>(blue, alpha);
                }
                if (wide)
                    PutWide(out + 6, alpha);
                else
                    out[3] = To8Bits<TSample>(alpha);
            }
            if (wide) {
                PutWide(out, blue);
                PutWide(out + 2, green);
                PutWide(out + 4, red);
                continue;
            }
            out[0] = To8Bits<TSample>(blue);
            out[1] = To8Bits<TSample>(green);
            out[2] = To8Bits<TSample>(red);
        }
    }
}

// Gray, paletted and RGB pictures of 8 or 16 bits, read strip by strip or
// tile by tile, from one plane or from a plane per sample. One reader for all
// these layouts, so that a picture gives the same pixels however it is laid
// out.
int32_t ReadBlocks(TIFF* tiff, TTiffStream& stream, const TTiffLayout& layout, uint16_t channels,
                   TDibBuilder& dib, TProgress& progress) {
    const bool tiled = TIFFIsTiled(tiff);
    uint32_t blockWidth = layout.Width;
    uint32_t blockHeight = layout.Height;
    if (tiled) {
        if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockWidth) ||
            !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight))
            return ImageIODamagedData;
    } else {
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        blockHeight = std::min(rowsPerStrip, layout.Height);
    }
    if (blockWidth == 0 || blockHeight == 0)
        return ImageIODamagedData;

    const uint16_t spp = layout.SamplesPerPixel;
    const bool separate = layout.Planar == PLANARCONFIG_SEPARATE && spp > 1;
    const std::size_t sampleBytes = layout.BitsPerSample / 8;
    TBlock block;
    block.Separate = separate;
    block.PixelBytes = (separate ? 1 : spp) * sampleBytes;
    block.RowBytes = std::size_t(blockWidth) * block.PixelBytes;
    const tmsize_t blockBytes = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    if (blockBytes <= 0 || uint64_t(blockBytes) < uint64_t(block.RowBytes) * blockHeight)
        return ReadFailure(stream);
    // Only the planes shown are read: colour, then alpha when there is one.
    const uint16_t planeCount = separate ? uint16_t(channels + (layout.Alpha != TAlpha::None ? 1 : 0)) : 1;
    if (uint64_t(blockBytes) * planeCount > ImageLimits().MaxPixelBytes)
        return ImageIONoMemory;
    std::vector<std::vector<uint8_t>> planes(planeCount, std::vector<uint8_t>(std::size_t(blockBytes)));
    block.Planes = &planes;

    // Whatever libtiff reports while the pixels are read means they are not
    // all there or not all sound, even when a call still returns data.
    stream.LibraryError = false;
    for (uint32_t top = 0; top < layout.Height; top += blockHeight) {
        block.Top = top;
        block.Rows = std::min(blockHeight, layout.Height - top);
        for (uint32_t left = 0; left < layout.Width; left += blockWidth) {
            block.Left = left;
            block.Columns = std::min(blockWidth, layout.Width - left);
            const uint64_t needed =
                uint64_t(block.Rows - 1) * block.RowBytes + uint64_t(block.Columns) * block.PixelBytes;
            for (uint16_t plane = 0; plane < planeCount; ++plane) {
                void* buffer = planes[plane].data();
                const tmsize_t got =
                    tiled
                        ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, plane), buffer,
                                              blockBytes)
                        : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, plane), buffer, blockBytes);
                if (got < 0 || stream.LibraryError)
                    return ReadFailure(stream);
                if (uint64_t(got) < needed)
                    return ImageIODamagedData;
            }
            if (sampleBytes == 1)
                ConvertBlock<uint8_t>(layout, channels, block, dib);
            else
                ConvertBlock<uint16_t>(layout, channels, block, dib);
        }
        for (uint32_t done = top + 1; done <= top + block.Rows; ++done)
            if (!progress.Step(done, layout.Height))
                return ImageIOAbandoned;
    }
    return ImageIOOk;
}

struct TRgbaImageEnd {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// Everything else libtiff can turn into RGBA, in bands of rows.
int32_t ReadRgba(TIFF* tiff, TTiffStream& stream, const TTiffLayout& layout, TDibBuilder& dib,
                 TProgress& progress) {
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff, message))
        return ImageIOUnsupportedVariant;
    TIFFRGBAImage image{};
    // Told to stop at the first strip or tile that cannot be read; otherwise
    // libtiff goes on and fills the rest from whatever its buffer held.
    if (!TIFFRGBAImageBegin(&image, tiff, 1, message))
        return stream.AtEnd ? ImageIOReadError : ImageIOUnsupportedVariant;
    const std::unique_ptr<TIFFRGBAImage, TRgbaImageEnd> end(&image);
    const uint32_t width = image.width;
    const uint32_t height = image.height;
    // libtiff takes an extra sample of no declared kind for alpha; it is not.
    const bool hasAlpha = image.alpha != 0 && layout.Alpha != TAlpha::None;
    // libtiff hands colour premultiplied: as stored for associated alpha, and
    // premultiplied by itself for unassociated alpha, except in gray pictures.
    const bool premultiplied =
        hasAlpha && (layout.Alpha == TAlpha::Premultiplied || !IsGray(layout.Photometric));
    if (const int32_t result = dib.Create(width, height, hasAlpha ? 32 : 24); result != ImageIOOk)
        return result;
    const uint16_t outBytes = dib.Header().biBitCount / 8;
    image.req_orientation = ORIENTATION_BOTLEFT;
    const uint32_t band =
        std::clamp<uint32_t>(uint32_t((uint64_t(1) << 22) / (uint64_t(width) * 4)), 1, height);
    std::vector<uint32_t> raster(std::size_t(width) * band);
    stream.LibraryError = false;
    for (uint32_t top = 0; top < height; top += band) {
        const uint32_t rows = std::min(band, height - top);
        image.row_offset = int(top);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), width, rows) || stream.LibraryError)
            return ReadFailure(stream);
        // The band's first raster row is its bottom row.
        for (uint32_t i = 0; i < rows; ++i) {
            const uint32_t* in = raster.data() + std::size_t(rows - 1 - i) * width;
            uint8_t* out = dib.Row(top + i);
            for (uint32_t x = 0; x < width; ++x, out += outBytes) {
                uint32_t red = TIFFGetR(in[x]), green = TIFFGetG(in[x]), blue = TIFFGetB(in[x]);
                if (hasAlpha) {
                    const uint32_t alpha = TIFFGetA(in[x]);
                    if (premultiplied) {
                        red = Unpremultiply<uint8_t>(red, alpha);
                        green = Unpremultiply<uint8_t>(green, alpha);
                        blue = Unpremultiply<uint8_t>(blue, alpha);
                    }
                    out[3] = uint8_t(alpha);
                }
                out[0] = uint8_t(blue);
                out[1] = uint8_t(green);
                out[2] = uint8_t(red);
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

int32_t ReadTiff(std::FILE* file, uint64_t fileSize, TProgress& progress, platform::UniqueMemoryBlock& dib,
                 const TReadRequest& request, TStoredForm* storedForm) {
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
        extraKinds) {
        if (extraKinds[0] == EXTRASAMPLE_ASSOCALPHA)
            layout.Alpha = TAlpha::Premultiplied;
        else if (extraKinds[0] == EXTRASAMPLE_UNASSALPHA)
            layout.Alpha = TAlpha::Straight;
    }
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

    TDibBuilder builder;
    if (const uint16_t channels = BlockReaderChannels(layout); channels != 0) {
        const bool hasAlpha = layout.Alpha != TAlpha::None;
        // Only gray and RGB reach this reader with 16 bits.
        const bool wide = request.WideSamples && layout.BitsPerSample == 16;
        uint16_t bitCount = hasAlpha ? 32 : channels == 3 ? 24 : 8;
        if (wide)
            bitCount = hasAlpha ? 64 : 48;
        if (const int32_t result = builder.Create(layout.Width, layout.Height, bitCount); result != ImageIOOk)
            return result;
        if (bitCount == 8 && layout.Photometric == PHOTOMETRIC_PALETTE)
            SetColourMap(tiff.get(), builder);
        else if (bitCount == 8)
            builder.SetGrayTable(layout.Photometric == PHOTOMETRIC_MINISWHITE);
        if (const int32_t result = ReadBlocks(tiff.get(), stream, layout, channels, builder, progress);
            result != ImageIOOk)
            return result;
    } else if (const int32_t result = ReadRgba(tiff.get(), stream, layout, builder, progress);
               result != ImageIOOk) {
        return result;
    }
    SetResolution(tiff.get(), builder);
    // CMYK, YCbCr and Lab are colour like RGB; the readers give a fourth
    // sample only for opacity.
    TStoredForm form;
    if (IsGray(layout.Photometric))
        form.Colour = TStoredColour::Gray;
    else if (layout.Photometric == PHOTOMETRIC_PALETTE)
        form.Colour = TStoredColour::Palette;
    form.BitsPerSample = uint8_t(layout.BitsPerSample > 8 ? 16 : layout.BitsPerSample);
    const uint16_t bitCount = builder.Header().biBitCount;
    form.Alpha = bitCount == 32 || bitCount == 64;
    if (storedForm)
        *storedForm = form;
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
