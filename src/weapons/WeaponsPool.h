// The battle's projectile pool: every pooled projectile is created once when the battle scene starts,
// parked far above the scene, and handed out on demand. Nothing is created during the battle except the
// player's charged shells, of which the pool only holds the template.
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "weapons/MachineBullet.h"
#include "weapons/Missile.h"

namespace ironrace {

class WeaponsPool : public engine::Component {
 public:
  static constexpr int numberOfBullets = 50;
  static constexpr int numberOfEnemiesBullets = 100;
  static constexpr int numberOfEnemiesMissiles = 10;

  engine::Template BulletTemplate;   // the player's bullet (a MachineBullet of kind TankBullet)
  engine::Template EnemyTemplate;    // the enemies' bullet (a MachineBullet)
  engine::Template MissileTemplate;  // the towers' missile (a Missile)
  engine::Template ProtonTemplate;   // the charged shell; copied per shot, never pooled

  std::vector<MachineBullet*> tanksBullets;
  std::vector<MachineBullet*> enemiesBullets;
  std::vector<Missile*> enemiesMissiles;
  int tankBulletIndex = 0;   // last index handed out
  int enemyBulletIndex = 0;

  // The pool once it has started; before that logs "Weapons Pool Not Initialized..." and returns null.
  static WeaponsPool* Instance();

  // The next bullet of the ring, activated. The rings cycle whether or not a bullet is still flying.
  Bullet* NextTankBullet();
  Bullet* NextEnemyBullet();
  // The first missile not in use, activated; null (and an error logged) when all are in use.
  Missile* NextEnemyMissile();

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
