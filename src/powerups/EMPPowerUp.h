// EMP (2): the roadside enemies within 50 units of the own tank are switched off for Buff seconds; then
// every enemy is switched on again (also those another EMP switched off).
#pragma once

#include "platform/core/routine.h"
#include "powerups/PowerUp.h"

namespace ironrace {

class EMPPowerUp : public PowerUp {
 public:
  using PowerUp::Apply;
  void Apply() override;

 private:
  engine::Routine EnableEnemies(float wait);
};

}  // namespace ironrace
