#include "weapons/MachineBullet.h"

#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "profile/GameManager.h"
#include "tanks/Damagable.h"

namespace ironrace {

void MachineBullet::Fire(int lvl) {
  Bullet::Fire(lvl);
  if (rb) {
    rb->SetVelocity(engine::Vec3(0));
    rb->AddForce(object().forward() * speed);
  }
  if (bullet) bullet->SetActive(true);
}

void MachineBullet::OnTriggerEnter(engine::Collider& other) {
  if (Sparks) Sparks->Play();
  if (bullet) bullet->SetActive(false);
  StartRoutine(Retire());
  if (auto* target = other.object().GetComponentInParent<Damagable>()) {
    target->TakeHit(static_cast<float>(Damage));
    if (type == BulletType::TankBullet && GameManager::Instance) GameManager::Instance->Result.GatlingDamage += Damage;
  }
}

engine::Routine MachineBullet::Retire() {
  co_await engine::WaitSeconds(1.0f);
  Park();
}

}  // namespace ironrace
