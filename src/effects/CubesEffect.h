// The rising-cubes ripple: every child stretches up for a quarter turn of its timer (the near ones the
// highest), then sinks back ever faster.
#pragma once

#include "platform/core/object.h"

namespace ironrace {

class CubesEffect : public engine::Component {
 public:
  float timer = 0;
  float speed = 0;
  void Update() override;
};

}  // namespace ironrace
