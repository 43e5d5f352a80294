// The base of the two roadside guns: engages the player's tank (or a decoy) within range and in sight,
// turns its upper body onto it with a quarter-second lead, and fires volleys at its fire rate.
#pragma once

#include <vector>

#include "enemies/Enemy.h"

namespace ironrace {

class Bullet;

class StaticGun : public Enemy {
 public:
  float fireTimer = 0;                        // seconds accumulated toward the next shot
  float attackDistance = 50;                  // range within which the gun engages
  std::vector<engine::SceneObject*> Heads;    // muzzles or launch heads
  engine::SceneObject* UpperBody = nullptr;   // the turning part
  float fireRate = 0.25f;                     // seconds between shots
  bool Lock = false;                          // has seen its target; follows it all round from then on

  // One volley; nothing here.
  virtual void NewBullet() {}
  virtual void PlayFireEffect(int /*index*/) {}

  void Update() override;

 protected:
  // Places `projectile` at `source`'s position and rotation and fires it with the gun's level.
  void InstantiateBullet(Bullet* projectile, const engine::SceneObject* source);
  // Shared death of both guns: off the manager's list, explosion, energy orb, the enemy death step.
  void StaticGunDeath();

 private:
  void Engage();
  void ShowWarning();
  void HideWarning();
};

}  // namespace ironrace
