// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Progress as the image library reports it, with a stop once a per cent is
// reached.

#include "platform/codecs/ImageCodecs.h"

#include <cstdint>
#include <vector>

struct TProgressLog {
    std::vector<int32_t> Percents;
    int32_t StopAt = 1000;

    static int32_t Callback(int32_t percent, intptr_t data) {
        auto* log = reinterpret_cast<TProgressLog*>(data);
        log->Percents.push_back(percent);
        return percent >= log->StopAt ? -1 : 0;
    }
    imagelib::TProgress Progress() { return {Callback, reinterpret_cast<intptr_t>(this)}; }
};
