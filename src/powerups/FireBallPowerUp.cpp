/*
 * Launches a fire missile at either tank and leaves the hit to the callback it hands over, so
 * flames, sound and burn come with the impact; without an EffectManager the hit runs at once.
 * Online, Apply also sends the attack with its strength to the other device.
 */
#include "powerups/FireBallPowerUp.h"

#include "battle/core/Battle.h"
#include "battle/core/HudSink.h"
#include "effects/EffectManager.h"
#include "tanks/GhostTankScript.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

namespace {
// The statistics count a fire as ten times its strength (it burns on after the hit).
constexpr float kFireDamageWeight = 10;
}  // namespace

void FireBallPowerUp::Apply() {
  if (auto* fx = EffectManager::Instance())
    fx->FireAttack(EnemyTransform(), true, [this] { Impact(); });
  else
    Impact();
  if (IsOnline())
    if (Battle* b = Driver()) b->SendOffenseAttack(PowerUpTypes::Fire, Buff);
}

void FireBallPowerUp::Impact() {
  PlayClip("FireExplode");
  if (auto* hud = Hud()) hud->ShowEnemyFire();
  if (IsOnline()) {
    if (GhostTankScript* ghost = GhostTank()) ghost->OnFire();
  } else if (Tank* other = OtherTank()) {
    other->OnFire(Buff);
  }
  // Counted online too, although no tank burns here. Buff is read at the impact, not at the
  // launch: a strength of 5 adds 50.
  AddDamageToOther(Buff * kFireDamageWeight);
}

void FireBallPowerUp::Offense(float buff) {
  PlayerTank* p = Player();
  if (auto* fx = EffectManager::Instance())
    fx->FireAttack(p ? &p->object() : nullptr, false, [this, buff] { IncomingImpact(buff); });
  else
    IncomingImpact(buff);
}

void FireBallPowerUp::IncomingImpact(float buff) {
  if (auto* hud = Hud()) hud->ShowPlayerFire();
  PlayClip("FireExplode");
  if (PlayerTank* p = Player()) p->OnFire(buff);
}

}  // namespace ironrace
