// SuperAttack (8): the own machine gun fires twice as often for Buff seconds.
#pragma once

#include "powerups/PowerUp.h"

namespace ironrace {

class SuperAttackPowerUp : public PowerUp {
 public:
  using PowerUp::Apply;
  void Apply() override;
};

}  // namespace ironrace
