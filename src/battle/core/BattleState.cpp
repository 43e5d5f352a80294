/*
 * Copies the session's mode, route and tutorial stage into a fresh state, which stays Paused and
 * not Testing.
 */
#include "battle/core/BattleState.h"

#include "profile/GameManager.h"

namespace ironrace {

BattleState BattleState::FromSession(const GameManager& game) {
  BattleState s;
  s.Mode = game.GameMode;
  s.RouteIndex = game.RouteIndex;
  s.TutorialStage = game.Tutorial();
  s.IsTutorial = game.IsInGameTutorial();
  return s;
}

}  // namespace ironrace
