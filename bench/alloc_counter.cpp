/*
 * Each replaced operator new adds one to a shared atomic counter before malloc serves the request,
 * so failed requests count too. While the trace flag is set, the same path writes up to 24 stack
 * frames to standard error. The count never goes down on delete, so callers subtract two readings.
 */
#include "alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<bool> g_trace{false};
// Per thread, so an allocation made while tracing cannot recurse into Trace, yet other threads
// still trace theirs.
thread_local bool t_inTrace = false;

void Trace(const char* line = nullptr) {
  if (!g_trace.load(std::memory_order_relaxed) || t_inTrace) return;
  t_inTrace = true;
  if (line) (void)!write(2, line, std::strlen(line));
  void* frames[24];
  const int n = backtrace(frames, 24);
  backtrace_symbols_fd(frames, n, 2);
  static const char kEnd[] = "--\n";
  (void)!write(2, kEnd, sizeof kEnd - 1);
  t_inTrace = false;
}
}  // namespace

namespace benchsupport {
void TraceHere(const char* line) { Trace(line); }
uint64_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }
void TraceAllocations(bool on) {
  // The first backtrace loads the unwinder, which allocates: do it before tracing starts.
  void* warm[2];
  backtrace(warm, 2);
  g_trace.store(on, std::memory_order_relaxed);
}
}  // namespace benchsupport

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  Trace();
  // malloc(0) may return null, which would throw here although memory is not exhausted.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single-object form, which counts it once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  Trace();
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
