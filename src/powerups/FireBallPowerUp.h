// Fire (11): a fire missile follows the opponent's tank and sets it on fire with strength Buff (online the
// ghost only shows the flames; the burn happens on the other device). Offense: the same at the local tank
// with the strength captured when the attack started.
#pragma once

#include "powerups/PowerUp.h"

namespace ironrace {

class FireBallPowerUp : public PowerUp {
 public:
  using PowerUp::Apply;
  using PowerUp::Offense;
  void Apply() override;
  void Offense(float buff) override;

 private:
  void Impact();
  void IncomingImpact(float buff);
};

}  // namespace ironrace
