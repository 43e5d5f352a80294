// The stand-alone test loader of the battle scene: placed first in the scene beside a GameManager, it fills
// the session with fixed test values so the battle runs without the menu.
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "profile/Cards.h"
#include "profile/Types.h"

namespace ironrace {

class GameManager;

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
  // When the scene starts: the driver's Testing flag and its IsTutorial.
  void Start() override;
};

}  // namespace ironrace
