// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A preset: the working parameters and the colour collection in a file of
// their own, so that a way of correcting can be kept, shared and run on many
// pictures from the command line; optionally with the last "Correct image"
// correction, to apply it again unchanged as Repeat does.
//
// Layout, little-endian:
//   0   8 bytes  "HBPRESET"
//   8   uint32   format version, 1
//   12  uint32   content flags; bit 0: a correction to repeat follows the collection
//   16           the working-parameters stream (see WorkingParameters.h)
//                the colour collection as its list file holds it (see PaletteList.h)
//   with bit 0, the correction:
//       uint8    brightness curve used (0 or 1)
//       uint8    background damping used (0 or 1)
//       2 bytes  zero
//       int32    damped channel: 1 blue, 2 green, 3 red
//       256 x float32  brightness factors
//       256 x float32  damping curve
//       3 x 256 bytes  summary tables: blue, green, red
//       uint32   number of tone-table blocks, 1 to MaxPresetToneTables
//       that many blocks of 768 bytes: blue, green and red table
//   and nothing after.
//
// A file is read defensively: every count and length is checked against what
// the file still holds, values the correction kernel cannot take (a factor
// that is not a finite number, a channel that does not exist) are refused,
// and the working parameters are brought into their ranges.

#include "engine/PaletteList.h"
#include "engine/Stream.h"
#include "mainwin/RepeatSlots.h"
#include "mainwin/Settings.h"

#include <cstdint>
#include <memory>
#include <string>

inline constexpr char PresetSignature[] = "HBPRESET";
inline constexpr uint32_t PresetVersion = 1;
inline constexpr uint32_t PresetHasCorrection = 1;
// Far more links than any correction builds (one per layer-area group and
// one for the points), small enough that a hostile count reserves little.
inline constexpr uint32_t MaxPresetToneTables = 4096;

enum class TPresetResult {
    Done,
    CannotOpen,   // the file could not be opened, or on saving created
    NotPreset,    // no preset signature
    NewerVersion, // written by a later version of the program
    Damaged,      // cut short, or a value out of what it can be
    CannotWrite,  // writing or putting the new file in place failed
};

struct TPreset {
    TConfigSettings Settings{};
    TPaletteList Collection;
    // Null when the preset holds no correction; otherwise its Params.ToneTables
    // points at its own Tables.
    std::unique_ptr<TRepeatSlot> Correction;
};

// Writes the whole preset; correction may be null. False when the stream
// refuses a byte.
[[nodiscard]] bool WritePreset(TStream& stream, const TConfigSettings& settings, TPaletteList& collection,
                               const TRepeatSlot* correction);

// Reads a whole preset; null, with result saying why, on any failure. Fields
// of the working parameters that an older writer did not store get defaults.
[[nodiscard]] std::unique_ptr<TPreset> ReadPreset(TStream& stream, const TConfigSettings& defaults,
                                                  TPresetResult& result);

// The file forms: a save goes to a temporary file beside the target and
// replaces the old file only when complete.
[[nodiscard]] TPresetResult SavePresetFile(const std::string& path, const TConfigSettings& settings,
                                           TPaletteList& collection, const TRepeatSlot* correction);
[[nodiscard]] std::unique_ptr<TPreset> LoadPresetFile(const std::string& path, const TConfigSettings& defaults,
                                                      TPresetResult& result);

// The fields of the working parameters that say how to correct, copied from
// a preset into the program's record; where windows stand, whether results
// go to new windows, how the program asks and saves, and the size and
// resolution dialogs' units stay the user's.
void TakeCorrectionFields(const TConfigSettings& from, TConfigSettings& into);

// Brings the correction fields into the ranges the controls allow, so that a
// damaged or hand-made record cannot feed the kernel values it cannot take.
void ClampCorrectionFields(TConfigSettings& settings);
