// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bytes in which two equally long pixel blocks differ, kept as runs of
// XOR values. Applying the delta to either block gives the other, so one
// delta serves to go back and to go forward again, and a change that touched
// a small part of a picture costs memory in proportion to that part.

#include <cstddef>
#include <cstdint>
#include <vector>

class TImageDelta {
public:
    // The delta from before to after, both size bytes long. Gives up, leaving
    // the delta empty, when keeping it would take more than limit bytes.
    [[nodiscard]] bool Build(const uint8_t* before, const uint8_t* after, std::size_t size, std::size_t limit);
    // Turns one of the two blocks into the other.
    void ApplyTo(uint8_t* bytes) const;
    void Clear();
    bool IsEmpty() const { return Runs.empty(); }
    // What the delta holds in memory.
    std::size_t MemoryBytes() const { return Runs.size() * sizeof(TRun) + Bytes.size(); }

private:
    struct TRun {
        uint32_t Offset;
        uint32_t Length;
    };
    std::vector<TRun> Runs;
    std::vector<uint8_t> Bytes;
};
