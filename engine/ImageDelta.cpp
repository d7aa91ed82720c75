// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ImageDelta.h"

#include <cstring>

namespace {

// Equal bytes between two changes cost less inside one run than a run's own
// header, up to this many.
constexpr std::size_t MergeGap = sizeof(uint32_t) * 2;

uint64_t Word(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The first offset from i on where the blocks differ; size when none.
std::size_t NextDifference(const uint8_t* before, const uint8_t* after, std::size_t i, std::size_t size) {
    while (i + 8 <= size && Word(before + i) == Word(after + i))
        i += 8;
    while (i < size && before[i] == after[i])
        ++i;
    return i;
}

bool HasEqualByte(uint64_t difference) {
    return ((difference - 0x0101010101010101ull) & ~difference & 0x8080808080808080ull) != 0;
}

// The end of the change that starts at i: the first offset followed by
// MergeGap equal bytes (or the end of the blocks).
std::size_t ChangeEnd(const uint8_t* before, const uint8_t* after, std::size_t i, std::size_t size) {
    std::size_t end = i + 1;
    std::size_t j = end;
    while (j < size && j - end < MergeGap) {
        // A picture changed all over is measured a word at a time.
        if (j + 8 <= size && !HasEqualByte(Word(before + j) ^ Word(after + j))) {
            j += 8;
            end = j;
            continue;
        }
        if (before[j] != after[j])
            end = j + 1;
        ++j;
    }
    return end;
}

} // namespace

bool TImageDelta::Build(const uint8_t* before, const uint8_t* after, std::size_t size, std::size_t limit) {
    Clear();
    std::size_t i = NextDifference(before, after, 0, size);
    while (i < size) {
        const std::size_t end = ChangeEnd(before, after, i, size);
        if (MemoryBytes() + sizeof(TRun) + (end - i) > limit || size > UINT32_MAX) {
            Clear();
            return false;
        }
        Runs.push_back(TRun{uint32_t(i), uint32_t(end - i)});
        const std::size_t at = Bytes.size();
        Bytes.resize(at + (end - i));
        for (std::size_t k = i; k < end; ++k)
            Bytes[at + (k - i)] = before[k] ^ after[k];
        i = NextDifference(before, after, end, size);
    }
    Runs.shrink_to_fit();
    Bytes.shrink_to_fit();
    return true;
}

void TImageDelta::ApplyTo(uint8_t* bytes) const {
    const uint8_t* source = Bytes.data();
    for (const TRun& run : Runs) {
        uint8_t* target = bytes + run.Offset;
        for (uint32_t k = 0; k < run.Length; ++k)
            target[k] ^= source[k];
        source += run.Length;
    }
}

void TImageDelta::Clear() {
    Runs.clear();
    Bytes.clear();
    Runs.shrink_to_fit();
    Bytes.shrink_to_fit();
}
