// How a burst of debris cubes looks: how many, their sizes, life times and colours.
#pragma once

#include <vector>

#include "platform/core/math.h"

namespace ironrace {

struct CubeEffectParams {
  int Numbers = 0;
  float MinSize = 1, MaxSize = 1;
  float MinLifeTime = 1, MaxLifeTime = 1;
  std::vector<engine::Color> Colors;
};

}  // namespace ironrace
