// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The correction kernel: applies one prepared correction (background damping,
// a chain of tone tables, a brightness curve) to every pixel of a 24-bit image
// or to the pixels of a mask.

#include "engine/DIBImageUnit.h"
#include "engine/MathProcs.h"
#include "engine/MatrixUnit.h"
#include "engine/MyLists.h"

#include <cstdint>

// One link of the tone-table chain: the Blue, Green and Red tables, 768 bytes.
struct TToneTableBlock {
    TToneTable Blue{};
    TToneTable Green{};
    TToneTable Red{};
};
static_assert(sizeof(TToneTableBlock) == 768);

using TToneTableList = TMyList<TToneTableBlock>;

// What the curves of layer-area colours leave with the image they were built
// for: the last group's tables, its measured colour and where it was sent.
struct TRegionCurveRecord {
    bool Present = false;
    TToneTableBlock LastTables;
    TColorTriple RegionColor;
    TColorTriple TargetColor;
};

// Channel numbers of the damped channel.
enum : int32_t { DampedBlue = 1, DampedGreen = 2, DampedRed = 3 };

struct CorrectionParams {
    // Set by the driver for an automatic correction; the kernel ignores it.
    bool AutoCorrection = false;
    // The driver maps the image's white and black points through these after a
    // run; the kernel ignores them. Blue, Green, Red.
    TToneTable SummaryTables[3]{};
    // Applied in list order; owned by whoever fills the record.
    TToneTableList* ToneTables = nullptr;
    bool UseBrightnessCurve = false;
    TFloatTable BrightnessFactors{};
    bool UseMask = false;
    bool UseBackgroundDamping = false;
    int32_t DampedChannel = DampedBlue;
    TFloatTable DampingCurve{};
    TMatrix* Mask = nullptr;
};

// Source and target are 24-bit images of equal size; target may be source.
// Every target pixel is written (pixels outside the mask unchanged). Rows are
// processed from the top with a progress call after each; false means the
// callback asked to stop and the target is only partly done. Large images
// share their rows, block by block from the top, with helper threads: the
// callback is still called on the calling thread only, with the rows finished
// by all threads, and a stop leaves every row either done or untouched.
// Images that do not match, or a mask with rows of another size than the
// images, give false without touching the target.
[[nodiscard]] bool CorrectImage(const TDIBImage& source, TDIBImage& target, const CorrectionParams& params,
                                const TProgressCallback& progress);
