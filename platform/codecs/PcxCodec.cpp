// SPDX-License-Identifier: GPL-3.0-or-later
// PCX files: a 128-byte header, run-length encoded scan lines made of one
// plane per colour, and for 256 colours a palette after the pixels. Read:
// 24 and 32 bits as 8-bit planes, 8-bit paletted or gray, and the old 1, 2
// and 4-bit kinds with the header's 16-colour palette. Written: 24 bits as
// three planes, 8-bit paletted images as one plane with their palette.

#include "platform/codecs/ImageCodecs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imagelib {

namespace {

using platform::RGBQUAD;

constexpr std::size_t HeaderSize = 128;
constexpr std::size_t PaletteSize = 769; // marker byte 12, then 256 x red, green, blue
constexpr uint8_t PaletteMarker = 12;
constexpr int MaxRun = 63;

uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Bytes of the file through a buffer of its own, so that decoding a byte at
// a time does not go through the stream's locking.
class TByteReader {
public:
    explicit TByteReader(std::FILE* file) : File(file), Buffer(1 << 16) {}
    // False at the end of the file.
    bool Next(uint8_t& byte) {
        if (Position == Filled) {
            Filled = std::fread(Buffer.data(), 1, Buffer.size(), File);
            Position = 0;
            if (Filled == 0)
                return false;
        }
        byte = Buffer[Position++];
        return true;
    }

private:
    std::FILE* File;
    std::vector<uint8_t> Buffer;
    std::size_t Position = 0;
    std::size_t Filled = 0;
};

// Decodes one scan line of all planes. A run may go on past the end of a line
// in files of some writers; what is left of it starts the next line.
class TRunDecoder {
public:
    TRunDecoder(std::FILE* file, bool encoded) : Reader(file), Encoded(encoded) {}
    bool DecodeLine(uint8_t* out, std::size_t length) {
        std::size_t done = 0;
        while (done < length) {
            if (RunLeft > 0) {
                const std::size_t n = std::min<std::size_t>(RunLeft, length - done);
                std::memset(out + done, RunValue, n);
                done += n;
                RunLeft -= int(n);
                continue;
            }
            uint8_t byte;
            if (!Reader.Next(byte))
                return false;
            if (Encoded && (byte & 0xC0) == 0xC0) {
                RunLeft = byte & 0x3F;
                if (!Reader.Next(RunValue))
                    return false;
            } else {
                out[done++] = byte;
            }
        }
        return true;
    }

private:
    TByteReader Reader;
    bool Encoded;
    int RunLeft = 0;
    uint8_t RunValue = 0;
};

struct TPcxHeader {
    uint8_t Version = 0;
    bool Encoded = true;
    uint32_t BitsPerPixel = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t HorizontalDpi = 0;
    uint32_t VerticalDpi = 0;
    uint8_t Colours16[48] = {};
    uint32_t Planes = 0;
    uint32_t BytesPerLine = 0;
    uint32_t PaletteInfo = 0;
};

int32_t ParseHeader(const uint8_t* bytes, TPcxHeader& header) {
    if (bytes[0] != 0x0A || bytes[2] > 1)
        return ImageIONotThisFormat;
    header.Version = bytes[1];
    header.Encoded = bytes[2] == 1;
    header.BitsPerPixel = bytes[3];
    const uint32_t xMin = Le16(bytes + 4), yMin = Le16(bytes + 6), xMax = Le16(bytes + 8),
                   yMax = Le16(bytes + 10);
    if (xMax < xMin || yMax < yMin)
        return ImageIONotThisFormat;
    header.Width = xMax - xMin + 1;
    header.Height = yMax - yMin + 1;
    header.HorizontalDpi = Le16(bytes + 12);
    header.VerticalDpi = Le16(bytes + 14);
    std::memcpy(header.Colours16, bytes + 16, sizeof header.Colours16);
    header.Planes = bytes[65];
    header.BytesPerLine = Le16(bytes + 66);
    header.PaletteInfo = Le16(bytes + 68);
    if (header.Planes == 0 || header.BitsPerPixel == 0 ||
        header.BytesPerLine < (uint64_t(header.Width) * header.BitsPerPixel + 7) / 8)
        return ImageIONotThisFormat;
    return ImageIOOk;
}

// Colour index of pixel x of a line of planar bits: plane p gives bit p.
uint8_t PlanarIndex(const uint8_t* line, const TPcxHeader& header, uint32_t x) {
    uint32_t index = 0;
    for (uint32_t p = 0; p < header.Planes; ++p) {
        const uint8_t* plane = line + std::size_t(p) * header.BytesPerLine;
        uint32_t value;
        switch (header.BitsPerPixel) {
        case 1:
            value = (plane[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case 2:
            value = (plane[x >> 2] >> (6 - 2 * (x & 3))) & 3;
            break;
        default:
            value = (plane[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
            break;
        }
        index |= value << (p * header.BitsPerPixel);
    }
    return uint8_t(index);
}

} // namespace

int32_t ReadPcx(std::FILE* file, uint64_t fileSize, TProgress& progress, platform::UniqueMemoryBlock& dib,
                const TReadRequest& /*request*/, TStoredForm* storedForm) {
    uint8_t bytes[HeaderSize];
    const std::size_t got = std::fread(bytes, 1, HeaderSize, file);
    if (got == 0 || bytes[0] != 0x0A)
        return ImageIONotThisFormat;
    if (got < HeaderSize)
        return ImageIOReadError;
    TPcxHeader header;
    if (const int32_t result = ParseHeader(bytes, header); result != ImageIOOk)
        return result;

    const uint32_t bpp = header.BitsPerPixel;
    const uint32_t planes = header.Planes;
    uint16_t outBits;
    if (bpp == 8 && planes == 1)
        outBits = 8;
    else if (bpp == 8 && planes == 3)
        outBits = 24;
    else if (bpp == 8 && planes == 4)
        outBits = 32;
    else if ((bpp == 1 && planes <= 4) || (bpp == 2 && planes <= 2) || (bpp == 4 && planes == 1))
        outBits = 8;
    else
        return ImageIOUnsupportedVariant;

    // A run of up to 63 bytes takes two bytes of the file: a file cannot hold
    // more lines than that.
    const uint64_t lineBytes = uint64_t(header.BytesPerLine) * planes;
    const uint64_t dataBytes = fileSize - HeaderSize;
    const uint64_t capacity = header.Encoded ? (dataBytes + 1) / 2 * MaxRun : dataBytes;
    if (lineBytes * header.Height > capacity)
        return ImageIOReadError;

    TDibBuilder builder;
    if (const int32_t result = builder.Create(header.Width, header.Height, outBits); result != ImageIOOk)
        return result;
    builder.SetResolutionDpi(header.HorizontalDpi, header.VerticalDpi);
    RGBQUAD* table = builder.Colours();
    TStoredForm form;
    if (outBits == 8) {
        form.Colour = TStoredColour::Palette;
        form.BitsPerSample = uint8_t(bpp * planes);
    }
    form.Alpha = outBits == 32;
    if (outBits == 8 && bpp == 8) {
        // The 256-colour palette sits at the very end, after a marker byte;
        // without one the picture is taken as gray.
        uint8_t palette[PaletteSize];
        bool found = false;
        if (fileSize >= HeaderSize + PaletteSize &&
            fseeko(file, off_t(fileSize - PaletteSize), SEEK_SET) == 0 &&
            ReadExactly(file, palette, PaletteSize) && palette[0] == PaletteMarker)
            found = true;
        if (found) {
            for (int i = 0; i < 256; ++i)
                table[i] = RGBQUAD{palette[1 + 3 * i + 2], palette[1 + 3 * i + 1], palette[1 + 3 * i], 0};
        } else {
            builder.SetGrayTable();
            form.Colour = TStoredColour::Gray;
        }
        if (fseeko(file, off_t(HeaderSize), SEEK_SET) != 0)
            return ImageIOReadError;
    } else if (outBits == 8 && bpp == 1 && planes == 1) {
        table[1] = RGBQUAD{255, 255, 255, 0};
    } else if (outBits == 8) {
        for (int i = 0; i < 16; ++i)
            table[i] =
                RGBQUAD{header.Colours16[3 * i + 2], header.Colours16[3 * i + 1], header.Colours16[3 * i], 0};
    }

    std::vector<uint8_t> line(lineBytes);
    TRunDecoder decoder(file, header.Encoded);
    const std::size_t bpl = header.BytesPerLine;
    for (uint32_t y = 0; y < header.Height; ++y) {
        if (!decoder.DecodeLine(line.data(), line.size()))
            return ImageIOReadError;
        uint8_t* out = builder.Row(y);
        if (outBits == 8 && bpp == 8) {
            std::memcpy(out, line.data(), header.Width);
        } else if (outBits == 8) {
            for (uint32_t x = 0; x < header.Width; ++x)
                out[x] = PlanarIndex(line.data(), header, x);
        } else {
            // Planes are red, green, blue (and alpha); the DIB wants them
            // interleaved as blue, green, red (, alpha).
            const std::size_t step = outBits / 8;
            const uint8_t* r = line.data();
            const uint8_t* g = r + bpl;
            const uint8_t* b = g + bpl;
            for (uint32_t x = 0; x < header.Width; ++x, out += step) {
                out[0] = b[x];
                out[1] = g[x];
                out[2] = r[x];
            }
            if (step == 4) {
                const uint8_t* a = b + bpl;
                out = builder.Row(y);
                for (uint32_t x = 0; x < header.Width; ++x)
                    out[4 * x + 3] = a[x];
            }
        }
        if (!progress.Step(y + 1, header.Height))
            return ImageIOAbandoned;
    }
    if (storedForm)
        *storedForm = form;
    dib.reset(builder.Release());
    return ImageIOOk;
}

namespace {

// Appends the run-length code of one plane line to out.
void EncodeLine(const uint8_t* in, std::size_t length, std::vector<uint8_t>& out) {
    std::size_t i = 0;
    while (i < length) {
        const uint8_t value = in[i];
        std::size_t run = 1;
        while (i + run < length && run < MaxRun && in[i + run] == value)
            ++run;
        if (run > 1 || (value & 0xC0) == 0xC0)
            out.push_back(uint8_t(0xC0 | run));
        out.push_back(value);
        i += run;
    }
}

} // namespace

int32_t WritePcx(std::FILE* file, const TDibView& image, uint32_t /*flags*/, TProgress& progress) {
    if (image.Width > 65535 || image.Height > 65535)
        return ImageIOCannotStore;
    const bool paletted = image.BitCount <= 8;
    const uint32_t planes = paletted ? 1 : 3;
    // Lines are an even number of bytes long.
    const uint32_t bytesPerLine = (image.Width + 1) & ~1u;

    uint8_t header[HeaderSize] = {};
    header[0] = 0x0A;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    PutLe16(header + 8, image.Width - 1);
    PutLe16(header + 10, image.Height - 1);
    PutLe16(header + 12, uint32_t(std::min(PelsPerMeterToDpi(image.Info->biXPelsPerMeter) + 0.5, 65535.0)));
    PutLe16(header + 14, uint32_t(std::min(PelsPerMeterToDpi(image.Info->biYPelsPerMeter) + 0.5, 65535.0)));
    header[65] = uint8_t(planes);
    PutLe16(header + 66, bytesPerLine);
    PutLe16(header + 68, 1);
    if (std::fwrite(header, 1, HeaderSize, file) != HeaderSize)
        return ImageIOWriteError;

    std::vector<uint8_t> bgr(std::size_t(image.Width) * 3);
    std::vector<uint8_t> plane(bytesPerLine, 0);
    std::vector<uint8_t> encoded;
    encoded.reserve(std::size_t(bytesPerLine) * planes * 2);
    for (uint32_t y = 0; y < image.Height; ++y) {
        encoded.clear();
        if (paletted) {
            const uint8_t* row = image.Row(y);
            for (uint32_t x = 0; x < image.Width; ++x) {
                switch (image.BitCount) {
                case 1:
                    plane[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
                    break;
                case 4:
                    plane[x] = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
                    break;
                default:
                    plane[x] = row[x];
                    break;
                }
            }
            EncodeLine(plane.data(), bytesPerLine, encoded);
        } else {
            image.RowToBgr(y, bgr.data());
            for (int channel = 2; channel >= 0; --channel) {
                for (uint32_t x = 0; x < image.Width; ++x)
                    plane[x] = bgr[3 * x + channel];
                EncodeLine(plane.data(), bytesPerLine, encoded);
            }
        }
        if (std::fwrite(encoded.data(), 1, encoded.size(), file) != encoded.size())
            return ImageIOWriteError;
        if (!progress.Step(y + 1, image.Height))
            return ImageIOAbandoned;
    }
    if (paletted) {
        uint8_t palette[PaletteSize] = {PaletteMarker};
        for (uint32_t i = 0; i < image.ColourCount; ++i) {
            palette[1 + 3 * i] = image.Colours[i].rgbRed;
            palette[1 + 3 * i + 1] = image.Colours[i].rgbGreen;
            palette[1 + 3 * i + 2] = image.Colours[i].rgbBlue;
        }
        if (std::fwrite(palette, 1, PaletteSize, file) != PaletteSize)
            return ImageIOWriteError;
    }
    return std::ferror(file) ? ImageIOWriteError : ImageIOOk;
}

} // namespace imagelib
