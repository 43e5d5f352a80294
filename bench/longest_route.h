// The route the benchmarks load: the longest of the battle content, by the length of its legs.
#pragma once

#include "scenes/BattleContent.h"

namespace benchsupport {

inline int LongestRoute(const ironrace::BattleContent& c) {
  int best = 1;
  float bestLength = 0;
  for (std::size_t i = 1; i < c.routes.size(); ++i) {
    float length = 0;
    engine::Vec3 at = c.routes[i].start;
    for (auto& p : c.routes[i].points) {
      length += engine::math::Distance(at, p);
      at = p;
    }
    if (length > bestLength) {
      bestLength = length;
      best = static_cast<int>(i);
    }
  }
  return best;
}

}  // namespace benchsupport
