// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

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
    return zeroFill ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
}

void FreePointerBlock(void* pointer) { std::free(pointer); }

} // namespace platform
