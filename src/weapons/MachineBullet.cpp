/*
 * Launches a pooled bullet with one push and handles its contacts, leaving the timing to Bullet.
 */
#include "weapons/MachineBullet.h"

#include "battle/core/Damagable.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "profile/GameManager.h"

namespace ironrace {

namespace {
// Seconds a bullet flies on, invisible, after a hit before it is parked.
constexpr float kRetireSeconds = 1.0f;
}  // namespace

void MachineBullet::Fire(int lvl) {
  Bullet::Fire(lvl);
  if (rb) {
    // Deactivate does not clear the velocity, so an old flight would otherwise add to the new
    // push.
    rb->SetVelocity(engine::Vec3(0));
    rb->AddForce(object().forward() * speed);
  }
  if (bullet) bullet->SetActive(true);
}

void MachineBullet::OnTriggerEnter(engine::Collider& other) {
  if (Sparks) Sparks->Play();
  // Hides only the visible child; the root must stay active for Update to count down the wait.
  if (bullet) bullet->SetActive(false);
  RetireAfter(kRetireSeconds);
  if (auto* target = other.object().GetComponentInParent<Damagable>()) {
    target->TakeHit(static_cast<float>(Damage));
    if (type == BulletType::TankBullet && GameManager::Instance) GameManager::Instance->Result.GatlingDamage += Damage;
  }
}


}  // namespace ironrace
