// The machine-gun post: fires pooled bullets from two alternating muzzles.
#pragma once

#include <vector>

#include "enemies/StaticGun.h"

namespace ironrace {

class RepoundEffect;
class RandomClip;

class MachineGunEnemy : public StaticGun {
 public:
  std::vector<RepoundEffect*> muzzles;  // recoil, one per head
  std::vector<RandomClip*> GunSound;    // one per head
  int currentHead = 0;                  // head of the next shot

  void NewBullet() override;
  void PlayFireEffect(int index) override;
  void Die() override;
};

}  // namespace ironrace
