// SPDX-License-Identifier: GPL-3.0-or-later
// The preset reader on arbitrary bytes: it must refuse or accept without
// reading out of bounds, and what it accepts must be what the correction
// kernel can take.

#include "mainwin/PresetFile.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream stream(data, size);
    TPresetResult result = TPresetResult::Done;
    const std::unique_ptr<TPreset> preset = ReadPreset(stream, DefaultConfigSettings(TWindowPlacement{}), result);
    if (!preset)
        return 0;
    const TConfigSettings& settings = preset->Settings;
    if (!(settings.Gamma >= 0.01f && settings.Gamma <= 9.99f) || settings.WhiteLevel > 4 || settings.BlackLevel > 4)
        std::abort();
    if (const TRepeatSlot* correction = preset->Correction.get()) {
        const CorrectionParams& params = correction->Params;
        if (params.ToneTables != &correction->Tables || correction->Tables.Count() == 0 ||
            params.DampedChannel < DampedBlue || params.DampedChannel > DampedRed)
            std::abort();
        for (std::size_t i = 0; i < 256; ++i)
            if (!std::isfinite(params.BrightnessFactors[i]) || !std::isfinite(params.DampingCurve[i]))
                std::abort();
    }
    return 0;
}
