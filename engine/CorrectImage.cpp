// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/CorrectImage.h"

#include "engine/ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace {

// Everything per-pixel is folded into byte tables once per call. Chaining the
// tone tables into one table per channel, and tabulating the damping and
// brightness products over all 256 x 256 inputs, gives exactly the values the
// per-pixel arithmetic would.
struct TPreparedCorrection {
    TToneTable Blue, Green, Red;
    uint8_t Scale[256][256];   // [brightness][channel value]
    uint8_t Damping[256][256]; // [largest other channel][damped channel value], tone table included
};

void ChainToneTables(const TToneTableList* list, TPreparedCorrection& prepared) {
    for (int v = 0; v < 256; ++v) {
        uint8_t b = uint8_t(v), g = uint8_t(v), r = uint8_t(v);
        if (list) {
            for (int i = 0; i < list->Count(); ++i) {
                const TToneTableBlock& block = *(*list)[i];
                b = block.Blue[b];
                g = block.Green[g];
                r = block.Red[r];
            }
        }
        prepared.Blue[v] = b;
        prepared.Green[v] = g;
        prepared.Red[v] = r;
    }
}

void BuildScaleTable(const TFloatTable& factors, TPreparedCorrection& prepared) {
    for (int k = 0; k < 256; ++k)
        for (int v = 0; v < 256; ++v)
            prepared.Scale[k][v] = uint8_t(std::min<int64_t>(255, Round((long double)v * factors[k])));
}

// Damping comes before the tone tables, so the damped channel's table is
// folded into the damping table: one look-up gives both steps.
void BuildDampingTable(const TFloatTable& curve, const TToneTable& tone, TPreparedCorrection& prepared) {
    for (int m = 0; m < 256; ++m)
        for (int v = 0; v < 256; ++v)
            prepared.Damping[m][v] = tone[ClampToByte(Round((long double)curve[m] * v))];
}

// The kernel for one combination of options, so that the inner loop carries
// no tests of its own. Damped is the byte offset of the damped channel within
// a pixel (B 0, G 1, R 2), or -1 for no damping; its table already includes
// that channel's tone table.
template <bool UseMask, int Damped, bool UseBrightness>
void CorrectRow(const uint8_t* source, uint8_t* target, int32_t width, const uint8_t* maskRow,
                const TPreparedCorrection& prepared) {
    for (int32_t x = 0; x < width; ++x, source += 3, target += 3) {
        const uint8_t b0 = source[0], g0 = source[1], r0 = source[2];
        if constexpr (UseMask) {
            if (!(maskRow[x >> 3] & (0x80u >> (x & 7)))) {
                target[0] = b0;
                target[1] = g0;
                target[2] = r0;
                continue;
            }
        }
        uint8_t b, g, r;
        if constexpr (Damped == 0)
            b = prepared.Damping[std::max(g0, r0)][b0];
        else
            b = prepared.Blue[b0];
        if constexpr (Damped == 1)
            g = prepared.Damping[std::max(b0, r0)][g0];
        else
            g = prepared.Green[g0];
        if constexpr (Damped == 2)
            r = prepared.Damping[std::max(b0, g0)][r0];
        else
            r = prepared.Red[r0];
        if constexpr (UseBrightness) {
            const uint8_t* scale = prepared.Scale[std::max({b, g, r})];
            b = scale[b];
            g = scale[g];
            r = scale[r];
        }
        target[0] = b;
        target[1] = g;
        target[2] = r;
    }
}

using TRowFunction = void (*)(const uint8_t*, uint8_t*, int32_t, const uint8_t*, const TPreparedCorrection&);

template <bool UseMask, int Damped>
TRowFunction PickBrightness(bool useBrightness) {
    return useBrightness ? &CorrectRow<UseMask, Damped, true> : &CorrectRow<UseMask, Damped, false>;
}

template <bool UseMask>
TRowFunction PickDamping(int damped, bool useBrightness) {
    switch (damped) {
    case 0:
        return PickBrightness<UseMask, 0>(useBrightness);
    case 1:
        return PickBrightness<UseMask, 1>(useBrightness);
    case 2:
        return PickBrightness<UseMask, 2>(useBrightness);
    default:
        return PickBrightness<UseMask, -1>(useBrightness);
    }
}

