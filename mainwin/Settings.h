// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two settings records that live for the whole run and that many windows
// and dialogs read and write in place, their defaults, and where they are
// stored. Both records are byte images of what the settings store and the
// example files hold: little-endian, fixed offsets, every byte declared
// (reserved bytes are zero). Every field sits on its natural alignment, so the
// records need no packing and callers may keep references to single fields;
// the static_asserts below would catch any padding creeping in.
//
// Flags are bytes rather than bool: the records are filled from stored bytes,
// and any value other than 0 counts as set.

#include "engine/Types.h"

#include <QLatin1StringView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

// Where the values live in the settings store (sections are sub-keys; the
// empty section is the key itself). Constant views rather than QStrings, so
// that they are ready before any other static object might use them.
namespace SettingsNames {
inline constexpr QLatin1StringView DirSection{"DirSection"};
inline constexpr QLatin1StringView RecentFileList{"Recent File List"};
inline constexpr QLatin1StringView LanguageFileName{"LanguageFileName"};
inline constexpr QLatin1StringView ImageDirectory{"ImageDirectory"};
inline constexpr QLatin1StringView PaletteFileName{"PaletteFileName"};
inline constexpr QLatin1StringView PaletteDirectory{"PaletteDirectory"};
inline constexpr QLatin1StringView LocalSettings{"LocalSettings"};
inline constexpr QLatin1StringView ConfigSettingsSize{"ConfigSettingsSize"};
inline constexpr QLatin1StringView ConfigSettings{"ConfigSettings"};
inline constexpr QLatin1StringView GammasBufSize{"GammasBufSize"};
inline constexpr QLatin1StringView GammasBuffer{"GammasBuffer"};
inline constexpr QLatin1StringView DefaultLanguageFileName{"English.ini"};
} // namespace SettingsNames

// 80-bit extended floats are stored as their 10 bytes in the x87 layout
// (64-bit mantissa with explicit integer bit, 15-bit exponent, sign), which is
// exactly the value part of long double on x86-64.
static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10,
              "long double must be the x87 80-bit extended format");
inline constexpr std::size_t ExtendedSize = 10;

inline long double ExtendedToLongDouble(const uint8_t* bytes) {
    long double value = 0;
    std::memcpy(&value, bytes, ExtendedSize);
    return value;
}

inline void LongDoubleToExtended(long double value, uint8_t* bytes) {
    std::memcpy(bytes, &value, ExtendedSize);
}

// The Windows WINDOWPLACEMENT record, as the main window stores its place.
struct TWindowPlacement {
    uint32_t Length = 0; // 44 in a filled record
    uint32_t Flags = 0;
    uint32_t ShowCmd = 0;
    TPoint MinPosition;
    TPoint MaxPosition;
    TRect NormalPosition;
};
static_assert(sizeof(TWindowPlacement) == 44);
static_assert(offsetof(TWindowPlacement, ShowCmd) == 8);
static_assert(offsetof(TWindowPlacement, MinPosition) == 12);
static_assert(offsetof(TWindowPlacement, MaxPosition) == 20);
static_assert(offsetof(TWindowPlacement, NormalPosition) == 28);

