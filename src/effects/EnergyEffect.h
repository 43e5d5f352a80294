// One energy orb: grows and spins for 0.7 s, then flies to the player's tank and pays its energy once.
#pragma once

#include "platform/core/engine.h"

namespace engine {
class ParticleSystem;
}

namespace ironrace {

class EnergyEffect : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> target;     // the player's tank, found when the orb first starts
  bool once = false;
  engine::Vec3 original{0};
  float timer = 0;
  engine::ParticleSystem* particles = nullptr;
  int energy = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void PlayEffect(const engine::Vec3& start, int energy);
  void Disable();
};

}  // namespace ironrace
