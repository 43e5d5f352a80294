#include "enemies/StaticGun.h"

#include "battle/core/Layers.h"
#include "battle/core/TankTarget.h"
#include "effects/EffectManager.h"
#include "platform/physics/physics.h"
#include "weapons/Bullet.h"

namespace ironrace {

namespace {
// The gun aims at a point this far above the target's origin.
const engine::Vec3 kAimRaise{0.0f, 1.0f, 0.0f};
// Seconds of the target's motion the gun leads its aim by.
constexpr float kLeadSeconds = 0.25f;
// The upper body is on target when its forward is this close to the aim direction.
constexpr float kOnTarget = 0.01f;
// The gun engages what stands within this angle of its forward, until it has locked on.
constexpr float kFieldOfFire = 90.0f;
// Where a destroyed gun's explosion sits above its base.
const engine::Vec3 kExplosionRaise{0.0f, 1.5f, 0.0f};
}  // namespace

void StaticGun::Update() {
  EnemyFrameStep();
  UpdateHealth();
  if (currentState == State::Active) Engage();
}

void StaticGun::Engage() {
  TankTarget* tank = opponentTank;
  if (!tank || tank->Ignore || !tank->IsMoving()) return;
  engine::SceneObject* target = TargetAttack.get();
  if (!target) target = &tank->object();

  engine::SceneObject& self = object();
  const engine::Vec3 v = target->position() - self.position() + kAimRaise;
  const float distance = engine::math::Magnitude(v);
  if (!(distance < attackDistance)) return;

  if (engine::math::Angle(v, self.forward()) < kFieldOfFire || Lock) {
    const engine::Ray ray{self.position(), engine::math::Normalized(v)};
    const auto hit = engine::PhysicsWorld::Of(engine()).Raycast(ray, distance, layers::GunSightMask);
    if (!hit) return;
    if (!Lock) ShowWarning();
    Lock = true;
    if (hit->object() && IsPartOf(*hit->object(), *target)) {
      const float dt = engine::DeltaTime();
      const engine::Vec3 aim = target->position() + target->forward() * tank->CurrentSpeed * kLeadSeconds;
      engine::SceneObject& body = UpperBody ? *UpperBody : self;
      const engine::Vec3 toAim = engine::math::Normalized(aim - body.position());
      const engine::Quat goal = engine::math::LookRotation(toAim);
      const engine::Quat turned = engine::math::RotateTowards(body.rotation(), goal, dt * engine::math::kRad2Deg);
      body.SetRotation(engine::math::Slerp(turned, goal, dt));
      if (engine::math::Magnitude(body.forward() - toAim) < kOnTarget) {
        fireTimer += dt;
        if (fireTimer >= fireRate) {
          NewBullet();
          fireTimer -= fireRate;
        }
      }
    } else if (TargetAttack) {
      TargetAttack = nullptr;
    }
  } else if (TargetAttack) {
    TargetAttack = nullptr;
    HideWarning();
  }
}

void StaticGun::InstantiateBullet(Bullet* projectile, const engine::SceneObject* source) {
  if (!projectile || !source) return;
  projectile->object().SetPositionAndRotation(source->position(), source->rotation());
  projectile->Fire(level);
}

void StaticGun::StaticGunDeath() {
  RemoveFromManager();
  const engine::Vec3 position = object().position();
  if (auto* effects = EffectManager::Instance()) {
    effects->GunExploded(position + kExplosionRaise);
    effects->ShowEnergy(position, Energy);
  }
  EnemyDeath();
}

void StaticGun::ShowWarning() {
  if (HealthUI) HealthUI->ShowWarning();
}

void StaticGun::HideWarning() {
  if (HealthUI) HealthUI->HideWarning();
}

}  // namespace ironrace
