// A breakable piece of scenery: takes hits by the base rule and bursts into cubes when it breaks.
#pragma once

#include "battle/core/Damagable.h"
#include "effects/EffectManager.h"

namespace ironrace {

class DestructableObject : public Damagable {
 public:
  DestructableObject() { Health = 100; HitEffect = true; }

  CubeEffectParams EffectParams;  // the cube burst shown when it breaks

  void Die() override;

 private:
  bool broken_ = false;
};

}  // namespace ironrace
