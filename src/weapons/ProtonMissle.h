// The charged shell the player's tank fires when a charged attack is released: flies straight ahead,
// drops under gravity, and on its first trigger contact explodes, damages what it hit and goes. A shell of
// the projectile pool goes back to its parking place; any other copy is destroyed.
#pragma once

#include "platform/core/engine.h"

namespace engine {
class ParticleSystem;
class TrailRenderer;
class Collider;
}  // namespace engine

namespace ironrace {

class ProtonMissle : public engine::Component {
 public:
  // Below this height a shell that never met anything is removed.
  static constexpr float kFloor = -50.0f;

  engine::ParticleSystem* explosion = nullptr;
  float range = 50;
  engine::Vec3 explosionOffset{0};
  engine::SceneObject* Bullet = nullptr;      // the body, scaled by the charge
  engine::TrailRenderer* trail = nullptr;
  float speed = 0;                            // forward units per second, set by Fire
  int Damage = 2;                             // set by Fire
  engine::SceneObject* BulletHead = nullptr;  // hidden on impact
  bool active = false;
  engine::Vec3 velocity{0};                   // falling velocity from gravity
  bool pooled = false;                        // belongs to the projectile pool: parked, not destroyed

  void Awake() override;
  // Back to the pool's parking place, inactive (a pooled shell's end).
  void Park();
  // The shell's end: parked or destroyed, after `delay` seconds.
  void Remove(float delay);

  // `level` is not used; `size` is the charge scale (above 1).
  void Fire(int level, float speedValue, float size);
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

// The shell's object tree: a trigger sphere on the projectile layer, the body, the head and the blast.
engine::Template MakeProtonTemplate();

}  // namespace ironrace
