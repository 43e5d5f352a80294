// A seeded random source with the ranges a game expects.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : gen_(seed) {}
  void Seed(uint64_t seed) { gen_.seed(seed); }
  // Uniform in [min, max], both ends included; min when max < min.
  float Range(float min, float max);
  // Uniform in [min, max), the maximum excluded; min when max <= min.
  int Range(int min, int max);
  // Uniform in [0, 1].
  float Value() { return Range(0.0f, 1.0f); }
  std::mt19937_64& generator() { return gen_; }

 private:
  std::mt19937_64 gen_;
};

}  // namespace engine
