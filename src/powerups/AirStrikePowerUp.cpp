#include "powerups/AirStrikePowerUp.h"

#include <algorithm>

#include "battle/core/Battle.h"
#include "effects/EffectManager.h"
#include "enemies/Enemy.h"
#include "platform/physics/physics.h"
#include "powerups/GroundMarker.h"

namespace ironrace {

AirStrikePowerUp::AirStrikePowerUp() {
  hits_.reserve(engine::PhysicsWorld::kOverlapRoom);
  enemies_.reserve(engine::PhysicsWorld::kOverlapRoom);
}

void AirStrikePowerUp::Apply() {
  if (Battle* b = Driver()) b->StartPowerup(PowerUpTypes::AirStrike);
}

void AirStrikePowerUp::MouseDown(const engine::Vec3& Position) {
  if (!powerUpCircle) return;
  powerUpCircle->Show();
  powerUpCircle->object().SetPosition(Position);
}

void AirStrikePowerUp::Apply(const engine::Vec3& Position) { StartRoutine(Strike(Position)); }

engine::Routine AirStrikePowerUp::Strike(engine::Vec3 position) {
  co_await engine::WaitSeconds(kDelay);
  if (auto* fx = EffectManager::Instance())
    // The missile keeps the point it falls on: a capture this small is held without an allocation.
    fx->AirStrikeMissle.Play(position, [this, missile = &fx->AirStrikeMissle] {
      const engine::Vec3 at = missile->staticPosition;
      Impact(at);
    });
  else
    Impact(position);
  if (powerUpCircle) powerUpCircle->Hide();
}

void AirStrikePowerUp::Impact(const engine::Vec3& position) {
  Play3DClip("AirStrike", position);
  engine::PhysicsWorld::Of(engine()).OverlapSphere(position, kRadius, engine::layers::kAll, hits_);
  // One hit per enemy, however many colliders it has; refs, as a hit may destroy an enemy.
  enemies_.clear();
  for (auto* c : hits_) {
    Enemy* e = c ? c->object().GetComponentInParent<Enemy>() : nullptr;
    if (e && std::none_of(enemies_.begin(), enemies_.end(), [e](const engine::Ref<Enemy>& r) { return r == e; }))
      enemies_.emplace_back(e);
  }
  for (auto& r : enemies_)
    if (Enemy* e = r.get()) e->TakeHit(Buff);
  enemies_.clear();
}

}  // namespace ironrace
