/*
 * Starts the local tank's speed boost and plays its sound.
 */
#include "powerups/SpeedPowerUp.h"

#include "tanks/PlayerTank.h"

namespace ironrace {

void SpeedPowerUp::Apply() {
  if (PlayerTank* p = Player()) p->StartSpeed(Buff);
  PlayClip("Speed");
}

}  // namespace ironrace
