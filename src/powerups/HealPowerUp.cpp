/*
 * Heals the local tank; the sound plays even without one.
 */
#include "powerups/HealPowerUp.h"

#include "tanks/PlayerTank.h"

namespace ironrace {

void HealPowerUp::Apply() {
  if (PlayerTank* p = Player()) p->Heal(Buff);
  PlayClip("Heal");
}

}  // namespace ironrace
