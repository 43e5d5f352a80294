/*
 * Switches enemies off around the own tank and leaves a routine waiting to switch them on again.
 */
#include "powerups/EMPPowerUp.h"

#include "effects/EffectManager.h"
#include "enemies/EnemiesManager.h"
#include "tanks/PlayerTank.h"

namespace ironrace {

void EMPPowerUp::Apply() {
  PlayerTank* p = Player();
  // Without an own tank the pulse is centred on the world origin.
  const engine::Vec3 here = p ? p->object().position() : engine::Vec3{0};
  if (auto* enemies = EnemiesManager::Instance()) enemies->DisableEnemies(here);
  if (auto* fx = EffectManager::Instance()) fx->PlayNova(here + engine::math::kUp);
  // The wait gets its own copy of Buff.
  StartRoutine(EnableEnemies(Buff));
  PlayClip("EMP");
}

engine::Routine EMPPowerUp::EnableEnemies(float wait) {
  co_await engine::WaitSeconds(wait);
  if (auto* enemies = EnemiesManager::Instance()) enemies->EnableEnemies();
}

}  // namespace ironrace
