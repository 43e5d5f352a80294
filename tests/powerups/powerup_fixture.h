// A whole battle scene from the real builder, on one long straight route with roadside enemies where a
// test puts them, for firing the power-up kinds and watching what they do.
#pragma once

#include <string>
#include <vector>

#include "battle/battle_fixture.h"
#include "enemies/EnemiesManager.h"
#include "enemies/Enemy.h"
#include "powerups/PowerUp.h"
#include "tanks/PlayerTank.h"
#include "tanks/TankAI.h"

namespace poweruptest {

using engine::Vec3;
using ironrace::PowerUpTypes;

// Start at the origin facing +z; turn points at 300 and 600. The tanks stand still unless a test moves
// them (speed 0), so distances stay what the test set.
inline ironrace::BattleContent LongRoute(std::vector<ironrace::EnemyPlacement> enemies = {}, float speed = 0) {
  ironrace::BattleContent c = battletest::StraightRoute(speed, speed);
  c.routes[0].points = {{0, 0, 300}, {0, 0, 600}};
  c.routes[0].enemies = std::move(enemies);
  c.sound.effects.clear();
  for (const char* code : {"Win", "Lose", "Armour", "Heal", "Speed", "SuperAttack", "EMP", "Decoy", "SmokeScreen",
                           "SlowDown", "Zap", "PlasmaExplosion", "FireExplode", "AirStrike", "Napalm", "Sniper",
                           "shuffle", "explosion", "Error", "Energy"})
    c.sound.effects.push_back({code, code, 1});
  return c;
}

// An enemy gun ahead of the tanks facing away from them, so only the power-ups change its health.
inline ironrace::EnemyPlacement Post(Vec3 at) { return {ironrace::EnemyKind::MachineGun, at, 0}; }

class PowerUpTest : public battletest::BattleTest {
 protected:
  ironrace::LevelManager* Battle(ironrace::GameModes mode = ironrace::GameModes::Training,
                                 std::vector<ironrace::EnemyPlacement> enemies = {},
                                 ironrace::BattleContent content = {}) {
    if (content.routes.empty()) content = LongRoute(std::move(enemies));
    Build(mode, content);
    Step(2);  // everything starts; the HUD sets the battle to Started
    player = lm->PlayerTank;
    ai = lm->OtherTank ? dynamic_cast<ironrace::TankAI*>(lm->OtherTank) : nullptr;
    return lm;
  }

  template <class K = ironrace::PowerUp>
  K* Kind(PowerUpTypes t) {
    return dynamic_cast<K*>(lm->PowerUps[static_cast<std::size_t>(t)]);
  }
  // Fires a kind as its button does, for free.
  void Fire(PowerUpTypes t, float buff) { lm->ApplyPowerUp(t, buff, 0); }
  // Fires a targeted kind and releases it over `at`, as the driver does once the touch is lifted.
  void FireAt(PowerUpTypes t, float buff, Vec3 at) {
    Fire(t, buff);
    EXPECT_TRUE(lm->waitingForTarget);
    lm->MouseDown(t, at);
    lm->waitingForTarget = false;
    lm->ApplyPowerUp(t, at);
  }
  std::vector<ironrace::Enemy*> Enemies() {
    auto* m = ironrace::EnemiesManager::Instance();
    return m ? m->enemies : std::vector<ironrace::Enemy*>{};
  }

  ironrace::PlayerTank* player = nullptr;
  ironrace::TankAI* ai = nullptr;
};

}  // namespace poweruptest
