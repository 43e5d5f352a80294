#include "powerups/ArmourPowerUp.h"

#include "tanks/PlayerTank.h"

namespace ironrace {

void ArmourPowerUp::Apply() {
  PlayClip("Armour");
  if (PlayerTank* p = Player()) p->GotArmor(Buff);
  PlayClip("Armour");  // two overlapping plays, for a fuller sound
}

}  // namespace ironrace
