// A decorative stripe that bobs up and down: a random height, speed, reach and phase each, chosen when it
// starts.
#pragma once

#include "platform/core/object.h"

namespace ironrace {

class MovingStripes : public engine::Component {
 public:
  engine::Vec3 originalPos{0};
  float speed = 1;
  float Distance = 50;
  float StartPos = 0;

  void Start() override;
  void Update() override;
};

}  // namespace ironrace
