#include "enemies/TowerEnemy.h"

#include "profile/GameManager.h"
#include "weapons/WeaponsPool.h"

// The recoil is another subsystem's component; the tower drives it when it is part of the build.
#if __has_include("effects/RepoundEffect.h")
#include "effects/RepoundEffect.h"
#define IRONRACE_HAS_RECOIL 1
#endif

namespace ironrace {

void TowerEnemy::NewBullet() {
  auto* pool = WeaponsPool::Instance();
  if (!pool) return;
  for (engine::SceneObject* head : Heads) {
    Missile* missile = pool->NextEnemyMissile();
    if (!missile) continue;
    InstantiateBullet(missile, head);
    Play3DClipRandom("missle");
  }
#ifdef IRONRACE_HAS_RECOIL
  if (Effect) Effect->Play();
#endif
}

void TowerEnemy::Die() {
  if (currentState == State::Dead) return;
  currentState = State::Dead;
  Play3DClip("explosion");
  if (GameManager::Instance) GameManager::Instance->Result.HeavyCannonDestroyed += 1;
  StaticGunDeath();
}

}  // namespace ironrace
