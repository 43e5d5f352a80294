// The missile tower: fires a pooled missile from each launch head at once.
#pragma once

#include "enemies/StaticGun.h"

namespace ironrace {

class RepoundEffect;

class TowerEnemy : public StaticGun {
 public:
  RepoundEffect* Effect = nullptr;  // recoil played after each volley

  void NewBullet() override;
  void Die() override;
};

}  // namespace ironrace
