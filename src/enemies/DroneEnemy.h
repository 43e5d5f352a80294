// The attack drone: released by a drone building, it turns toward the player's tank, flies at it and
// explodes on contact. It cannot be hurt before it starts moving.
#pragma once

#include "enemies/Enemy.h"

namespace engine {
class ParticleSystem;
}

namespace ironrace {

class DroneEnemy : public Enemy {
 public:
  // Start health before the arena multiplier.
  static constexpr float BaseHealth = 50;

  float speed = 50;                        // units per second
  float rotationSpeed = 1;                 // fraction of the turn toward the tank per second
  engine::Quat startingRot{1, 0, 0, 0};    // rotation when the drone started
  float StartDamage = 100;                 // damage of the explosion on contact
  float rotTimer = 0;                      // progress of the turn, 0 to 1 and beyond
  engine::ParticleSystem* explosion = nullptr;
  bool startedMoving = false;              // until set, hits do nothing
  bool attackNow = false;                  // set by the building
  // Held in its building's pool: it parks itself once started, and at its death parks again instead of
  // being destroyed (its explosion, detached from it, stays in the scene).
  bool pooled = false;
  engine::Vec3 explosionOffset{0, 0, 0};   // where the detached explosion of a pooled drone goes

  using Enemy::Attack;
  // attackNow = true; opponentTank = tank.
  void Attack(TankTarget* tank);
  // A pooled drone leaves its building: full health, turning toward `tank` from this place and rotation.
  void Launch(const engine::Vec3& position, const engine::Quat& rotation, TankTarget* tank);
  bool parked() const { return pooled && !object().activeSelf(); }

  using Damagable::TakeHit;
  // Ignored until the drone moves; a shot-down drone counts once in DronesDestroyed.
  void TakeHit(float damage) override;
  void Die() override;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void Explode();
};

}  // namespace ironrace
