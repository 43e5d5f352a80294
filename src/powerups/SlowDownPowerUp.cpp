/*
 * Slows the opponent through Apply and the local tank through Offense. Online, Apply sends the
 * attack and plays the effect on the ghost without touching any speed here; offline it changes the
 * other tank's speed directly.
 */
#include "powerups/SlowDownPowerUp.h"

#include "battle/core/Battle.h"
#include "battle/core/HudSink.h"
#include "tanks/GhostTankScript.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

void SlowDownPowerUp::Apply() {
  if (auto* hud = Hud()) hud->ShowEnemySlowDown(Buff);
  if (IsOnline()) {
    if (Battle* b = Driver()) b->SendOffenseAttack(PowerUpTypes::SlowDownOther, Buff);
    if (GhostTankScript* ghost = GhostTank()) ghost->PlaySlowEffect(Buff);
  } else if (Tank* other = OtherTank()) {
    other->ControlSpeed(SlowFactor, Buff);
    other->PlaySlowEffect(Buff);
  }
  PlayClip("SlowDown");
}

void SlowDownPowerUp::Offense(float buff) {
  PlayerTank* p = Player();
  if (p) {
    p->PlaySlowEffect(buff);
    p->ControlSpeed(SlowFactor, buff);
  }
  if (auto* hud = Hud()) hud->ShowPlayerSlowDown(buff);
  PlayClip("SlowDown");
}

}  // namespace ironrace
