// The recycling allocator under Bullet: blocks stocked ahead serve Bullet before the system heap does,
// and over-aligned and large requests come back aligned and are freed whole.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/physics/bullet_memory.h"

namespace {

namespace bm = engine::bullet_memory;

TEST(BulletMemory, StockedBlocksServeBeforeTheHeap) {
  constexpr std::size_t kSize = 984;  // a size class little else uses
  // Empty the class's free list first: earlier users may have left blocks in it.
  std::vector<void*> held;
  for (uint64_t fresh = bm::Read().fresh; bm::Read().fresh == fresh;) held.push_back(btAlignedAlloc(kSize, 16));

  const bm::Stats before = bm::Read();
  bm::Reserve(kSize, 3);
  EXPECT_EQ(bm::Read().stocked, before.stocked + 3);
  for (int i = 0; i < 3; ++i) held.push_back(btAlignedAlloc(kSize, 16));
  EXPECT_EQ(bm::Read().fresh, before.fresh) << "the three stocked blocks serve the next three requests";
  held.push_back(btAlignedAlloc(kSize, 16));
  EXPECT_EQ(bm::Read().fresh, before.fresh + 1);
  for (void* p : held) btAlignedFree(p);

  // Sizes past the recycled classes are not stocked: they go to the heap and back each time.
  bm::Reserve(64 * 1024, 4);
  EXPECT_EQ(bm::Read().stocked, before.stocked + 3);
}

TEST(BulletMemory, EveryRequestComesBackAlignedAndWhole) {
  struct Case {
    std::size_t size;
    int alignment;
  };
  for (const Case c : {Case{24, 16}, Case{100, 64}, Case{900, 128}, Case{5000, 16}, Case{70000, 64}, Case{0, 16}}) {
    void* p = btAlignedAlloc(c.size, c.alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % static_cast<std::uintptr_t>(c.alignment), 0u)
        << c.size << " bytes at " << c.alignment;
    std::memset(p, 0xAB, c.size);  // the whole block is Bullet's (ASan checks the bounds)
    btAlignedFree(p);
  }
}

}  // namespace
