#include "platform/core/random.h"

namespace engine {

float Random::Range(float min, float max) {
  if (!(max > min)) return min;
  // An integer draw over [0, 2^24] reaches both ends exactly, unlike a half-open real distribution.
  constexpr uint32_t kSteps = 1u << 24;
  uint64_t k = gen_() % (uint64_t(kSteps) + 1);
  float t = static_cast<float>(k) / static_cast<float>(kSteps);
  float v = min + (max - min) * t;
  return v > max ? max : v;
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Rejection keeps the draw uniform for spans that do not divide 2^64.
  uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  uint64_t x;
  do x = gen_();
  while (x >= limit);
  return static_cast<int>(min + static_cast<int64_t>(x % span));
}

}  // namespace engine