// The rows of a large image shared with helper threads (see ParallelRows.h).
// Only the calling thread reports progress: after each of its own rows it
// reports the rows finished so far by every thread. When the callback asks to
// stop, the helpers stop after their current block and false is returned with
// the image partly done, as on one thread.
bool CorrectRowsInBlocks(const TDIBImage& source, TDIBImage& target, const uint8_t* const* maskRows,
                         TRowFunction correctRow, const TPreparedCorrection& prepared, int threads,
                         const TProgressCallback& progress) {
    const int32_t width = source.Width();
    const int32_t height = source.Height();
    const parallelrows::TRowBlocks blocks = parallelrows::CutRows(0, height, threads);
    std::atomic<int> nextBlock{0};
    std::atomic<int32_t> rowsFinished{0};
    std::atomic<bool> stop{false};
    const auto correct = [&](int32_t y) {
        correctRow(source.Row(y), target.Row(y), width, maskRows ? maskRows[y] : nullptr, prepared);
    };
    auto helperWork = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const int block = nextBlock.fetch_add(1, std::memory_order_relaxed);
            if (block >= blocks.Count)
                return;
            for (int32_t y = blocks.First(block); y < blocks.First(block + 1); ++y) {
                correct(y);
                rowsFinished.fetch_add(1, std::memory_order_relaxed);
            }
        }
    };
    parallelrows::THelperThreads helpers(threads - 1, helperWork);

    int32_t reported = 0;
    for (int block = nextBlock.fetch_add(1, std::memory_order_relaxed); block < blocks.Count;
         block = nextBlock.fetch_add(1, std::memory_order_relaxed)) {
        for (int32_t y = blocks.First(block); y < blocks.First(block + 1); ++y) {
            correct(y);
            reported = rowsFinished.fetch_add(1, std::memory_order_relaxed) + 1;
            if (!ContinueAfter(progress, float(reported) / float(height))) {
                stop.store(true, std::memory_order_relaxed);
                helpers.Join();
                return false;
            }
        }
    }
    helpers.Join();
    // The last row may have been a helper's: the caller still hears of the end.
    return reported == height || ContinueAfter(progress, 1.0f);
}

bool SameGeometry(const TDIBImage& a, const TDIBImage& b) {
    return a.Info && b.Info && a.BitCount() == 24 && b.BitCount() == 24 && a.Width() == b.Width() &&
           a.Height() == b.Height();
}

} // namespace

bool CorrectImage(const TDIBImage& source, TDIBImage& target, const CorrectionParams& params,
                  const TProgressCallback& progress) {
    if (!SameGeometry(source, target))
        return false;
    const int32_t width = source.Width();
    const int32_t height = source.Height();
    const TMatrix* mask = params.Mask;
    const bool useMask = params.UseMask && mask && mask->HasRows();
    // A mask made for another picture would select the wrong pixels; correcting
    // every pixel instead would silently change what the user excluded.
    if (useMask && (int64_t(mask->Width) != width || mask->Height != height))
        return false;

    auto prepared = std::make_unique<TPreparedCorrection>();
    ChainToneTables(params.ToneTables, *prepared);
    if (params.UseBrightnessCurve)
        BuildScaleTable(params.BrightnessFactors, *prepared);
    // A channel number outside 1..3 names no channel, so nothing is damped.
    const bool useDamping = params.UseBackgroundDamping && params.DampedChannel >= DampedBlue &&
                            params.DampedChannel <= DampedRed;
    const int damped = useDamping ? params.DampedChannel - 1 : -1;
    if (useDamping) {
        const TToneTable* tones[3] = {&prepared->Blue, &prepared->Green, &prepared->Red};
        BuildDampingTable(params.DampingCurve, *tones[damped], *prepared);
    }

    const TRowFunction correctRow = useMask ? PickDamping<true>(damped, params.UseBrightnessCurve)
                                            : PickDamping<false>(damped, params.UseBrightnessCurve);
    const int threads = parallelrows::ThreadCount(int64_t(width) * height);
    if (threads > 1)
        return CorrectRowsInBlocks(source, target, useMask ? mask->Rows.data() : nullptr, correctRow,
                                   *prepared, threads, progress);
    for (int32_t y = 0; y < height; ++y) {
        correctRow(source.Row(y), target.Row(y), width, useMask ? mask->Rows[static_cast<std::size_t>(y)] : nullptr,
                   *prepared);
        if (!ContinueAfter(progress, float(y + 1) / float(height)))
            return false;
    }
    return true;
}
