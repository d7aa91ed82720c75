// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/PresetFile.h"

#include "mainwin/BackgroundForm.h"
#include "mainwin/WorkingParameters.h"
#include "platform/FileStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The signature is written and compared without its terminating NUL. The assert ties it to the
// 8-byte field of the layout.
constexpr std::size_t SignatureLength = sizeof(PresetSignature) - 1;
static_assert(SignatureLength == 8);

// Both float tables are looked up with a byte and multiplied into a byte
// value; anything beyond this is as good as infinite and only risks overflow.
constexpr float LargestFactor = 1.0e6f;

bool WriteByte(TStream& stream, uint8_t value) {
    return stream.Write(&value, 1);
}

// Each float's bits are copied into a uint32_t and written as an integer, so floats share the
// stream's integer byte order. memcpy avoids reading a float through an integer pointer.
bool WriteFloats(TStream& stream, const TFloatTable& table) {
    for (float value : table) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        if (!stream.WriteUInt32(bits))
            return false;
    }
    return true;
}

// A table may be left partly overwritten when this fails. The caller then drops the whole preset,
// so no half-read table is ever used. A value of 2.0e6 fails just as a NaN does.
bool ReadFloats(TStream& stream, TFloatTable& table) {
    for (float& value : table) {
        uint32_t bits;
        if (!stream.ReadUInt32(bits))
            return false;
        std::memcpy(&value, &bits, sizeof(value));
        if (!std::isfinite(value) || std::fabs(value) > LargestFactor)
            return false;
    }
    return true;
}

// The fields go out in the order of the layout in PresetFile.h. The two reserved bytes pad the
// flags to four.
bool WriteCorrection(TStream& stream, const TRepeatSlot& slot) {
    const CorrectionParams& params = slot.Params;
    const uint8_t reserved[2] = {};
    if (!WriteByte(stream, params.UseBrightnessCurve ? 1 : 0) ||
        !WriteByte(stream, params.UseBackgroundDamping ? 1 : 0) || !stream.Write(reserved, sizeof(reserved)) ||
        !stream.WriteInt32(params.DampedChannel) || !WriteFloats(stream, params.BrightnessFactors) ||
        !WriteFloats(stream, params.DampingCurve))
        return false;
    for (const TToneTable& table : params.SummaryTables)
        if (!stream.Write(table.data(), table.size()))
            return false;
    const TToneTableList& tables = slot.Tables;
    // The block count goes first, so the reader can check it against the bytes left before
    // allocating anything.
    if (!stream.WriteUInt32(uint32_t(tables.Count())))
        return false;
    for (int i = 0; i < tables.Count(); ++i)
        if (!stream.Write(tables[i], sizeof(TToneTableBlock)))
            return false;
    return true;
}

// The two reserved flag bytes are read but not checked; only the first two must be 0 or 1.
TPresetResult ReadCorrection(TStream& stream, TRepeatSlot& slot) {
    CorrectionParams& params = slot.Params;
    uint8_t flags[4];
    int32_t damped = 0;
    if (!stream.Read(flags, sizeof(flags)) || flags[0] > 1 || flags[1] > 1 || !stream.ReadInt32(damped) ||
        damped < DampedBlue || damped > DampedRed || !ReadFloats(stream, params.BrightnessFactors) ||
        !ReadFloats(stream, params.DampingCurve))
        return TPresetResult::Damaged;
    // The flags and the channel reach params only after every check on them has passed.
    params.UseBrightnessCurve = flags[0] != 0;
    params.UseBackgroundDamping = flags[1] != 0;
    params.DampedChannel = damped;
    for (TToneTable& table : params.SummaryTables)
        if (!stream.Read(table.data(), table.size()))
            return TPresetResult::Damaged;
    uint32_t count = 0;
    // The product is taken in 64 bits so it cannot wrap. For example, a count of 4096 with
    // 768-byte blocks needs 3,145,728 bytes still in the stream. A shorter file fails here, before
    // any block is allocated.
    if (!stream.ReadUInt32(count) || count == 0 || count > MaxPresetToneTables ||
        uint64_t(count) * sizeof(TToneTableBlock) > stream.Remaining())
        return TPresetResult::Damaged;
    for (uint32_t i = 0; i < count; ++i) {
        // A failed allocation is reported as Damaged, like a short read.
        std::unique_ptr<TToneTableBlock> block(new (std::nothrow) TToneTableBlock);
        if (!block || !stream.Read(block.get(), sizeof(TToneTableBlock)))
            return TPresetResult::Damaged;
        slot.Tables.Add(std::move(block));
    }
    // Only the unique_ptr holding the slot is ever moved, never the slot itself, so this pointer
    // into its own Tables stays valid.
    params.ToneTables = &slot.Tables;
    // A correction to repeat is the whole picture's, never a layer's.
    params.UseMask = false;
    params.Mask = nullptr;
    return TPresetResult::Done;
}

// Callers name Value explicitly, which converts the literal bounds to the field's own type.
template <typename Value> void Clamp(Value& value, Value low, Value high) {
    value = std::clamp(value, low, high);
}

} // namespace

