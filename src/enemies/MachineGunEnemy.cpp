#include "enemies/MachineGunEnemy.h"

#include "profile/GameManager.h"
#include "weapons/WeaponsPool.h"

// The recoil and the gun sounds are other subsystems' components; the post drives them when they are
// part of the build.
#if __has_include("effects/RepoundEffect.h")
#include "effects/RepoundEffect.h"
#define IRONRACE_HAS_RECOIL 1
#endif
#if __has_include("audio/RandomClip.h")
#include "audio/RandomClip.h"
#define IRONRACE_HAS_RANDOM_CLIP 1
#endif

namespace ironrace {

void MachineGunEnemy::NewBullet() {
  auto* pool = WeaponsPool::Instance();
  if (!pool || Heads.empty()) return;
  Bullet* shot = pool->NextEnemyBullet();
  if (!shot) return;
  InstantiateBullet(shot, Heads[static_cast<std::size_t>(currentHead) % Heads.size()]);
  Play3DClipRandom("bullet2");
  PlayFireEffect(currentHead);
  currentHead = (currentHead + 1) % 2;
}

void MachineGunEnemy::PlayFireEffect(int index) {
  [[maybe_unused]] const auto i = static_cast<std::size_t>(index);
#ifdef IRONRACE_HAS_RECOIL
  if (i < muzzles.size() && muzzles[i]) muzzles[i]->Play();
#endif
#ifdef IRONRACE_HAS_RANDOM_CLIP
  if (i < GunSound.size() && GunSound[i]) GunSound[i]->Play();
#endif
}

void MachineGunEnemy::Die() {
  if (currentState == State::Dead) return;
  Play3DClip("explosion");
  if (GameManager::Instance) GameManager::Instance->Result.CannonsDestroyed += 1;
  currentState = State::Dead;
  StaticGunDeath();
}

}  // namespace ironrace
