// Turns its object about the vertical axis at RotationSpeed degrees per second.
#pragma once

#include "platform/core/object.h"

namespace ironrace {

class Rotator : public engine::Component {
 public:
  float RotationSpeed = 70;
  void Update() override;
};

}  // namespace ironrace
