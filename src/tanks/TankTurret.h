// TankTurret: a flat marker held in front of a tank's gun head.
#pragma once

#include "platform/core/object.h"

namespace ironrace {

class TankTurret : public engine::Component {
 public:
  engine::SceneObject* head = nullptr;  // the gun head
  float offset = 2;                     // units in front of the head

  void Update() override;
};

}  // namespace ironrace
