// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GlobalMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

struct MemoryBlock {
    std::size_t Size = 0;
    int LockCount = 0;
    unsigned char* Data = nullptr;
    std::thread Prefault;
    std::atomic<bool> StopPrefault{false};
};

namespace {

// A fresh image of tens of megabytes costs about as much to fault in, page by
// page, as it takes to fill; a second thread faults it in beforehand instead.
// Images are filled from their top row, which lies at the end of the block,
// so that thread starts at the other end and the two meet in the middle.
// Faulting in does not write the memory, so the owner may write at any time.
//
// Blocks keep the system's default page size. Asking for transparent huge
// pages made that first touch several times slower on virtual machines whose
// free memory goes back to the host: each huge page is then fetched anew,
// while small pages mostly reuse what the process has just freed.
constexpr std::size_t PrefaultMinimumBytes = std::size_t(16) << 20;
constexpr std::size_t PrefaultStepBytes = std::size_t(2) << 20;

void PrefaultPages(MemoryBlock* block) {
#ifdef MADV_POPULATE_WRITE
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block->Data);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + block->Size) & ~(page - 1);
    for (std::uintptr_t at = first; at < end && !block->StopPrefault.load(std::memory_order_relaxed);
         at += PrefaultStepBytes) {
        // Older kernels do not know the request; the pages then come as written.
        if (madvise(reinterpret_cast<void*>(at), std::min(PrefaultStepBytes, end - at),
                    MADV_POPULATE_WRITE) != 0)
            return;
    }
#else
    (void)block;
#endif
}

void StartPrefault(MemoryBlock* block) {
    if (block->Size < PrefaultMinimumBytes || std::thread::hardware_concurrency() < 2)
        return;
    try {
        block->Prefault = std::thread(PrefaultPages, block);
    } catch (const std::system_error&) {
        // Without a thread the pages are faulted in as they are written.
    }
}

} // namespace

HMemoryBlock AllocateBlock(std::size_t bytes, bool zeroFill) {
    auto* block = new (std::nothrow) MemoryBlock;
    if (!block)
        return nullptr;
    // malloc(0) may return null; a zero-sized block is still a valid handle.
    block->Data = static_cast<unsigned char*>(zeroFill ? std::calloc(bytes ? bytes : 1, 1)
                                                       : std::malloc(bytes ? bytes : 1));
    if (!block->Data) {
        delete block;
        return nullptr;
    }
    block->Size = bytes;
    StartPrefault(block);
    return block;
}

void* LockBlock(HMemoryBlock block) {
    if (!block)
        return nullptr;
    ++block->LockCount;
    return block->Data;
}

bool UnlockBlock(HMemoryBlock block) {
    if (!block || block->LockCount == 0)
        return false;
    --block->LockCount;
    return true;
}

std::size_t BlockSize(HMemoryBlock block) { return block ? block->Size : 0; }

int BlockLockCount(HMemoryBlock block) { return block ? block->LockCount : 0; }

void FreeBlock(HMemoryBlock block) {
    if (!block)
        return;
    if (block->Prefault.joinable()) {
        block->StopPrefault = true;
        block->Prefault.join();
    }
    std::free(block->Data);
    delete block;
}

void* AllocatePointerBlock(std::size_t bytes, bool zeroFill) {
    return zeroFill ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
}

void FreePointerBlock(void* pointer) { std::free(pointer); }

void PrefaultForWriting(void* begin, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    // Older kernels refuse the request; the pages then come as written.
    if (end > first)
        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}

} // namespace platform
