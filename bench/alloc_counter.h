// Counts heap allocations of the whole process (operator new is replaced in alloc_counter.cpp).
#pragma once

#include <cstdint>

namespace benchsupport {
uint64_t Allocations();
}  // namespace benchsupport
