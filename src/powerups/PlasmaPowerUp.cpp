/*
 * Sends a plasma missile at either tank; the stun and damage wait for the callback, or come at
 * once without an EffectManager.
 */
#include "powerups/PlasmaPowerUp.h"

#include "battle/core/Battle.h"
#include "battle/core/HudSink.h"
#include "effects/EffectManager.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

void PlasmaPowerUp::Apply() {
  if (auto* fx = EffectManager::Instance())
    fx->PlasmaAttack(EnemyTransform(), true, [this] { Impact(); });
  else
    Impact();
  if (IsOnline())
    if (Battle* b = Driver()) b->SendOffenseAttack(PowerUpTypes::Plasma, Buff);
  // Counted at the launch, while the stun reads Buff again at the impact, so the two can differ if
  // Buff changes in between.
  AddDamageToOther(Buff);
}

void PlasmaPowerUp::Impact() {
  if (auto* hud = Hud()) hud->ShowEnemyZapped();
  // Online only the race-bar icon shows here; sound and stun are left out.
  if (IsOnline()) return;
  PlayClip("PlasmaExplosion");
  // Buff as it is at the impact: a second use in flight changes it.
  if (Tank* other = OtherTank()) other->Stun(1, Buff);
}

void PlasmaPowerUp::Offense(float buff) {
  PlayerTank* p = Player();
  if (auto* fx = EffectManager::Instance())
    fx->PlasmaAttack(p ? &p->object() : nullptr, false, [this, buff] { IncomingImpact(buff); });
  else
    IncomingImpact(buff);
}

void PlasmaPowerUp::IncomingImpact(float buff) {
  if (auto* hud = Hud()) hud->ShowPlayerZapped();
  PlayClip("PlasmaExplosion");
  if (PlayerTank* p = Player()) p->Stun(1, buff);
}

}  // namespace ironrace
