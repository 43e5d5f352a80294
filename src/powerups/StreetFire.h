// A burning patch of street: a fireball flies into its centre, the flames start, and every tank standing
// in the patch takes `damage` every `hitRate` seconds (the first hit at once). The flames stop after 10 s;
// the patch keeps hurting until its object is removed.
#pragma once

#include "platform/core/object.h"

namespace engine {
class Collider;
class ParticleSystem;
}  // namespace engine

namespace ironrace {

class StreetFire : public engine::Component {
 public:
  static constexpr float kBurnSeconds = 10;
  static constexpr float kFireBallSpeed = 50;

  engine::ParticleSystem* Fire = nullptr;  // carries an audio source
  engine::SceneObject* FireBall = nullptr;
  engine::ParticleSystem* Explosion = nullptr;
  bool firing = false;
  float hitRate = 0.5f;
  float timer = 0;
  float damage = 5;

  void Set(float damage, float hitRate);
  void stop();
  void disableFireBall();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerStay(engine::Collider& other) override;
};

}  // namespace ironrace
