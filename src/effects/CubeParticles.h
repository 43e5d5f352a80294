// The debris pool: child cubes with rigid bodies, thrown and parked again after their life time.
#pragma once

#include <vector>

#include "effects/CubeEffectParams.h"
#include "platform/core/engine.h"

namespace ironrace {

class CubeParticles : public engine::Component {
 public:
  std::vector<engine::SceneObject*> cubes;
  int currentIndex = 0;
  float LifeTime = 3;

  void Start() override;
  void Emit(const engine::Vec3& position, const engine::Vec3& direction, const CubeEffectParams& effectParams);
  engine::Routine RemoveParticles(int index, float time);
};

}  // namespace ironrace
