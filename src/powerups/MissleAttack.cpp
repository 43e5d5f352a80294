/*
 * Marks the living enemies around the local tank, then on a tap launches the missile and clears
 * the marks.
 */
#include "powerups/MissleAttack.h"

#include "effects/EffectManager.h"
#include "enemies/EnemiesManager.h"
#include "enemies/Enemy.h"
#include "platform/physics/physics.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

// The buffer is reused by every Apply; reserving it here spares growing it for up to kOverlapRoom
// hits.
MissleAttack::MissleAttack() { hits_.reserve(engine::PhysicsWorld::kOverlapRoom); }

void MissleAttack::Apply() {
  PlayerTank* p = Player();
  if (!p) return;
  engine::PhysicsWorld::Of(engine()).OverlapSphere(p->object().position(), kRadius, Layer, hits_);
  for (auto* c : hits_) {
    // The collider may sit on a child object, so the enemy is looked up through its parents.
    Enemy* e = c ? c->object().GetComponentInParent<Enemy>() : nullptr;
    // One mark per enemy, and none on an enemy already dead.
    if (e && !e->IsDead() && !e->InitTarget) e->ShowTarget();
  }
}

void MissleAttack::Shoot(Enemy* enemy) {
  if (!enemy) return;
  if (auto* fx = EffectManager::Instance()) fx->ShootSniper(enemy);
  if (auto* enemies = EnemiesManager::Instance()) enemies->HideTargets();
  PlayClip("Sniper");
}

}  // namespace ironrace
