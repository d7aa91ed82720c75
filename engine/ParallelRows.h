// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sharing a kernel's rows between the calling thread and a few helper threads
// started for that one call. The rows are cut into blocks of consecutive rows
// that every thread takes in order from the top through one shared counter:
// a thread that gets less of the processor (cores are often shared) simply
// takes fewer blocks instead of making the others wait for a fixed half.
// Kernels that measure keep one result per block and merge the results in
// block order, so that every rule that depends on the visiting order (ties go
// to the pixel met first) holds as on one thread. Nothing here is shared
// between calls, so two calls may run at once from different threads.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace parallelrows {

// Below this many pixels a kernel keeps its single-threaded path: the work
// is too short to repay starting threads, and small images behave exactly as
// they always have.
inline constexpr int64_t MinimumPixels = 2'000'000;
// Keeps one call's threads few on large machines: these kernels soon wait
// on memory rather than on arithmetic.
inline constexpr int MaximumThreads = 4;
// Several blocks per thread, so that a slowed thread leaves at most a small
// block for the others to wait on.
inline constexpr int BlocksPerThread = 4;

// The threads, the calling one included, to use on pixels pixels; 1 means
// the single-threaded path.
inline int ThreadCount(int64_t pixels) {
    if (pixels < MinimumPixels)
        return 1;
    const unsigned hardware = std::thread::hardware_concurrency();
    if (hardware < 2)
        return 1;
    return static_cast<int>(std::min<unsigned>(hardware, MaximumThreads));
}

// Rows Top..Bottom-1 cut into Count blocks whose sizes differ by one row at
// most; block b covers First(b)..First(b + 1) - 1. Count is 0 only when
// there are no rows.
struct TRowBlocks {
    int32_t Top = 0;
    int32_t Bottom = 0;
    int Count = 0;

    int32_t First(int block) const {
        return Top + static_cast<int32_t>(int64_t(Bottom - Top) * block / Count);
    }
};

inline TRowBlocks CutRows(int32_t top, int32_t bottom, int threads) {
    const int32_t rows = std::max(0, bottom - top);
    return TRowBlocks{top, top + rows,
                      static_cast<int>(std::min<int64_t>(int64_t(threads) * BlocksPerThread, rows))};
}

// Helper threads that each run work() once; joined at the latest when this
// object goes. A thread the system refuses to start is simply missing: the
// work is shared through a counter, so the threads that did start (at least
// the calling one) take its part.
class THelperThreads {
public:
    template <typename Work>
    THelperThreads(int count, Work& work) {
        try {
            Threads.reserve(static_cast<std::size_t>(std::max(0, count)));
            for (int i = 0; i < count; ++i)
                Threads.emplace_back([&work] { work(); });
        } catch (const std::exception&) {
        }
    }
    ~THelperThreads() { Join(); }
    THelperThreads(const THelperThreads&) = delete;
    THelperThreads& operator=(const THelperThreads&) = delete;

    void Join() {
        for (std::thread& thread : Threads)
            if (thread.joinable())
                thread.join();
    }

private:
    std::vector<std::thread> Threads;
};

// Calls task(block) once for every block 0..blockCount-1, from the calling
// thread and threads - 1 helpers, and returns when every call has returned.
// What a task writes is visible to the caller afterwards.
template <typename Task>
void ForEachBlock(int blockCount, int threads, Task&& task) {
    std::atomic<int> next{0};
    auto work = [&] {
        for (int block = next.fetch_add(1, std::memory_order_relaxed); block < blockCount;
             block = next.fetch_add(1, std::memory_order_relaxed))
            task(block);
    };
    THelperThreads helpers(threads - 1, work);
    work();
}

} // namespace parallelrows
