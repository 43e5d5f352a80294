// On the napalm strike's flames: every particle collision with something damageable deals 1.
#pragma once

#include "platform/core/engine.h"

namespace ironrace {

class Napalm : public engine::Component {
 public:
  int level = 1;  // not used

  void OnParticleCollision(engine::SceneObject& other) override;
};

}  // namespace ironrace
