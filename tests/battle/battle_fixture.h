// A battle scene on a short straight route, built by the real scene builder, with silent sound that
// remembers what it played.
#pragma once

#include <algorithm>
#include <string>

#include "battle/LevelManager.h"
#include "platform/audio/audio_system.h"
#include "profile/GameManager.h"
#include "scenes/BattleScene.h"
#include "support/engine_fixture.h"

namespace battletest {

// One route: start at the origin, turn points 30 and 60 units ahead; the finish lies on the last.
inline ironrace::BattleContent StraightRoute(float playerSpeed = 7, float aiSpeed = 7) {
  ironrace::BattleContent c;
  ironrace::RouteContent r;
  r.name = "Straight";
  r.points = {{0, 0, 30}, {0, 0, 60}};
  c.routes.push_back(r);
  c.playerTank.MoveSpeed = playerSpeed;
  c.aiTank.MoveSpeed = aiSpeed;
  c.sound.effects = {{"Win", "win", 1}, {"Lose", "lose", 1}};
  c.effects = {2, 2, 4, 3};
  return c;
}

class BattleTest : public testsupport::EngineTest {
 protected:
  BattleTest() {
    engine::AudioSystem::Of(engine()).UseSilent(256);
    game = ironrace::GameManager::Create(engine());
    game->SetTutorial(3);  // tutorials done: an ordinary battle
    game->RouteIndex = 0;
  }

  // Builds the scene for `mode`; the HUD skips the versus screen so the battle starts on the first frame.
  ironrace::LevelManager* Build(ironrace::GameModes mode, const ironrace::BattleContent& content) {
    game->GameMode = mode;
    lm = ironrace::BuildBattleScene(engine(), content);
    lm->Testing = true;
    return lm;
  }

  bool Played(const std::string& clip) {
    auto* silent = engine::AudioSystem::Of(engine()).silent();
    if (!silent) return false;
    auto ev = silent->events();
    return std::any_of(ev.begin(), ev.end(), [&](const engine::PlayEvent& e) { return e.clip == clip; });
  }

  ironrace::GameManager* game = nullptr;
  ironrace::LevelManager* lm = nullptr;
};

}  // namespace battletest
