// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GlobalMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace platform {

namespace {

// Whole images are tens of megabytes and are written once from end to end;
// backing them with huge pages halves the cost of first touching the fresh
// memory. Only a hint: the kernel may ignore it.
void AdviseHugePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    if (bytes < 2 * hugePage)
        return;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace

struct MemoryBlock {
    std::size_t Size = 0;
    int LockCount = 0;
    unsigned char* Data = nullptr;
};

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
    AdviseHugePages(block->Data, bytes);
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
    std::free(block->Data);
    delete block;
}

void* AllocatePointerBlock(std::size_t bytes, bool zeroFill) {
    void* data = zeroFill ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (data)
        AdviseHugePages(data, bytes);
    return data;
}

void FreePointerBlock(void* pointer) { std::free(pointer); }

} // namespace platform
