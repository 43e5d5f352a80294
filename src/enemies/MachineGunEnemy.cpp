/*
 * Fires one pooled bullet per shot from alternating heads, and counts the gun's destruction.
 * Recoil and sound are looked up by the index of the head that fired.
 */
#include "enemies/MachineGunEnemy.h"

#include "profile/GameManager.h"
#include "weapons/WeaponsPool.h"

#include "effects/RepoundEffect.h"
#include "audio/RandomClip.h"

namespace ironrace {

void MachineGunEnemy::NewBullet() {
  auto* pool = WeaponsPool::Instance();
  if (!pool || Heads.empty()) return;
  Bullet* shot = pool->NextEnemyBullet();
  if (!shot) return;
  InstantiateBullet(shot, Heads[static_cast<std::size_t>(currentHead) % Heads.size()]);
  Play3DClipRandom("bullet2");
  PlayFireEffect(currentHead);
  // Advances only after a shot, so a failed attempt keeps its head: 0, 1, 0.
  currentHead = (currentHead + 1) % 2;
}

void MachineGunEnemy::PlayFireEffect(int index) {
  [[maybe_unused]] const auto i = static_cast<std::size_t>(index);
  if (i < muzzles.size() && muzzles[i]) muzzles[i]->Play();
  if (i < GunSound.size() && GunSound[i]) GunSound[i]->Play();
}

void MachineGunEnemy::Die() {
  // Makes repeated calls harmless: the kill is counted once.
  if (currentState == State::Dead) return;
  Play3DClip("explosion");
  if (GameManager::Instance) GameManager::Instance->Result.CannonsDestroyed += 1;
  currentState = State::Dead;
  StaticGunDeath();
}

}  // namespace ironrace
