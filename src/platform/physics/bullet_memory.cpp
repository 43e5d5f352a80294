#include "platform/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <new>

namespace engine::bullet_memory {

namespace {

// Each block starts with a header naming its size class; what Bullet sees follows it, 16-byte aligned.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 64;  // recycled up to 1 KiB; larger blocks go straight to the heap
constexpr uint32_t kLarge = 0xFFFFFFFFu;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex mu;  // Bullet runs on the main thread; the lock keeps other threads' engines safe too
  FreeBlock* free[kClasses] = {};
  Stats stats;
  std::atomic<FreshHook> hook{nullptr};
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // never destroyed: Bullet may free during static destruction
  return *pool;
}

void* Allocate(std::size_t size) {
  Pool& p = ThePool();
  const std::size_t cls = (size + kGranule - 1) / kGranule;
  std::lock_guard lock(p.mu);
  ++p.stats.requests;
  unsigned char* raw = nullptr;
  if (cls < kClasses && p.free[cls]) {
    FreeBlock* b = p.free[cls];
    p.free[cls] = b->next;
    raw = reinterpret_cast<unsigned char*>(b);
  } else {
    ++p.stats.fresh;
    if (FreshHook hook = p.hook.load(std::memory_order_relaxed)) hook(size);
    const std::size_t bytes = cls < kClasses ? cls * kGranule : size;
    raw = static_cast<unsigned char*>(std::malloc(kHeader + (bytes ? bytes : 1)));
    if (!raw) return nullptr;
  }
  const uint32_t tag = cls < kClasses ? static_cast<uint32_t>(cls) : kLarge;
  std::memcpy(raw, &tag, sizeof tag);
  return raw + kHeader;
}

void Release(void* ptr) {
  if (!ptr) return;
  unsigned char* raw = static_cast<unsigned char*>(ptr) - kHeader;
  uint32_t tag;
  std::memcpy(&tag, raw, sizeof tag);
  if (tag == kLarge) {
    std::free(raw);
    return;
  }
  Pool& p = ThePool();
  std::lock_guard lock(p.mu);
  auto* b = reinterpret_cast<FreeBlock*>(raw);
  b->next = p.free[tag];
  p.free[tag] = b;
}

// Before main, so every block Bullet ever frees was handed out here.
const bool kInstalled = [] {
  btAlignedAllocSetCustom(Allocate, Release);
  return true;
}();

}  // namespace

bool Installed() { return kInstalled; }

void SetFreshHook(FreshHook hook) { ThePool().hook.store(hook, std::memory_order_relaxed); }

Stats Read() {
  Pool& p = ThePool();
  std::lock_guard lock(p.mu);
  return p.stats;
}

}  // namespace engine::bullet_memory
