// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Movable memory blocks as the image model, the clipboard and the image library
// pass them around: a handle that is locked to obtain an address, knows its
// size and is freed by whoever owns it at the time. Ownership of a block moves
// with the handle; nothing here is reference counted.

#include <cstddef>
#include <memory>

namespace platform {

struct MemoryBlock;
using HMemoryBlock = MemoryBlock*;

// Returns null when the block cannot be had. The content is zero-filled when
// asked, otherwise undefined.
[[nodiscard]] HMemoryBlock AllocateBlock(std::size_t bytes, bool zeroFill = false);
// Address of the block's first byte; null for a null handle. Locks nest.
void* LockBlock(HMemoryBlock block);
// False when the block was not locked.
bool UnlockBlock(HMemoryBlock block);
std::size_t BlockSize(HMemoryBlock block);
int BlockLockCount(HMemoryBlock block);
// Frees the block whether or not it is locked; null is ignored.
void FreeBlock(HMemoryBlock block);

// Fixed blocks addressed by pointer (the two-block image layout uses them).
[[nodiscard]] void* AllocatePointerBlock(std::size_t bytes, bool zeroFill = false);
void FreePointerBlock(void* pointer);

// Faults in the memory of [begin, begin + bytes) for writing in one request,
// which costs much less than taking the faults page by page as a kernel first
// writes a fresh block. Pages that are already there are left as they are;
// where the system cannot do this, nothing happens.
void PrefaultForWriting(void* begin, std::size_t bytes);

struct MemoryBlockDeleter {
    void operator()(MemoryBlock* block) const { FreeBlock(block); }
};
// Holds a block until ownership passes on with release().
using UniqueMemoryBlock = std::unique_ptr<MemoryBlock, MemoryBlockDeleter>;

} // namespace platform
