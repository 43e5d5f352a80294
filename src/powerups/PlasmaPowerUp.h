// Plasma (9): a plasma missile follows the opponent's tank; on impact it is stopped for 1 s and takes
// Buff damage. Online the hit happens on the other device ("offenseAttack"); here only the missile and
// the race-bar icon show. Offense: the same missile comes at the local tank with the strength captured
// when the attack started.
#pragma once

#include "powerups/PowerUp.h"

namespace ironrace {

class PlasmaPowerUp : public PowerUp {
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
