#include "weapons/Bullet.h"

#include "platform/physics/physics.h"

namespace ironrace {

void Bullet::Awake() { rb = object().GetComponent<engine::RigidBody>(); }

void Bullet::Update() {
  if (!used) return;
  deactivationTimer += engine::DeltaTime();
  if (deactivationTimer >= TimeToDeactivate) Deactivate();
}

void Bullet::Deactivate() {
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
  object().SetPosition(kParkingPlace);
  used = false;
  if (rb) rb->SetVelocity(engine::Vec3(0));
  object().SetActive(false);
}

void Bullet::CancelRetire() { StopAllRoutines(); }

}  // namespace ironrace
