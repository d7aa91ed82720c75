// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How much memory the machine has, for budgets that scale with it.

#include <cstdint>

namespace platform {

// The physical memory in bytes; 0 when the system does not tell.
uint64_t PhysicalMemoryBytes();

} // namespace platform
