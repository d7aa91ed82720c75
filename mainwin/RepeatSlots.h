// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What Repeat needs to apply the last run of an image operation again, to
// another image or to the same one, without measuring anything anew.

#include "engine/CorrectImage.h"
#include "engine/LayerKernels.h"
#include "engine/MatrixUnit.h"

#include <array>
#include <memory>
#include <vector>

struct TRepeatSlot {
    // "Correct image" and "Correct layer": the whole correction; its
    // ToneTables point at Tables and its Mask (layers only) at Mask.
    CorrectionParams Params;
    TToneTableList Tables;
    TMatrix Mask;
    // The layer operations and the filter: the boxes of the layer.
    std::vector<TLayerRange> Ranges;
    // "Replace layer color", "Fill layer", "Transfer layer": the colour of the run.
    TColorTriple LayerColor;
};

// One slot per operation 0 to 5; empty until that operation has run.
using TRepeatSlots = std::array<std::unique_ptr<TRepeatSlot>, 6>;

// Copies a mask into an empty one; false (and copy still empty) when memory is short.
[[nodiscard]] bool CopyMask(const TMatrix& source, TMatrix& copy);