// The working parameters of the main window and of several dialogs.
struct TConfigSettings {
    uint8_t CreateNewWindow = 0; // results of processing go to a new image window
    uint8_t Reserved1[3] = {};
    uint8_t PaletteColor[3] = {};  // red, green, blue of the colour last chosen in the collection
    uint8_t FromReferenceMode = 0; // 0 colour only, 1 colour and brightness
    uint8_t Reserved8 = 0;
    uint8_t ImageOperation = 0; // index into the operation list, 0 to 5
    uint8_t Reserved10[2] = {};
    int32_t LayerRange = 0; // per cent, -99 to 100
    float Gamma = 0;        // 0.01 to 9.99; the float store is part of the value
    uint8_t AutoCorrection = 0;
    uint8_t Reserved21[3] = {};
    uint8_t ParamsWindowVisible = 0; // the correction parameters window
    uint8_t Reserved25[3] = {};
    int32_t ParamsWindowLeft = 0; // screen pixels
    int32_t ParamsWindowTop = 0;
    // Correction levels for white and black hues: 0 none, 1 supersoft, 2 soft,
    // 3 mean, 4 deep.
    uint8_t WhiteLevel = 0;
    uint8_t BlackLevel = 0;
    uint8_t ContrastWhite = 0;
    uint8_t ContrastBlack = 0;
    uint8_t WhiteSheet = 0;
    uint8_t BlackPaint = 0;
    uint8_t Reserved42[2] = {};
    int32_t FilterRange = 0;   // per cent, -99 to 100
    uint16_t FilterPasses = 0; // 1 to 10
    uint8_t Reserved50[2] = {};
    uint8_t BackgroundValueBytes[ExtendedSize] = {}; // damping of the background dialog, 80-bit extended
    uint8_t Reserved62[2] = {};
    int32_t SizeUnit = 0; // image size dialog: 0 pixels, 1 inches, 2 cm
    uint8_t KeepProportions = 0;
    uint8_t Reserved69[3] = {};
    int32_t ResolutionSource = 0;      // resolution dialog: 0 display, 1 printer, 2 user-defined
    uint8_t PromptToSave = 0;          // ask before closing processed images
    uint8_t SaveCollectionOnClose = 0; // save the collection under its name at exit
    uint8_t AdjustWindowSize = 0;      // after zooming
    uint8_t Reserved79 = 0;
    int32_t ProgressDelay = 0;  // seconds before the progress window shows, 0 to 59
    TWindowPlacement Placement; // of the main window

    long double BackgroundValue() const { return ExtendedToLongDouble(BackgroundValueBytes); }
    void SetBackgroundValue(long double value) { LongDoubleToExtended(value, BackgroundValueBytes); }
};
static_assert(std::is_standard_layout_v<TConfigSettings> && std::is_trivially_copyable_v<TConfigSettings>);
static_assert(sizeof(TConfigSettings) == 128);
static_assert(offsetof(TConfigSettings, CreateNewWindow) == 0);
static_assert(offsetof(TConfigSettings, PaletteColor) == 4);
static_assert(offsetof(TConfigSettings, FromReferenceMode) == 7);
static_assert(offsetof(TConfigSettings, ImageOperation) == 9);
static_assert(offsetof(TConfigSettings, LayerRange) == 12);
static_assert(offsetof(TConfigSettings, Gamma) == 16 && sizeof(float) == 4);
static_assert(offsetof(TConfigSettings, AutoCorrection) == 20);
static_assert(offsetof(TConfigSettings, ParamsWindowVisible) == 24);
static_assert(offsetof(TConfigSettings, ParamsWindowLeft) == 28);
static_assert(offsetof(TConfigSettings, ParamsWindowTop) == 32);
static_assert(offsetof(TConfigSettings, WhiteLevel) == 36);
static_assert(offsetof(TConfigSettings, BlackLevel) == 37);
static_assert(offsetof(TConfigSettings, ContrastWhite) == 38);
static_assert(offsetof(TConfigSettings, ContrastBlack) == 39);
static_assert(offsetof(TConfigSettings, WhiteSheet) == 40);
static_assert(offsetof(TConfigSettings, BlackPaint) == 41);
static_assert(offsetof(TConfigSettings, FilterRange) == 44);
static_assert(offsetof(TConfigSettings, FilterPasses) == 48);
static_assert(offsetof(TConfigSettings, BackgroundValueBytes) == 52);
static_assert(offsetof(TConfigSettings, SizeUnit) == 64);
static_assert(offsetof(TConfigSettings, KeepProportions) == 68);
static_assert(offsetof(TConfigSettings, ResolutionSource) == 72);
static_assert(offsetof(TConfigSettings, PromptToSave) == 76);
static_assert(offsetof(TConfigSettings, SaveCollectionOnClose) == 77);
static_assert(offsetof(TConfigSettings, AdjustWindowSize) == 78);
static_assert(offsetof(TConfigSettings, ProgressDelay) == 80);
static_assert(offsetof(TConfigSettings, Placement) == 84);

