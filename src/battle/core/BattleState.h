// What every folder of the battle reads about the battle it is in: the state of the race, and the mode,
// route and tutorial stage the scene was built for. The scene fills it once, before the battle starts;
// nothing below the battle driver reads the session for these.
#pragma once

#include "profile/Types.h"

namespace ironrace {

class GameManager;

struct BattleState {
  GameState currentState = GameState::Paused;
  GameModes Mode = GameModes::Training;
  int RouteIndex = 0;
  // The session's tutorial stage when the battle was built (0: the first-run battle tutorial).
  int TutorialStage = 0;
  // This battle is the battle tutorial.
  bool IsTutorial = false;
  // Started by the stand-alone test loader: the HUD skips the versus screen.
  bool Testing = false;

  bool IsStarted() const { return currentState == GameState::Started; }
  bool IsEnded() const { return currentState == GameState::Ended; }
  // Multi and Friends are played against a peer; Multi and FakeMulti count for the ranking.
  bool IsOnline() const { return Mode == GameModes::Multi || Mode == GameModes::Friends; }
  bool IsRanking() const { return Mode == GameModes::Multi || Mode == GameModes::FakeMulti; }

  // The battle the session asks for: its mode, route and tutorial stage; the battle tutorial while the
  // session is at stage 0.
  static BattleState FromSession(const GameManager& game);
};

}  // namespace ironrace
