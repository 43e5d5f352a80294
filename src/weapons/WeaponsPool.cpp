/*
 * Fills the projectile lists once in Start and then lends projectiles out by two different rules.
 * Bullets go round a ring that takes the next slot without asking whether it is still in flight,
 * while shells and missiles are searched from the front for a free one. A shell is free when its
 * object is inactive, a missile when its `used` flag is off. Start publishes the instance last, so
 * callers of Instance get a pool that is already filled, and OnDestroy withdraws it.
 */
#include "weapons/WeaponsPool.h"

#include "platform/render/particles.h"

#include <cmath>

#include "battle/core/EnemyPower.h"
#include "platform/core/log.h"
#include "profile/GameManager.h"
#include "profile/Player.h"

namespace ironrace {

namespace {

// Enemy projectile damages before the arena multiplier.
constexpr int kEnemyBulletDamage = 10;
constexpr int kEnemyMissileDamage = 100;

// Activates and returns the bullet after `last` in the ring, remembering it.
Bullet* NextInRing(std::vector<MachineBullet*>& ring, int& last) {
  if (ring.empty()) return nullptr;
  // `last` starts at 0, so the first bullet handed out is slot 1; with 50 bullets, 49 gives 50,
  // which wraps to slot 0.
  int index = last + 1;
  if (index >= static_cast<int>(ring.size())) index = 0;
  last = index;
  MachineBullet* b = ring[static_cast<std::size_t>(index)];
  b->object().SetActive(true);
  return b;
}

}  // namespace

WeaponsPool* WeaponsPool::Instance() {
  if (!instance_) engine::log::Error("Weapons Pool Not Initialized...");
  return instance_;
}

template <class T>
void WeaponsPool::CreateWeapon(const engine::Template& tmpl, std::vector<T*>& list, int count, int damage) {
  if (!tmpl) {
    engine::log::Error("WeaponsPool: no template to fill a pool of " + std::to_string(count));
    return;
  }
  list.reserve(list.size() + static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    engine::SceneObject* copy = engine().Instantiate(tmpl, kParkingPlace, engine::math::Identity());
    // Inactive is also what NextShell reads as free, so a shell left active here could not be
    // lent.
    copy->SetActive(false);
    // Its sparks and trails first play mid-battle: their buffers are sized now.
    engine::ParticleSystem::ReserveIn(*copy);
    T* projectile = copy->GetComponent<T>();
    if (!projectile) {
      // Further copies would come from the same template, so filling stops and the list keeps what
      // it had.
      engine::log::Error("WeaponsPool: template \"" + tmpl.name + "\" has no projectile of the pool's kind");
      engine().DestroyImmediate(copy);
      return;
    }
    list.push_back(projectile);
    projectile->Damage = damage;
  }
}

// The template's body is in this file, so other files can link CreateWeapon for these three kinds.
template void WeaponsPool::CreateWeapon<MachineBullet>(const engine::Template&, std::vector<MachineBullet*>&, int, int);
template void WeaponsPool::CreateWeapon<Missile>(const engine::Template&, std::vector<Missile*>&, int, int);
template void WeaponsPool::CreateWeapon<ProtonMissle>(const engine::Template&, std::vector<ProtonMissle*>&, int, int);

void WeaponsPool::Start() {
  // Without a session the profile is a new player's (level 0).
  const int level = GameManager::Instance ? GameManager::Instance->Me.GetLevel() : 0;
  // Rounded down to a whole number: 1.25 at some level would give 12.
  const int tankDamage = static_cast<int>(std::floor(Player::GetDamageAtLevel(level) * 10.0f));
  CreateWeapon(BulletTemplate, tanksBullets, numberOfBullets, tankDamage);

  const int m = ArenaEnemyPowerMultiplier().value_or(1);
  CreateWeapon(EnemyTemplate, enemiesBullets, numberOfEnemiesBullets, kEnemyBulletDamage * m);
  CreateWeapon(MissileTemplate, enemiesMissiles, numberOfEnemiesMissiles, kEnemyMissileDamage * m);
  if (ProtonTemplate) {
    CreateWeapon(ProtonTemplate, shells, numberOfShells, 2);
    // The mark makes these shells park at their end; NextShell's extra copies stay unmarked and
    // are destroyed.
    for (ProtonMissle* s : shells) s->pooled = true;
  }
  instance_ = this;
}

void WeaponsPool::OnDestroy() {
  // A pool that started later has taken the slot and must keep it.
  if (instance_ == this) instance_ = nullptr;
}

Bullet* WeaponsPool::NextTankBullet() { return NextInRing(tanksBullets, tankBulletIndex); }

Bullet* WeaponsPool::NextEnemyBullet() { return NextInRing(enemiesBullets, enemyBulletIndex); }

ProtonMissle* WeaponsPool::NextShell(const engine::Vec3& position, const engine::Quat& rotation) {
  for (ProtonMissle* s : shells) {
    if (s->object().activeSelf()) continue;
    s->object().SetPositionAndRotation(position, rotation);
    s->object().SetActive(true);
    return s;
  }
  if (!ProtonTemplate) return nullptr;
  engine::SceneObject* copy = engine().Instantiate(ProtonTemplate, position, rotation);
  return copy ? copy->GetComponent<ProtonMissle>() : nullptr;
}

Missile* WeaponsPool::NextEnemyMissile() {
  for (Missile* m : enemiesMissiles) {
    // This method leaves `used` as it is, so the same missile can be returned again until its flag
    // is set.
    if (!m->used) {
      m->object().SetActive(true);
      return m;
    }
  }
  engine::log::Error("Not enough missiles for every enemy");
  return nullptr;
}

}  // namespace ironrace
