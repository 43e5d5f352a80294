// Bullet's allocations go through a recycling allocator: small blocks that Bullet frees (the broadphase
// proxies and tree nodes of pooled projectiles going in and out of the world) are kept and handed out
// again, so a running battle asks the system heap for nothing. Installed before main.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine::bullet_memory {

struct Stats {
  uint64_t requests = 0;  // allocations Bullet asked for
  uint64_t fresh = 0;     // of those, the ones that had to come from the system heap
  uint64_t stocked = 0;   // blocks taken from the system heap ahead of need (Reserve)
};

Stats Read();
// Takes `count` blocks for objects of `size` bytes from the system heap now and keeps them for Bullet:
// how the world makes room, at build, for what Bullet will make when a parked object joins it.
void Reserve(std::size_t size, int count);
// Called (with the size asked for) for each request that goes to the system heap, from inside the
// allocator: a benchmark's way to find who grows Bullet's memory mid-battle. Null to stop.
using FreshHook = void (*)(std::size_t size);
void SetFreshHook(FreshHook hook);
// True once the allocator is in place (it is from before main); the world calls it so the allocator is
// linked into every program that uses physics.
bool Installed();

}  // namespace engine::bullet_memory
