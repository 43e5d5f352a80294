#include "weapons/Missile.h"

#include "battle/core/TankTarget.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"

namespace ironrace {

namespace {
// The upward push that makes a tower's shot arc.
const engine::Vec3 kLift{0.0f, 100.0f, 0.0f};
// Seconds an exploded missile waits, hidden, before it is parked.
constexpr float kRetireSeconds = 3.0f;
}  // namespace

void Missile::Fire(int lvl) {
  Bullet::Fire(lvl);
  if (rb) {
    rb->SetVelocity(engine::Vec3(0));
    rb->AddForce(object().forward() * speed);
    rb->AddForce(kLift);
  }
  if (Bullet) Bullet->SetActive(true);
  if (trail) trail->Clear();
}

void Missile::OnTriggerEnter(engine::Collider& other) {
  if (!used) return;
  if (explosion) explosion->Play();
  // Retire: the body hides and stops; it is parked 3 s later.
  if (Bullet) Bullet->SetActive(false);
  if (rb) rb->SetVelocity(engine::Vec3(0));
  RetireAfter(kRetireSeconds);
  if (other.object().tag != "Tank") return;
  if (auto* tank = other.object().GetComponentInParent<TankTarget>()) {
    tank->DroneExplosion();
    tank->AddForce(object().position());
    tank->TakeHit(static_cast<float>(Damage));
  }
}


}  // namespace ironrace
