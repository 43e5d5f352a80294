#include "platform/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace engine::bullet_memory {

namespace {

// Each block starts with a header naming its size class; what Bullet sees follows it, 16-byte aligned.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kGranule = 16;
// Recycled up to 2 KiB, which holds the broadphase's walk stacks (made and freed at each new proxy and
// query) in a scene of a few thousand objects; larger blocks go straight to the heap.
constexpr std::size_t kClasses = 129;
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

// The header before what Bullet sees: the size class, and where the block starts (an over-aligned one
// starts before the header).
struct Header {
  uint32_t tag;
  unsigned char* raw;
};
static_assert(sizeof(Header) <= kHeader);

void* Hand(unsigned char* raw, unsigned char* user, uint32_t tag) {
  const Header h{tag, raw};
  std::memcpy(user - kHeader, &h, sizeof h);
  return user;
}

// Bullet asks with the alignment it needs (16 for nearly everything): asked here, not padded by
// Bullet's own aligned wrapper, a block's size class is the object's size, so blocks can be stocked for
// objects known ahead (Reserve).
void* Allocate(std::size_t size, int alignment) {
  Pool& p = ThePool();
  const std::size_t align = alignment > 0 ? static_cast<std::size_t>(alignment) : 1;
  const std::size_t cls = (size + kGranule - 1) / kGranule;
  const bool pooled = cls < kClasses && align <= kGranule;
  std::lock_guard lock(p.mu);
  ++p.stats.requests;
  if (pooled && p.free[cls]) {
    FreeBlock* b = p.free[cls];
    p.free[cls] = b->next;
    auto* raw = reinterpret_cast<unsigned char*>(b);
    return Hand(raw, raw + kHeader, static_cast<uint32_t>(cls));
  }
  ++p.stats.fresh;
  if (FreshHook hook = p.hook.load(std::memory_order_relaxed)) hook(size);
  if (pooled) {
    auto* raw = static_cast<unsigned char*>(std::malloc(kHeader + (cls ? cls : 1) * kGranule));
    return raw ? Hand(raw, raw + kHeader, static_cast<uint32_t>(cls)) : nullptr;
  }
  const std::size_t pad = align > kGranule ? align : 0;
  auto* raw = static_cast<unsigned char*>(std::malloc(kHeader + pad + (size ? size : 1)));
  if (!raw) return nullptr;
  auto user = reinterpret_cast<std::uintptr_t>(raw + kHeader);
  if (pad) user = (user + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
  return Hand(raw, reinterpret_cast<unsigned char*>(user), kLarge);
}

void* AllocateUnaligned(std::size_t size) { return Allocate(size, static_cast<int>(kGranule)); }

void Release(void* ptr) {
  if (!ptr) return;
  Header h;
  std::memcpy(&h, static_cast<unsigned char*>(ptr) - kHeader, sizeof h);
  if (h.tag == kLarge) {
    std::free(h.raw);
    return;
  }
  Pool& p = ThePool();
  std::lock_guard lock(p.mu);
  auto* b = reinterpret_cast<FreeBlock*>(h.raw);
  b->next = p.free[h.tag];
  p.free[h.tag] = b;
}

// Before main, so every block Bullet ever frees was handed out here.
const bool kInstalled = [] {
  btAlignedAllocSetCustom(AllocateUnaligned, Release);
  btAlignedAllocSetCustomAligned(Allocate, Release);
  return true;
}();

}  // namespace

bool Installed() { return kInstalled; }

void SetFreshHook(FreshHook hook) { ThePool().hook.store(hook, std::memory_order_relaxed); }

void Reserve(std::size_t size, int count) {
  const std::size_t cls = (size + kGranule - 1) / kGranule;
  if (cls >= kClasses || count <= 0) return;
  Pool& p = ThePool();
  std::lock_guard lock(p.mu);
  for (int i = 0; i < count; ++i) {
    auto* b = static_cast<FreeBlock*>(std::malloc(kHeader + (cls ? cls : 1) * kGranule));
    if (!b) return;  // stocking ahead is a help, not a need: Bullet asks again when it must
    b->next = p.free[cls];
    p.free[cls] = b;
    ++p.stats.stocked;
  }
}

Stats Read() {
  Pool& p = ThePool();
  std::lock_guard lock(p.mu);
  return p.stats;
}

}  // namespace engine::bullet_memory
