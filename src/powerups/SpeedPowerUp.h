// Speed (12): the own tank drives at speed factor 1.6 for Buff seconds.
#pragma once

#include "powerups/PowerUp.h"

namespace ironrace {

class SpeedPowerUp : public PowerUp {
 public:
  using PowerUp::Apply;
  void Apply() override;
};

}  // namespace ironrace
