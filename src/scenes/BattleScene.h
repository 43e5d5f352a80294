// Scene 2, the battle, built from content/battle: the seven routes and their grounds, the finish line, the
// roadside enemies of the battle's route, both tanks and the ghost tank, the projectile, effect and sound
// pools, the HUD minimum and the battle driver.
#pragma once

#include <memory>

#include "platform/core/engine.h"
#include "scenes/BattleContent.h"

namespace ironrace {

class LevelManager;

inline constexpr int kBattleSceneIndex = 2;

struct BattleSceneOptions {
  // Places a LevelLoader (the stand-alone test loader) first, and a GameManager when there is none:
  // the battle then runs without the menu.
  bool standalone = false;
  // Game mode the stand-alone loader sets (the loader's own default is Training).
  GameModes standaloneMode = GameModes::Training;
  // Route the stand-alone loader sets; < 0 takes the content's loader route.
  int standaloneRoute = -1;
  // The stand-alone loader takes the mode and route the session holds when the scene loads (a headless
  // online battle: the lobby settles both, and may fall back to FakeMulti).
  bool modeFromSession = false;
  // The stand-alone battle is the battle tutorial.
  bool standaloneTutorial = false;
  // The stand-alone battle opens with the versus screen and the count-down, as a battle from the menu.
  bool playOpening = false;
};

// Builds the battle into the current scene of `engine`. Returns the driver.
LevelManager* BuildBattleScene(engine::Engine& engine, const BattleContent& content,
                               const BattleSceneOptions& options = {});

// engine.RegisterScene(2, "Battle", ...) with the given content (kept alive by the registration).
void RegisterBattleScene(engine::Engine& engine, std::shared_ptr<const BattleContent> content,
                         BattleSceneOptions options = {});

}  // namespace ironrace
