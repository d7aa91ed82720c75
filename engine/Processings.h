// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The engine's pixel kernels in one include: correction, layers, measurements
// and geometry.

#include "engine/CorrectImage.h"
#include "engine/Geometry.h"
#include "engine/LayerKernels.h"
#include "engine/Measurements.h"
