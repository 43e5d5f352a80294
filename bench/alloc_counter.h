// Counts heap allocations of the whole process (operator new is replaced in alloc_counter.cpp).
#pragma once

#include <cstdint>

namespace benchsupport {
uint64_t Allocations();
// While on, every allocation writes a backtrace of its caller to standard error (addresses resolve with
// addr2line -f -C -e BINARY): how a stray allocation in a measured frame is found.
void TraceAllocations(bool on);
// While tracing is on, writes the line and a backtrace of its caller as an allocation does: for
// allocators that bypass operator new (the physics library's).
void TraceHere(const char* line);
}  // namespace benchsupport
