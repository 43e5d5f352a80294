/*
 * Starts the local tank's super attack and plays its sound.
 */
#include "powerups/SuperAttackPowerUp.h"

#include "tanks/PlayerTank.h"

namespace ironrace {

void SuperAttackPowerUp::Apply() {
  if (PlayerTank* p = Player()) p->StartSuperAttack(Buff);
  PlayClip("SuperAttack");
}

}  // namespace ironrace
