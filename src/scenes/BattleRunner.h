// A whole battle, headless or in a window: loads the battle scene the way the stand-alone loader does, lets the
// built-in pilot (or the person at the input) drive the player's tank, and reports the outcome as one JSON line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "profile/GameData.h"
#include "profile/Types.h"
#include "scenes/BattleContent.h"

namespace ironrace {

class BattlePilot;

struct BattleRunOptions {
  GameModes mode = GameModes::Training;  // Training or FakeMulti
  int route = 1;
  uint64_t seed = 1;
  std::filesystem::path contentDir;      // empty: engine::ContentDirectory()
  float maxSeconds = 0;                  // bound of simulated battle time; 0: the content's
  bool pilot = true;                     // the built-in pilot drives; false: the person at the input source
  bool scriptedInput = true;             // replaces the engine's input source with a scripted one
};

struct BattleOutcome {
  bool ended = false;                    // a tank reached the finish within the bound
  std::string winner = "none";           // "player", "opponent" or "none"
  float battleTime = 0;                  // game seconds from Started to the end (or to the bound)
  float playerProgress = 0, playerHealth = 0;
  float opponentProgress = 0, opponentHealth = 0;
  GameResult result;
  uint64_t frames = 0;
  uint64_t stateHash = 0;                // of the final state of both tanks and the result

  // One line: {"winner":..,"battleTime":..,"player":{..},"opponent":{..},"result":{..},...}
  std::string ToJson(const BattleRunOptions& options) const;
};

class BattleRunner {
 public:
  BattleRunner(engine::Engine& engine, BattleRunOptions options);
  ~BattleRunner();

  // Seeds the engine, prepares the session and loads the battle scene. False with `error` on bad
  // options or content.
  bool Start(std::string& error);
  // One frame of the fixed frame time, or of `realSeconds` when above 0 (a windowed game's real frame).
  // False once the battle has ended or the bound is reached.
  bool Step(float realSeconds = 0);
  // Steps to the end.
  BattleOutcome Run();
  BattleOutcome Outcome() const;
  bool Over() const;
  const BattleContent& content() const { return *content_; }
  BattlePilot* pilot() const { return pilot_; }

 private:
  engine::Engine& engine_;
  BattleRunOptions options_;
  std::shared_ptr<BattleContent> content_;
  BattlePilot* pilot_ = nullptr;
  double startedAt_ = -1;
  double endedAt_ = -1;
  uint64_t frames_ = 0;
};

// Names of the modes a headless battle takes: "training", "fakemulti".
bool ParseHeadlessMode(const std::string& name, GameModes& out);
std::string HeadlessModeName(GameModes mode);

}  // namespace ironrace
