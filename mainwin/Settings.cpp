// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/Settings.h"

#include "platform/Registry.h"

#include <algorithm>

std::string TLocalSettings::PrintFontNameText() const {
    // The first byte is the length and the characters follow it. A length of at most 255 always
    // fits in the 256-byte field.
    return std::string(reinterpret_cast<const char*>(PrintFontName + 1), PrintFontName[0]);
}

void TLocalSettings::SetPrintFontName(std::string_view name) {
    // Names longer than 255 bytes are cut at 255 bytes, which can split a multi-byte UTF-8
    // character.
    const std::size_t length = std::min<std::size_t>(name.size(), sizeof(PrintFontName) - 1);
    // Clearing the whole field first keeps every byte after the name at zero, so a shorter name
    // leaves no remains of a longer one.
    std::fill(std::begin(PrintFontName), std::end(PrintFontName), uint8_t(0));
    PrintFontName[0] = static_cast<uint8_t>(length);
    if (length != 0)
        std::memcpy(PrintFontName + 1, name.data(), length);
}

// Fields not set here keep their zero default from the struct: for example, SizeUnit 0 means
// pixels, ProgressDelay 0 means no delay, and ImageOperation 0 is the first operation.
TConfigSettings DefaultConfigSettings(const TWindowPlacement& currentPlacement) {
    TConfigSettings settings;
    settings.CreateNewWindow = 1;
    settings.Gamma = 1.0f;
    settings.AutoCorrection = 1;
    settings.ParamsWindowLeft = 400;
    settings.ParamsWindowTop = 400;
    settings.WhiteLevel = 2;
    settings.BlackLevel = 2;
    settings.ContrastWhite = 1;
    settings.ContrastBlack = 1;
    settings.WhiteSheet = 1;
    settings.BlackPaint = 1;
    settings.FilterRange = 10;
    settings.FilterPasses = 1;
    settings.SetBackgroundValue(1.0L);
    settings.KeepProportions = 1;
    settings.ResolutionSource = 2;
    settings.PromptToSave = 1;
    settings.SaveCollectionOnClose = 1;
    settings.AdjustWindowSize = 1;
    settings.Placement = currentPlacement;
    return settings;
}

TLocalSettings DefaultLocalSettings() {
    TLocalSettings settings;
    settings.OpenFilterIndex = 1;
    settings.SaveFilterIndex = 1;
    settings.PrintFontCharset = 1;
    settings.PrintFontColor = 0x80000008u;
    settings.SetPrintFontName("Times New Roman");
    settings.PrintFontSize = 8;
    settings.PrintCopies = 1;
    settings.NextTechnique = 1;
    settings.ShowTechniques = 1;
    settings.JPEGQuality = 8;
    settings.ShowJPEGOptions = 1;
    settings.ShowTIFFOptions = 1;
    settings.PNGInterlaced = 1;
    settings.ShowPNGOptions = 1;
    settings.PlaybackSpeed = 7;
    return settings;
}

bool LoadLocalSettings(TLocalSettings& settings) {
    TLocalSettings stored;
    // The read goes into a separate record, so a failed read never leaves settings half-filled. On
    // success, the whole stored record replaces it.
    if (platform::ReadRegBinary(QString(), SettingsNames::LocalSettings, &stored, sizeof(stored))) {
        settings = stored;
        return true;
    }
    settings = DefaultLocalSettings();
    return false;
}

bool SaveLocalSettings(const TLocalSettings& settings) {
    // The record's 324 bytes are written exactly as they lie in memory, reserved bytes included.
    return platform::WriteRegBinary(QString(), SettingsNames::LocalSettings, &settings, sizeof(settings));
}
