// GhostTankScript: the remote opponent's tank in an online battle. It has no route logic and no weapons;
// the opponent's state stream moves it and feeds its health bar, and the local player's attacks show
// their look on it (flames, slow-down cloud) while the real effect happens on the opponent's device.
#pragma once

#include <vector>

#include "battle/core/Damagable.h"
#include "platform/core/routine.h"

namespace engine {
class ParticleSystem;
class AudioSource;
}  // namespace engine

namespace ironrace {

class HealthBar;

class GhostTankScript : public Damagable {
 public:
  engine::ParticleSystem* SlowDownEffect = nullptr;
  std::vector<engine::ParticleSystem*> FireParticles;
  bool onFire = false;
  float fireTimer = 0;
  engine::AudioSource* FireSound = nullptr;
  HealthBar* healthUI = nullptr;
  // Health fraction last received from the opponent's stream.
  float shownHealth = 1;

  // Hits on the ghost never reach the opponent; reaching 0 does nothing.
  void Die() override {}
  void SetHealth(float health);
  void OnFire();
  void PlaySlowEffect(float time);

  void Awake() override;
  void Start() override;

 private:
  void stopSlowEffect();
  engine::Routine Flames();
};

}  // namespace ironrace
