#include "weapons/Missile.h"

#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "tanks/Tank.h"

namespace ironrace {

namespace {
// The upward push that makes a tower's shot arc.
const engine::Vec3 kLift{0.0f, 100.0f, 0.0f};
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
  StartRoutine(Retire());
  if (other.object().tag != "Tank") return;
  if (auto* tank = other.object().GetComponentInParent<Tank>()) {
    tank->DroneExplosion();
    tank->AddForce(object().position());
    tank->TakeHit(static_cast<float>(Damage));
  }
}

engine::Routine Missile::Retire() {
  if (Bullet) Bullet->SetActive(false);
  if (rb) rb->SetVelocity(engine::Vec3(0));
  co_await engine::WaitSeconds(3.0f);
  Park();
}

}  // namespace ironrace
