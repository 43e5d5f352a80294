// The battle's projectile pool: every pooled projectile is created once when the battle scene starts,
// parked far above the scene, and handed out on demand, the player's charged shells included (a shell is
// copied from the template only when every pooled one is in flight).
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "weapons/MachineBullet.h"
#include "weapons/Missile.h"
#include "weapons/ProtonMissle.h"

namespace ironrace {

class WeaponsPool : public engine::Component {
 public:
  static constexpr int numberOfBullets = 50;
  static constexpr int numberOfEnemiesBullets = 100;
  static constexpr int numberOfEnemiesMissiles = 10;
  // A shell lives until its impact plus 1 s; the tank fires one every few seconds at most.
  static constexpr int numberOfShells = 6;

  engine::Template BulletTemplate;   // the player's bullet (a MachineBullet of kind TankBullet)
  engine::Template EnemyTemplate;    // the enemies' bullet (a MachineBullet)
  engine::Template MissileTemplate;  // the towers' missile (a Missile)
  engine::Template ProtonTemplate;   // the charged shell

  std::vector<MachineBullet*> tanksBullets;
  std::vector<MachineBullet*> enemiesBullets;
  std::vector<Missile*> enemiesMissiles;
  std::vector<ProtonMissle*> shells;
  int tankBulletIndex = 0;   // last index handed out
  int enemyBulletIndex = 0;

  // The pool once it has started; before that logs "Weapons Pool Not Initialized..." and returns null.
  static WeaponsPool* Instance();

  // The next bullet of the ring, activated. The rings cycle whether or not a bullet is still flying.
  Bullet* NextTankBullet();
  Bullet* NextEnemyBullet();
  // The first missile not in use, activated; null (and an error logged) when all are in use.
  Missile* NextEnemyMissile();
  // A parked charged shell, activated at `position` facing `rotation`; a fresh copy of the template when
  // all are in flight; null without a template.
  ProtonMissle* NextShell(const engine::Vec3& position, const engine::Quat& rotation);

  // Fills `list` with `count` copies of `tmpl`, parked and inactive, each with `damage`.
  template <class T>
  void CreateWeapon(const engine::Template& tmpl, std::vector<T*>& list, int count, int damage);

  // Fills the three pools (damages from the local profile and the arena rank), then sets the instance.
  void Start() override;
  void OnDestroy() override;

 private:
  static inline WeaponsPool* instance_ = nullptr;
};

}  // namespace ironrace
