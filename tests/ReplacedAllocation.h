// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Replaces the program's allocation functions so that a test can watch the
// largest single allocation, or make large allocations that may fail fail as
// they would when memory runs short. Include it in exactly one source file of
// a test program.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace testallocation {
// While set, the size of every allocation counts toward Largest.
inline bool Watch = false;
inline std::size_t Largest = 0;
// While set, every allocation that is allowed to fail and asks for this many
// bytes or more gets nothing.
inline std::size_t FailNothrowFrom = 0;

inline void* Allocate(std::size_t size) noexcept {
    if (Watch && size > Largest)
        Largest = size;
    return std::malloc(size ? size : 1);
}
} // namespace testallocation

// Kept out of line so that the compiler pairs new and delete by name rather
// than seeing malloc and free inside them.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (void* p = testallocation::Allocate(size))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return operator new(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (testallocation::FailNothrowFrom != 0 && size >= testallocation::FailNothrowFrom)
        return nullptr;
    return testallocation::Allocate(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
