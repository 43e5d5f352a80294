// The stand-alone test loader of the battle scene: placed first in the scene beside a GameManager, it fills
// the session with fixed test values so the battle runs without the menu.
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "profile/Cards.h"
#include "profile/Types.h"

namespace ironrace {

class GameManager;
struct BattleState;

class LevelLoader : public engine::Component {
 public:
  GameManager* manager = nullptr;         // GameManager::Instance when unset
  std::vector<EquipedPowerUp> PowerUps;   // for both sides
  int RouteIndex = 1;
  bool IsTutorial = false;
  // The mode it sets; Training unless a headless run asks for another offline mode.
  GameModes Mode = GameModes::Training;

  // When created: EquippedPowerUp, GameMode, AIEquippedPowerUp, RouteIndex and the energy tuning.
  void Awake() override;
  // The battle state the scene builds takes the loader's Testing flag and its IsTutorial.
  void ApplyTo(BattleState& state) const;
};

}  // namespace ironrace
