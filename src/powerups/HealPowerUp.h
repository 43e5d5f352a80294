// Heal (4): the own tank regains Buff health, capped at its maximum.
#pragma once

#include "powerups/PowerUp.h"

namespace ironrace {

class HealPowerUp : public PowerUp {
 public:
  using PowerUp::Apply;
  void Apply() override;
};

}  // namespace ironrace
