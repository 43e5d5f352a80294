/*
 * Launches a pooled missile from each head in one volley, with a single recoil for all, and counts
 * the tower's destruction once.
 */
#include "enemies/TowerEnemy.h"

#include "profile/GameManager.h"
#include "weapons/WeaponsPool.h"

#include "effects/RepoundEffect.h"

namespace ironrace {

void TowerEnemy::NewBullet() {
  auto* pool = WeaponsPool::Instance();
  if (!pool) return;
  for (engine::SceneObject* head : Heads) {
    Missile* missile = pool->NextEnemyMissile();
    // A head without a missile is skipped; the others still fire.
    if (!missile) continue;
    InstantiateBullet(missile, head);
    Play3DClipRandom("missle");
  }
  if (Effect) Effect->Play();
}

void TowerEnemy::Die() {
  if (currentState == State::Dead) return;
  currentState = State::Dead;
  Play3DClip("explosion");
  if (GameManager::Instance) GameManager::Instance->Result.HeavyCannonDestroyed += 1;
  StaticGunDeath();
}

}  // namespace ironrace
