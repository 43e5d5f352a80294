/*
 * Fills the session's GameManager with fixed test values on waking, and separately marks a battle
 * state as a test run.
 */
#include "scenes/LevelLoader.h"

#include "battle/core/BattleState.h"
#include "platform/core/log.h"
#include "profile/GameManager.h"

namespace ironrace {

void LevelLoader::Awake() {
  // A manager set beforehand takes precedence over the global instance.
  if (!manager) manager = GameManager::Instance;
  if (!manager) {
    engine::log::Error("LevelLoader: no GameManager to fill");
    return;
  }
  manager->EquippedPowerUp = PowerUps;
  manager->GameMode = Mode;
  manager->AIEquippedPowerUp = PowerUps;
  manager->RouteIndex = RouteIndex;
  manager->GameData.EnergySpeed = 5;
  manager->GameData.MaxEnergy = 100;
}

void LevelLoader::ApplyTo(BattleState& state) const {
  state.Testing = true;
  state.IsTutorial = IsTutorial;
}

}  // namespace ironrace
