// A whole battle, headless or in a window: loads the battle scene the way the stand-alone loader does, lets the
// built-in pilot (or the person at the input) drive the player's tank, and reports the outcome as one JSON line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "profile/Cards.h"
#include "platform/services/room.h"
#include "profile/GameData.h"
#include "profile/Types.h"
#include "scenes/BattleContent.h"

namespace ironrace {

class BattlePilot;
class GameManager;

struct BattleRunOptions {
  GameModes mode = GameModes::Training;  // Training or FakeMulti
  int route = 1;
  uint64_t seed = 1;
  std::filesystem::path contentDir;      // empty: engine::ContentDirectory()
  float maxSeconds = 0;                  // bound of simulated battle time; 0: the content's
  // Loadouts of the player and of the AI (up to six kinds each, none for no power-ups); unset: the
  // content's loader list.
  std::optional<std::vector<PowerUpTypes>> loadout, aiLoadout;
  // Level of every card of both loadouts; none: the level of the player's own card, else 1.
  std::optional<int> cardLevel;
  // The AI's difficulty; none: the battle driver's choice from the battle tuning.
  std::optional<float> difficulty;
  bool pilot = true;                     // the built-in pilot drives; false: the person at the input source
  bool scriptedInput = true;             // replaces the engine's input source with a scripted one
  // The first-run battle tutorial (tutorial stage 0, route 0, Training): the pilot answers its pages and
  // the run goes on past the end to the way back to the menu.
  bool tutorial = false;
  // When set, the interface's widget tree is written here as JSON at frame uiDumpFrame, and the run stops.
  std::filesystem::path uiDump;
  uint64_t uiDumpFrame = 0;
  // --- online (Multi, Friends) ---
  std::string roomsHost = "127.0.0.1";   // the room service
  uint16_t roomsPort = 0;
  std::string roomName;                  // Friends: the private room's four-digit number
  std::string nickname = "Pilot";        // the player's name in the room
  // Game seconds per real second an online run holds (both peers must run at one pace); 0: as fast
  // as the machine goes (offline runs).
  float pace = 1;
  // Online: each frame of the Started battle, one line "wall-clock µs, own x z, ghost x z" here (to
  // compare one peer's ghost with the other peer's true position).
  std::filesystem::path tracePath;
};

// A loadout as the command line writes it: kind names of PowerUpTypes separated by commas, at most six;
// the empty text is a loadout of none. False with `error` naming the first unknown kind (or saying there
// are too many).
bool ParseLoadout(const std::string& text, std::vector<PowerUpTypes>& out, std::string& error);
inline constexpr std::size_t kMaxLoadout = 6;

struct BattleOutcome {
  bool ended = false;                    // a tank reached the finish within the bound
  std::string winner = "none";           // "player", "opponent" or "none"
  float battleTime = 0;                  // game seconds from Started to the end (or to the bound)
  float playerProgress = 0, playerHealth = 0;
  float opponentProgress = 0, opponentHealth = 0;
  GameResult result;
  // Uses of each kind by each side, for the kinds of its loadout (and any other it used).
  std::array<int, kPowerUpTypeCount> playerUses{}, opponentUses{};
  std::vector<PowerUpTypes> playerKinds, opponentKinds;
  uint64_t frames = 0;
  uint64_t stateHash = 0;                // of the final state of both tanks and the result
  std::string opponentName;              // online, or the AI dressed as a player
  GameModes mode = GameModes::Training;  // the mode played (a ranked search may fall back to FakeMulti)
  bool fellBack = false;                 // a ranked search met nobody and the AI was played
  int route = -1;                        // the route played (online: the room's)
  // The tutorial run: pages the pilot answered, and whether the way back to the menu was taken.
  int tutorialPages = 0;
  bool menuReached = false;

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
  // Why the widget tree could not be written; empty when it was (or none was asked for).
  const std::string& dumpError() const { return dumpError_; }
  const BattleContent& content() const { return *content_; }
  // The options the run plays with (a tutorial run takes its own route and mode).
  const BattleRunOptions& options() const { return options_; }
  BattlePilot* pilot() const { return pilot_.get(); }

 private:
  engine::Engine& engine_;
  BattleRunOptions options_;
  std::shared_ptr<BattleContent> content_;
  // The cards of `kinds` from the catalog, at the level of the player's own card (1 when not owned).
  static std::vector<EquipedPowerUp> Cards(const std::vector<PowerUpTypes>& kinds, const GameManager& game);
  std::vector<PowerUpTypes> playerKinds_, opponentKinds_;
  engine::Ref<BattlePilot> pilot_;
  bool StartOnline(std::string& error);
  void PrepareBattle();
  GameData profileData_;
  bool prepared_ = false;
  void Pace();
  std::unique_ptr<engine::RoomService> room_;
  bool fellBack_ = false;
  double wallStart_ = -1;
  float lastOpponentProgress_ = 0, lastOpponentHealth_ = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace_{nullptr, &std::fclose};
  // The outcome when the battle ended; a tutorial run goes on to the menu after it.
  std::optional<BattleOutcome> atEnd_;
  // Set by the stand-in menu scene (shared: the engine keeps the scene's builder).
  std::shared_ptr<bool> menuReached_ = std::make_shared<bool>(false);
  bool dumped_ = false;
  double endedRealAt_ = 0;
  int tutorialPages_ = 0;
  std::string dumpError_;
  void WriteUiDump();
  BattleOutcome Snapshot() const;
  double startedAt_ = -1;
  double endedAt_ = -1;
  uint64_t frames_ = 0;
};

// Names of the modes a headless battle takes: "training", "fakemulti", "multi", "friends".
bool ParseHeadlessMode(const std::string& name, GameModes& out);
std::string HeadlessModeName(GameModes mode);

}  // namespace ironrace
