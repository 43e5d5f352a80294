// An effect missile of the power-ups: flies at 40 units per second to its aim, calls back on impact,
// plays its blast and shrinks away. Held and ticked by EffectManager, not a component.
#pragma once

#include <functional>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace engine {
class ParticleSystem;
}

namespace ironrace {

struct DirectMissle {
  engine::SceneObject* Missle = nullptr;   // the body, hidden while idle
  engine::ParticleSystem* Blast = nullptr; // impact effect (napalm: also the aim point)
  float Speed = 3;                         // shrink rate after impact, scale units per second
  int State = 0;                           // 0 idle, 1 flying, 2 fading
  std::function<void()> onCollide;
  engine::Ref<engine::SceneObject> Target;
  engine::Vec3 staticPosition{0};
  bool isTarget = false;

  // Follows `enemyTransform` (never cleared once set).
  void Play(engine::SceneObject* enemyTransform, std::function<void()> action);
  // Flies to a fixed point from 20 above and 5, 5 beside it.
  void Play(const engine::Vec3& markedPosition, std::function<void()> action);
  void Update();
};

}  // namespace ironrace
