// The base of every pooled projectile: marks it in use, and retires it after its flight time.
//
// The projectile's scene object carries, besides this component, a RigidBody and a trigger collider.
#pragma once

#include "platform/core/engine.h"

namespace engine {
class RigidBody;
class ParticleSystem;
}

namespace ironrace {

// Only TankBullet hits count toward the battle's statistics.
enum class BulletType : int { EnemyBullet = 0, TankBullet = 1 };

class Bullet : public engine::Component {
 public:
  // Seconds of flight after which a projectile retires by itself.
  static constexpr float TimeToDeactivate = 10.0f;

  float speed = 0;                            // launch force along forward (tuning value)
  int Damage = 2;                             // dealt on a hit; stamped by the pool, and by the shooter
  BulletType type = BulletType::EnemyBullet;  // tuning value
  bool used = false;                          // in flight or exploding
  float deactivationTimer = 0;                // seconds since the last launch
  int level = 1;                              // level passed at launch; stored only
  engine::RigidBody* rb = nullptr;            // fetched on wake

  void Awake() override;
  void Update() override;

  // used = false; deactivates the scene object.
  virtual void Deactivate();
  // used = true, flight timer 0, level stored; derived kinds launch after this step.
  virtual void Fire(int level);

 protected:
  // Moves the projectile back to its parking place, still and unused.
  void Park();
  // After a hit: parks the projectile `seconds` from now. Several hits each start their own wait, and the
  // first to end parks it (which ends the rest), so only the earliest is kept: no allocation per hit.
  void RetireAfter(float seconds);
  // Drops the wait of an earlier shot, so a relaunched projectile is not parked mid-flight.
  void CancelRetire() { retireIn_ = -1; }

 private:
  float retireIn_ = -1;  // seconds until the pending retirement; negative when none
};

// Where parked projectiles wait, far above the scene.
inline const engine::Vec3 kParkingPlace{0.0f, 100000.0f, 0.0f};

}  // namespace ironrace
