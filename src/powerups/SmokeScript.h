// A smoke cloud: for 10 s, and through its 2 s fade, the local player's tank inside it takes Buff percent
// less damage. Clouds are pooled: Play takes one for a use and it parks itself when it is over.
#pragma once

#include "platform/core/routine.h"
#include "platform/core/object.h"

namespace engine {
class Collider;
class ParticleSystem;
}  // namespace engine

namespace ironrace {

class PlayerTank;

class SmokeScript : public engine::Component {
 public:
  static constexpr float kActive = 10, kFade = 2;

  float time = 10;          // declared lifetime; the routine uses its own fixed 10 s
  float Buff = 0;           // percent
  bool isApplied = false;
  float factor = 0;         // Buff / 100
  PlayerTank* tank = nullptr;
  engine::ParticleSystem* particles = nullptr;

  // Takes the cloud for a use at `position` with strength `buff`.
  void Play(const engine::Vec3& position, float buff);
  bool Busy() const { return object().activeSelf(); }

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnDisable() override;

 private:
  void GiveBack();
  engine::Routine Life();
};

}  // namespace ironrace
