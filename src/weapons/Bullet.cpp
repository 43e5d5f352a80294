/*
 * Runs a pooled projectile's life: Fire arms it, Update counts its time, and Deactivate or Park
 * ends it. Only Park also moves it away and stops its body.
 */
#include "weapons/Bullet.h"

#include "platform/physics/physics.h"

namespace ironrace {

void Bullet::Awake() { rb = object().GetComponent<engine::RigidBody>(); }

void Bullet::Update() {
  const float dt = engine::DeltaTime();
  if (retireIn_ >= 0) {
    retireIn_ -= dt;
    if (retireIn_ <= 0) {
      retireIn_ = -1;
      Park();
      return;
    }
  }
  if (!used) return;
  deactivationTimer += dt;
  if (deactivationTimer >= TimeToDeactivate) Deactivate();
}

void Bullet::RetireAfter(float seconds) {
  // With 0.4 s left, a new request for 1 s is ignored; a request for 0.2 s replaces it.
  if (retireIn_ < 0 || seconds < retireIn_) retireIn_ = seconds;
}

void Bullet::Deactivate() {
  CancelRetire();
  used = false;
  object().SetActive(false);
}

void Bullet::Fire(int lvl) {
  CancelRetire();
  used = true;
  deactivationTimer = 0;
  level = lvl;
}

void Bullet::Park() {
  CancelRetire();
  object().SetPosition(kParkingPlace);
  used = false;
  if (rb) rb->SetVelocity(engine::Vec3(0));
  object().SetActive(false);
}

}  // namespace ironrace
