// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The image file library: reads and writes Windows bitmap, JPEG, TIFF, PNG
// and PCX files and exchanges whole pictures with the program as packed DIBs
// (header, colour table, rows) in movable memory blocks. The program fills one
// transfer record per call and passes its address; the format follows the
// file name's extension alone.
//
// The record keeps the field order, the size field and the flag words of the
// library's 32-bit interface. A pointer does not fit a 4-byte slot on 64-bit
// builds, so pointers and handles take their native width there and the later
// fields move; RecordSize is always sizeof(TImageIORecord), and a record of any
// other size is refused. On a 32-bit build the layout is the original 152
// bytes, which the static_asserts below pin down.

#include "platform/BitmapHeader.h"
#include "platform/GlobalMemory.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Results of ipImportInd and ipExportInd.
enum TImageIOResult : int32_t {
    ImageIOOk = 0,
    ImageIOAbandoned = 1, // the progress callback asked to stop
    ImageIOCannotOpen = 2,
    ImageIOReadError = 3, // also: the file ends before the data it announces
    ImageIONotThisFormat = 4,
    ImageIOUnsupportedVariant = 5,
    ImageIONoMemory = 6, // also: larger than the library's limits
    ImageIOCannotCreate = 7,
    ImageIOWriteError = 8,
    ImageIOCannotStore = 9,
    ImageIODamagedData = 12,
    ImageIOLibraryError = 16, // a malformed request
};

// Called as the rows go by with the per cent done (0 to 100) and the record's
// ProgressData; 0 goes on, any other value abandons the call.
using TImageIOProgressProc = int32_t (*)(int32_t percent, intptr_t data);

// Operation flags. Import and export each carry their fixed word; export adds
// the bits of the file's format.
inline constexpr uint32_t ImportFlags = 0x308;
inline constexpr uint32_t ExportFlags = 0x30A;
inline constexpr uint32_t FlagTIFFUncompressed = 0x20;
inline constexpr uint32_t FlagTIFFPackbits = 0xC0;
inline constexpr uint32_t FlagPNGInterlaced = 0x10000;
// Levels 1 to 9, quality level x 10 per cent; the record's JPEGQualityPercent
// gives any quality exactly.
inline constexpr int JPEGQualityShift = 12;
inline constexpr uint32_t JPEGQualityMask = 0xF000;
// Import: a file of 16 bits per sample keeps them instead of having them cut
// to 8, for a caller that converts the picture itself. Its block then holds
// 48-bit pixels (blue, green, red) or 64-bit ones (with opacity last), every
// sample 16 bits little-endian, gray as three equal samples, rows bottom-up
// and padded to 4 bytes like a DIB's. No DIB has such depths, so only a
// caller that asks for them gets them.
inline constexpr uint32_t FlagImportWideSamples = 0x100000;

// How a file stores its pixels, which the DIB made of it does not always
// show: gray, paletted and 1-bit files all give 8-bit DIBs, a 1-bit TIFF even
// 24 bits, and a fourth byte need not be opacity.
enum class TStoredColour : uint8_t { Rgb, Gray, Palette };

struct TStoredForm {
    TStoredColour Colour = TStoredColour::Rgb;
    // Of one sample (of one index in a palette): 1, 2, 4, 8, or 16 for
    // anything above 8. Colour samples of 5 or 6 bits (16-bit bitmaps) count
    // as 8: they widen to 8 bits exactly.
    uint8_t BitsPerSample = 8;
    // The file has opacity, and the DIB's fourth sample carries it, straight
    // (not premultiplied).
    bool Alpha = false;
    uint8_t Reserved = 0;
};
static_assert(sizeof(TStoredForm) == 4);

struct TImageIORecord {
    int32_t RecordSize = sizeof(TImageIORecord);
    uint8_t Reserved4[4] = {};
    TImageIOProgressProc Progress = nullptr;
    uint32_t Flags = 0;
    // Handed back to Progress as its second argument, so that the callback
    // finds its caller without a global.
    intptr_t ProgressData = 0;
    uint8_t Reserved20[4] = {};
    const char* FileName = nullptr; // zero-terminated, full path, the file system's encoding
    uint8_t Reserved28[16] = {};
    uintptr_t WindowHandle = 0; // the application's window; the library shows nothing of its own
    uint8_t Reserved48[8] = {};
    // Import: a new block holding the packed DIB, which the caller takes over.
    // Export: the image's own packed block, only read; ownership stays.
    platform::HMemoryBlock Dib = nullptr;
    // Export of an image that has no packed block (a DIB section or two
    // separate blocks): Dib is null and these two point at its header (with
    // the colour table after it) and its rows. Only read.
    const platform::BITMAPINFOHEADER* Info = nullptr;
    const uint8_t* Bits = nullptr;
    // Import: how the file stores its pixels, filled on success.
    TStoredForm Stored;
    // Export of a JPEG only: 1 to 100 is libjpeg's quality exactly and
    // overrides the level in Flags; 0 leaves the level to choose. A larger
    // value is a malformed request (ImageIOLibraryError, before any file is
    // touched) rather than a quality silently changed.
    uint8_t JPEGQualityPercent = 0;
    uint8_t Reserved73[79] = {};
};

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(TImageIORecord) == 152);
static_assert(offsetof(TImageIORecord, Progress) == 8);
static_assert(offsetof(TImageIORecord, Flags) == 12);
static_assert(offsetof(TImageIORecord, FileName) == 24);
static_assert(offsetof(TImageIORecord, WindowHandle) == 44);
static_assert(offsetof(TImageIORecord, Dib) == 56);
static_assert(offsetof(TImageIORecord, Stored) == 68);
static_assert(offsetof(TImageIORecord, JPEGQualityPercent) == 72);
#endif
// Directly after Stored on every build, in bytes the 32-bit interface leaves
// reserved.
static_assert(offsetof(TImageIORecord, JPEGQualityPercent) ==
              offsetof(TImageIORecord, Stored) + sizeof(TStoredForm));
static_assert(offsetof(TImageIORecord, Progress) < offsetof(TImageIORecord, Flags) &&
              offsetof(TImageIORecord, Flags) < offsetof(TImageIORecord, FileName) &&
              offsetof(TImageIORecord, FileName) < offsetof(TImageIORecord, WindowHandle) &&
              offsetof(TImageIORecord, WindowHandle) < offsetof(TImageIORecord, Dib));

[[nodiscard]] int32_t ipImportInd(TImageIORecord* record);
[[nodiscard]] int32_t ipExportInd(TImageIORecord* record);
// Codes the picture as ipExportInd would write it to record->FileName, whose
// extension still chooses the format, but into encoded instead of a file:
// for a caller that adds to the file (its metadata) before writing it once.
[[nodiscard]] int32_t ipExportToMemory(TImageIORecord* record, std::vector<uint8_t>& encoded);

enum class TImageFileFormat { None, Bmp, Jpeg, Tiff, Png, Pcx };

// The format a file name's extension names: ".bmp", ".jpg", ".tif", ".png"
// or ".pcx" in any letter case; any other extension (".jpeg", ".tiff") and a
// name without one give None.
TImageFileFormat ImageFileFormatOf(std::string_view fileName);