// Printing, file dialog and example settings.
struct TLocalSettings {
    int32_t OpenFilterIndex = 0; // 1-based, last used in the image open dialog
    int32_t SaveFilterIndex = 0; // same for the save dialog
    uint8_t PrintFontCharset = 0;
    uint8_t Reserved9[3] = {};
    uint32_t PrintFontColor = 0; // a system colour code (0x80000008 is the window text colour)
    // A length byte, then up to 255 characters; read and write it through
    // PrintFontNameText and SetPrintFontName.
    uint8_t PrintFontName[256] = {};
    uint8_t PrintFontPitch = 0; // 0 default
    uint8_t Reserved273[3] = {};
    int32_t PrintFontSize = 0;  // points
    uint8_t PrintFontStyle = 0; // bits: bold, italic, underline, strike-out
    uint8_t Reserved281[3] = {};
    int32_t PrintCopies = 0;
    uint8_t PrintUnit = 0; // 0 millimetres, 1 inches
    uint8_t Reserved289[3] = {};
    int32_t NextTechnique = 0;  // 1 to 15, shown next by the Techniques dialog
    uint8_t ShowTechniques = 0; // at start-up
    uint8_t Reserved297[3] = {};
    int32_t JPEGQuality = 0; // 1 to 9
    uint8_t ShowJPEGOptions = 0;
    uint8_t Reserved305[3] = {};
    int32_t TIFFCompression = 0; // 0 none, 1 Packbits
    uint8_t ShowTIFFOptions = 0;
    uint8_t Reserved313[3] = {};
    uint8_t PNGInterlaced = 0;
    uint8_t ShowPNGOptions = 0;
    uint8_t Reserved318[2] = {};
    int32_t PlaybackSpeed = 0; // examples, 1 to 20

    // The name's bytes as stored (the program writes UTF-8; older stores may
    // hold a single-byte code page).
    std::string PrintFontNameText() const;
    // Keeps the first 255 bytes and clears the rest of the field.
    void SetPrintFontName(std::string_view name);
};
static_assert(std::is_standard_layout_v<TLocalSettings> && std::is_trivially_copyable_v<TLocalSettings>);
static_assert(sizeof(TLocalSettings) == 324);
static_assert(offsetof(TLocalSettings, OpenFilterIndex) == 0);
static_assert(offsetof(TLocalSettings, SaveFilterIndex) == 4);
static_assert(offsetof(TLocalSettings, PrintFontCharset) == 8);
static_assert(offsetof(TLocalSettings, PrintFontColor) == 12);
static_assert(offsetof(TLocalSettings, PrintFontName) == 16);
static_assert(offsetof(TLocalSettings, PrintFontPitch) == 272);
static_assert(offsetof(TLocalSettings, PrintFontSize) == 276);
static_assert(offsetof(TLocalSettings, PrintFontStyle) == 280);
static_assert(offsetof(TLocalSettings, PrintCopies) == 284);
static_assert(offsetof(TLocalSettings, PrintUnit) == 288);
static_assert(offsetof(TLocalSettings, NextTechnique) == 292);
static_assert(offsetof(TLocalSettings, ShowTechniques) == 296);
static_assert(offsetof(TLocalSettings, JPEGQuality) == 300);
static_assert(offsetof(TLocalSettings, ShowJPEGOptions) == 304);
static_assert(offsetof(TLocalSettings, TIFFCompression) == 308);
static_assert(offsetof(TLocalSettings, ShowTIFFOptions) == 312);
static_assert(offsetof(TLocalSettings, PNGInterlaced) == 316);
static_assert(offsetof(TLocalSettings, ShowPNGOptions) == 317);
static_assert(offsetof(TLocalSettings, PlaybackSpeed) == 320);

// The placement is the main window's own at the moment the defaults are taken.
TConfigSettings DefaultConfigSettings(const TWindowPlacement& currentPlacement);
TLocalSettings DefaultLocalSettings();

// Reads "LocalSettings" of the key itself. A value of any size other than 324
// bytes is ignored as a whole; the record then gets the defaults. True when
// the stored value was taken.
bool LoadLocalSettings(TLocalSettings& settings);
[[nodiscard]] bool SaveLocalSettings(const TLocalSettings& settings);
