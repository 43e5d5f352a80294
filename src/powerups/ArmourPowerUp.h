// Armor (6): the own tank gets an armour pool of Buff points that drains before its health.
#pragma once

#include "powerups/PowerUp.h"

namespace ironrace {

class ArmourPowerUp : public PowerUp {
 public:
  using PowerUp::Apply;
  void Apply() override;
};

}  // namespace ironrace
