// SlowDownOther (7): the opponent's speed factor becomes SlowFactor for Buff seconds (online on the other
// device, "offenseAttack"; the ghost shows the slow-down cloud). Offense: the same on the local tank, with
// this peer's SlowFactor.
#pragma once

#include "powerups/PowerUp.h"

namespace ironrace {

class SlowDownPowerUp : public PowerUp {
 public:
  float SlowFactor = 0.2f;

  using PowerUp::Apply;
  using PowerUp::Offense;
  void Apply() override;
  void Offense(float buff) override;
};

}  // namespace ironrace
