// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The working-parameters stream: how TConfigSettings is kept in the settings
// store and embedded in example files. Layout, little-endian:
//   0  int32   6, the length of the signature
//   4  6 bytes "HBCONF", no terminator
//   10 int32   the record length, 128 when written by this program
//   14         that many bytes of TConfigSettings

#include "engine/Stream.h"
#include "mainwin/Settings.h"

#include <cstdint>

inline constexpr char WorkingParametersSignature[] = "HBCONF";
inline constexpr int32_t WorkingParametersSignatureLength = 6;
inline constexpr std::size_t WorkingParametersStreamSize = 4 + 6 + 4 + sizeof(TConfigSettings);

// False when the stream refuses a byte; what was written is then incomplete.
[[nodiscard]] bool WriteWorkingParameters(TStream& stream, const TConfigSettings& settings);

// Reads one working-parameters stream into settings. The record is replaced
// only on success; on failure it is left as it was and the stream position is
// undefined. Fails on a foreign signature, a negative record length, or a
// record length larger than what the stream still holds.
//
// A stored record of another length never writes past the record: a shorter
// one (from an older writer) is copied over `defaults`, so the fields it does
// not reach get their defaults; of a longer one the first 128 bytes are taken
// and the rest is skipped, so a reader of an example file stays in step with
// what follows.
[[nodiscard]] bool ReadWorkingParameters(TStream& stream, TConfigSettings& settings,
                                         const TConfigSettings& defaults);

// Reads "ConfigSettingsSize" and "ConfigSettings" of the settings key. When
// they are missing, disagree, or do not hold a working-parameters stream, the
// record gets DefaultConfigSettings(currentPlacement) and the result is false.
bool LoadWorkingParameters(TConfigSettings& settings, const TWindowPlacement& currentPlacement);

// Stores the record as it is; the caller refreshes the parameters window
// position and visibility and the main window placement first.
[[nodiscard]] bool SaveWorkingParameters(const TConfigSettings& settings);
