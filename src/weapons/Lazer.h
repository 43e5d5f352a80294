// A spinning beam: turns its object about its local z axis at 100 degrees per second.
#pragma once

#include "platform/core/engine.h"

namespace ironrace {

class Lazer : public engine::Component {
 public:
  static constexpr float DegreesPerSecond = 100;
  void Update() override;
};

}  // namespace ironrace