// The && chain stops at the first refused write. The flag word is PresetHasCorrection exactly when
// a correction is written.
bool WritePreset(TStream& stream, const TConfigSettings& settings, TPaletteList& collection,
                 const TRepeatSlot* correction) {
    return stream.Write(PresetSignature, SignatureLength) && stream.WriteUInt32(PresetVersion) &&
           stream.WriteUInt32(correction ? PresetHasCorrection : 0) && WriteWorkingParameters(stream, settings) &&
           collection.SaveToStream(stream) && (!correction || WriteCorrection(stream, *correction));
}

std::unique_ptr<TPreset> ReadPreset(TStream& stream, const TConfigSettings& defaults, TPresetResult& result) {
    // Starting from Damaged, every early return that sets nothing else reports a damaged file.
    result = TPresetResult::Damaged;
    char signature[SignatureLength];
    if (!stream.Read(signature, sizeof(signature)) || std::memcmp(signature, PresetSignature, SignatureLength) != 0) {
        result = TPresetResult::NotPreset;
        return nullptr;
    }
    uint32_t version = 0;
    uint32_t flags = 0;
    if (!stream.ReadUInt32(version) || !stream.ReadUInt32(flags))
        return nullptr;
    // Checked before the flags, so a later version's file reports NewerVersion even when it uses
    // flag bits this reader does not know.
    if (version > PresetVersion) {
        result = TPresetResult::NewerVersion;
        return nullptr;
    }
    if (version == 0 || (flags & ~PresetHasCorrection) != 0)
        return nullptr;

    std::unique_ptr<TPreset> preset(new (std::nothrow) TPreset);
    if (!preset || !ReadWorkingParameters(stream, preset->Settings, defaults) ||
        !preset->Collection.LoadFromStream(stream))
        return nullptr;
    // Runs whether or not a correction follows, so every loaded preset comes back with its
    // correction fields within range.
    ClampCorrectionFields(preset->Settings);
    if (flags & PresetHasCorrection) {
        preset->Correction.reset(new (std::nothrow) TRepeatSlot);
        if (!preset->Correction || ReadCorrection(stream, *preset->Correction) != TPresetResult::Done)
            return nullptr;
    }
    // Bytes left over after the last part make the whole file count as damaged.
    if (stream.Remaining() != 0)
        return nullptr;
    result = TPresetResult::Done;
    return preset;
}

TPresetResult SavePresetFile(const std::string& path, const TConfigSettings& settings, TPaletteList& collection,
                             const TRepeatSlot* correction) {
    // A failed write or Commit leaves the existing file at path untouched.
    platform::TAtomicFileWriteStream stream(path);
    if (!stream.IsOpen())
        return TPresetResult::CannotOpen;
    if (!WritePreset(stream, settings, collection, correction) || !stream.Commit())
        return TPresetResult::CannotWrite;
    return TPresetResult::Done;
}

std::unique_ptr<TPreset> LoadPresetFile(const std::string& path, const TConfigSettings& defaults,
                                        TPresetResult& result) {
    platform::TFileReadStream stream(path);
    if (!stream.IsOpen()) {
        result = TPresetResult::CannotOpen;
        return nullptr;
    }
    return ReadPreset(stream, defaults, result);
}

// The two arrays are copied whole with memcpy; all other fields are assigned one by one.
void TakeCorrectionFields(const TConfigSettings& from, TConfigSettings& into) {
    std::memcpy(into.PaletteColor, from.PaletteColor, sizeof(into.PaletteColor));
    into.FromReferenceMode = from.FromReferenceMode;
    into.ImageOperation = from.ImageOperation;
    into.LayerRange = from.LayerRange;
    into.Gamma = from.Gamma;
    into.AutoCorrection = from.AutoCorrection;
    into.WhiteLevel = from.WhiteLevel;
    into.BlackLevel = from.BlackLevel;
    into.ContrastWhite = from.ContrastWhite;
    into.ContrastBlack = from.ContrastBlack;
    into.WhiteSheet = from.WhiteSheet;
    into.BlackPaint = from.BlackPaint;
    into.FilterRange = from.FilterRange;
    into.FilterPasses = from.FilterPasses;
    std::memcpy(into.BackgroundValueBytes, from.BackgroundValueBytes, sizeof(into.BackgroundValueBytes));
}

// Out-of-range values move to the nearest bound. For example, FilterPasses 0 becomes 1 and
// LayerRange 150 becomes 100.
void ClampCorrectionFields(TConfigSettings& settings) {
    Clamp<uint8_t>(settings.FromReferenceMode, 0, 1);
    Clamp<uint8_t>(settings.ImageOperation, 0, 5);
    Clamp<int32_t>(settings.LayerRange, -99, 100);
    Clamp<int32_t>(settings.FilterRange, -99, 100);
    Clamp<uint16_t>(settings.FilterPasses, 1, 10);
    Clamp<uint8_t>(settings.WhiteLevel, 0, 4);
    Clamp<uint8_t>(settings.BlackLevel, 0, 4);
    // NaN compares false both ways, so it is caught before the clamp.
    if (!(settings.Gamma >= 0.01f && settings.Gamma <= 9.99f))
        settings.Gamma = std::isnan(settings.Gamma) ? 1.0f : std::clamp(settings.Gamma, 0.01f, 9.99f);
    settings.SetBackgroundValue(UsableBackgroundCoefficient(settings.BackgroundValue()));
}
