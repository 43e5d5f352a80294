/*
 * Runs one battle without a menu, from command-style options to a JSON result. Start checks the
 * options, loads the content, fills the session and either loads the battle scene at once or, for
 * an online mode, opens the lobby that will load it. Step then advances the engine a frame at a
 * time, watches the LevelManager's state for the start and the end, and stores a snapshot when the
 * battle ends. Run repeats Step until Over says stop and returns Outcome, which ToJson writes as a
 * single line. The session itself lives in the GameManager singleton, so Start must succeed before
 * any Step.
 */
#include "scenes/BattleRunner.h"

#include "platform/core/content.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "battle/LevelManager.h"
#include "battle/NetworkData.h"
#include "hud/UIManager.h"
#include "hud/WidgetTree.h"
#include "lobby/WaitingScreen.h"
#include "platform/services/room_enet.h"
#include "platform/core/log.h"
#include "audio/SoundTable.h"
#include "profile/GameContent.h"
#include "profile/GameManager.h"
#include "scenes/BattlePilot.h"
#include "scenes/BattleScene.h"
#include "tanks/GhostTankScript.h"
#include "tanks/PlayerTank.h"
#include "tanks/TankAI.h"

namespace ironrace {

namespace {

// Tutorial stage of a player who has done every tutorial: the battle is an ordinary one.
constexpr int kTutorialsDone = 3;
constexpr int kMenuSceneIndex = 1;
// Real seconds a tutorial run may take from the battle's end to the menu.
constexpr double kTutorialEndSeconds = 60;

// Running 64-bit hash of the battle's final state. Each byte is mixed in by xor and then a
// multiplication, so the result depends on the order of the calls: adding, dropping or moving a
// field in Snapshot changes every hash compared with earlier runs.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, std::size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  // Hashes the float's raw bits, so two runs that differ too little to show in the rounded JSON
  // still get different hashes, and 0.0 and -0.0 count as different.
  void F(float v) { Bytes(&v, sizeof v); }
  void I(int64_t v) { Bytes(&v, sizeof v); }
  void V(const engine::Vec3& v) { F(v.x); F(v.y); F(v.z); }
};

// Rounds to four decimals for the JSON, e.g. 0.123456 becomes 1234.56, then 1235, then 0.1235. The
// value is widened to double first, since a rounded float would print with a tail of stray digits.
double Round4(float v) { return std::round(static_cast<double>(v) * 1e4) / 1e4; }

}  // namespace

// Splits a comma-separated list into kinds, keeping their order and any duplicates. Empty text is
// valid and gives an empty loadout. `out` is written only on success, so a caller's earlier value
// survives an error.
bool ParseLoadout(const std::string& text, std::vector<PowerUpTypes>& out, std::string& error) {
  std::vector<PowerUpTypes> kinds;
  std::size_t from = 0;
  for (; !text.empty();) {
    // For "a,b" the comma is found at 1, the name is the text from 0 of length 1, and the next
    // search starts at 2. No further comma means the rest of the text is the last name. A trailing
    // comma leaves an empty name, which is looked up like any other.
    const std::size_t comma = text.find(',', from);
    const std::string name = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    const auto kind = ParsePowerUpType(name);
    if (!kind) {
      error = "unknown power-up kind \"" + name + "\" (kinds: ";
      for (std::size_t i = 0; i < AllPowerUpTypes().size(); ++i)
        error += (i ? ", " : "") + std::string(ToString(AllPowerUpTypes()[i]));
      error += ")";
      return false;
    }
    kinds.push_back(*kind);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // Checked after the whole list is read, so the message can give the full count and an unknown
  // name is reported first.
  if (kinds.size() > kMaxLoadout) {
    error = "a loadout holds at most " + std::to_string(kMaxLoadout) + " kinds (found " +
            std::to_string(kinds.size()) + ")";
    return false;
  }
  out = std::move(kinds);
  return true;
}

// The match is exact and case-sensitive. On an unknown name `out` keeps its value and the result
// is false.
bool ParseHeadlessMode(const std::string& name, GameModes& out) {
  if (name == "training") out = GameModes::Training;
  else if (name == "fakemulti") out = GameModes::FakeMulti;
  else if (name == "multi") out = GameModes::Multi;
  else if (name == "friends") out = GameModes::Friends;
  else return false;
  return true;
}

// The reverse of ParseHeadlessMode for its four modes; any other mode is also written as
// "training".
std::string HeadlessModeName(GameModes mode) {
  switch (mode) {
    case GameModes::FakeMulti: return "fakemulti";
    case GameModes::Multi: return "multi";
    case GameModes::Friends: return "friends";
    default: return "training";
  }
}

// Turns kinds into equipped cards, one for each kind in the same order. A kind without a catalogue
// card keeps an info holding just its id, and a card the player does not own gets level 1. Neither
// search stops at a hit, so the last match counts.
std::vector<EquipedPowerUp> BattleRunner::Cards(const std::vector<PowerUpTypes>& kinds, const GameManager& game) {
  std::vector<EquipedPowerUp> out;
  for (PowerUpTypes kind : kinds) {
    CardInfo info;
    info.CardId = std::string(ToString(kind));
    for (const auto& c : game.AllCards)
      if (c.CardId == info.CardId) info = c;
    int level = 1;
    for (const auto& owned : game.Inventory)
      if (owned.ItemId() == info.CardId) level = owned.Level;
    out.emplace_back(kind, level, info);
  }
  return out;
}

BattleRunner::BattleRunner(engine::Engine& engine, BattleRunOptions options)
    : engine_(engine), options_(std::move(options)) {}

BattleRunner::~BattleRunner() {
  // The default service is a raw pointer to the client room_ owns, so it is cleared before room_
  // is destroyed. A default that someone else has set since is left alone.
  if (room_ && engine::RoomService::Default() == room_.get()) engine::RoomService::SetDefault(nullptr);
}

bool BattleRunner::Start(std::string& error) {
  const bool online = options_.mode == GameModes::Multi || options_.mode == GameModes::Friends;
  if (online && options_.roomsPort == 0) {
    error = "an online battle needs the room service's port";
    return false;
  }
  if (options_.mode == GameModes::Friends && options_.roomName.empty()) {
    error = "a friends battle needs the room's number";
    return false;
  }
  const auto dir = options_.contentDir.empty() ? engine::ContentDirectory() : options_.contentDir;
  auto battle = LoadBattleContent(dir, error);
  if (!battle) return false;
  // Valid indices run from 0 to size - 1: with seven routes, 0 to 6, and 7 is refused here before
  // it can index the vector.
  if (options_.route < 0 || options_.route >= static_cast<int>(battle->routes.size())) {
    error = "route " + std::to_string(options_.route) + " does not exist (0 to " +
            std::to_string(battle->routes.size() - 1) + ")";
    return false;
  }
  auto profile = LoadGameContent(dir);
  if (!profile) {
    error = profile.error;
    return false;
  }
  if (!LoadGameSounds(engine_, dir, error)) return false;
  // Step does nothing while content_ is null, so a Start that failed before this point leaves a
  // runner whose Run ends without a frame.
  content_ = std::make_shared<BattleContent>(std::move(*battle));
  // A bound of zero or less means "not given" and takes the one from the battle content.
  if (options_.maxSeconds <= 0) options_.maxSeconds = content_->maxBattleSeconds;

  // Seeded before the scene is loaded, so random draws made while it is being built already follow
  // the run's seed.
  engine_.random().Seed(options_.seed);
  if (options_.scriptedInput && !engine_.input().scripted())
    engine_.SetInputSource(std::make_unique<engine::ScriptedInput>());

  GameManager* game = GameManager::Instance ? GameManager::Instance : GameManager::Create(engine_);
  game->GameData = profile.content->GameData;
  // A second copy, because the battle scene's loader overwrites values in the session;
  // PrepareBattle restores the energy values from this one.
  profileData_ = profile.content->GameData;
  ArenaRankTable::Set(profile.content->ArenaRanks);
  game->LoadCards(profile.content->Catalog);
  if (options_.tutorial) {
    // The first-run battle: tutorial stage 0, on the tutorial route, in Training.
    options_.route = 0;
    options_.mode = GameModes::Training;
  }
  game->SetTutorial(options_.tutorial ? 0 : kTutorialsDone);

  BattleSceneOptions scene;
  scene.standalone = true;
  scene.standaloneMode = options_.mode;
  scene.standaloneRoute = options_.route;
  scene.modeFromSession = online;
  scene.standaloneTutorial = options_.tutorial;
  scene.playOpening = true;
  // The scene has to be registered before anything loads it: LoadScene below, or the lobby in an
  // online run.
  RegisterBattleScene(engine_, content_, scene);
  // There is no menu in a headless run: loading it ends the run, which is how a tutorial run ends.
  if (engine_.sceneName(kMenuSceneIndex).empty())
    engine_.RegisterScene(kMenuSceneIndex, "Menu", [reached = menuReached_](engine::Engine&) { *reached = true; });
  if (online) return StartOnline(error);
  // Without a peer there is no wall clock to follow, so Pace returns at once and frames run as
  // fast as they can.
  options_.pace = 0;
  engine_.LoadScene(kBattleSceneIndex);
  if (!LevelManager::Instance()) {
    error = "the battle scene did not build";
    return false;
  }
  // Must come after the load, whose loader would overwrite these values, and before the first
  // frame, in which the scene's objects start.
  PrepareBattle();
  if (options_.pilot) {
    auto* pilotObj = engine_.CreateObject("Pilot");
    pilot_ = engine::Ref<BattlePilot>(pilotObj->AddComponent<BattlePilot>());
    pilot_->tuning = content_->pilot;
  }
  // A dump at frame 0 shows the interface before any frame has run. It also sets dumped_, so the
  // first Step returns false and the run ends there.
  if (!options_.uiDump.empty() && options_.uiDumpFrame == 0) WriteUiDump();
  return true;
}

void BattleRunner::WriteUiDump() {
  // Set before anything can fail, so a failed dump also ends the run and is not tried again on the
  // next frame.
  dumped_ = true;
  UIManager* ui = UIManager::Instance();
  if (!ui) {
    dumpError_ = "the battle has no interface to write";
    return;
  }
  std::ofstream out(options_.uiDump);
  out << WidgetTree(ui->object()).dump(2) << "\n";
  // A file that could not be opened leaves the stream in a failed state, so this one check covers
  // that case too.
  if (!out) dumpError_ = "cannot write " + options_.uiDump.string();
}

// Once the battle scene has woken (its loader has filled the session with its own test values) and before
// anything of it starts: the run's energy tuning and loadouts.
void BattleRunner::PrepareBattle() {
  // Step calls this on every frame that has a LevelManager; the flag lets it act once, or the
  // kinds below would be appended again and levels reset in mid-battle.
  if (prepared_ || !GameManager::Instance) return;
  prepared_ = true;
  GameManager& game = *GameManager::Instance;
  const auto& data = profileData_;
  // The battle plays with the game's own energy tuning, not the stand-alone loader's test values: how
  // often the power-ups come is part of what a headless battle measures.
  game.GameData.EnergySpeed = data.EnergySpeed;
  game.GameData.MaxEnergy = data.MaxEnergy;
  // Loadouts of the run.
  if (options_.loadout) game.EquippedPowerUp = Cards(*options_.loadout, game);
  if (options_.aiLoadout) game.AIEquippedPowerUp = Cards(*options_.aiLoadout, game);
  // Applied after the loadouts, so it overrides the levels Cards took from the inventory, and it
  // also covers loadouts the session already had.
  if (options_.cardLevel) {
    for (auto& c : game.EquippedPowerUp) c.Level = *options_.cardLevel;
    for (auto& c : game.AIEquippedPowerUp) c.Level = *options_.cardLevel;
  }
  // Kept by the runner so that the outcome can list equipped kinds that were never used.
  for (const auto& c : game.EquippedPowerUp) playerKinds_.push_back(c.Type);
  for (const auto& c : game.AIEquippedPowerUp) opponentKinds_.push_back(c.Type);
}

// The lobby first: the waiting screen meets the opponent through the room service and loads the battle
// (or, alone too long in a ranked search, the AI battle); the pilot takes the tank once it is there.
bool BattleRunner::StartOnline(std::string& /*error*/) {
  // A trace file that cannot be opened leaves trace_ empty, and Step then writes no trace; the
  // battle itself goes on.
  if (!options_.tracePath.empty()) trace_.reset(std::fopen(options_.tracePath.c_str(), "w"));
  GameManager* game = GameManager::Instance;
  game->GameMode = options_.mode;
  game->Me.Name = options_.nickname;
  auto client = std::make_unique<engine::EnetRoomClient>(engine_, options_.roomsHost, options_.roomsPort);
  // The raw pointer is handed out before the move below, after which `client` is null. The object
  // itself does not move, so the pointer stays valid while room_ holds it.
  engine::RoomService::SetDefault(client.get());
  room_ = std::move(client);
  auto* lobby = engine_.CreateObject("WaitingScreen")->AddComponent<WaitingScreen>();
  lobby->room = room_.get();
  // Captures the runner itself, so the runner has to outlive the waiting screen.
  lobby->StartFakeMultiplayer = [this, game] {
    fellBack_ = true;
    options_.pace = 0;  // the AI battle is this process's alone: no peer to keep pace with
    game->SetFakeMultiGame();
    game->DressAIAsOnlinePlayer(false, {});
    engine_.LoadScene(kBattleSceneIndex);
  };
  // The room's name and the create flag are set before the calls that read them. Both peers may
  // run this same path, since whichever finds no room creates it.
  if (options_.mode == GameModes::Friends) {
    lobby->PrivateRoomName = options_.roomName;
    lobby->CreateWhenMissing = true;
    lobby->RoomCode = options_.roomName;
    lobby->OpenAndJoinPrivateRoom();
    lobby->JoinRoom();
  } else {
    lobby->Open();
  }
  // True means the lobby is open, not that an opponent was found. Step notices the battle scene
  // when it appears.
  return true;
}

// Sleeps until the wall clock has caught up with game time divided by pace. The first call fixes
// the origin so that nothing is due yet. With pace 2 and an origin of 100 s, game time 10 is due
// at 105 s. A run that is behind does not sleep, and so catches up.
void BattleRunner::Pace() {
  if (options_.pace <= 0) return;
  using clock = std::chrono::steady_clock;
  const double now = std::chrono::duration<double>(clock::now().time_since_epoch()).count();
  if (wallStart_ < 0) wallStart_ = now - engine_.time().unscaledTime / options_.pace;
  const double due = wallStart_ + engine_.time().unscaledTime / options_.pace;
  if (due > now) std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
}

// The limits are tried in order: a finished dump or the menu, then the battle's end, then the
// bound counted from the battle's start, then the same bound counted from zero. With a bound of
// 900 and a start at 12, an unfinished battle stops at 912.
bool BattleRunner::Over() const {
  if (dumped_ || *menuReached_) return true;
  const double now = engine_.time().time;
  // A tutorial battle goes on from its end through the final page to the menu.
  if (endedAt_ >= 0) return !options_.tutorial || engine_.time().unscaledTime - endedRealAt_ >= kTutorialEndSeconds;
  if (startedAt_ >= 0) return now - startedAt_ >= options_.maxSeconds;
  // A battle that never starts is over once the bound has passed from the load.
  return now >= options_.maxSeconds;
}

// Advances one frame and returns whether another should follow. Once the run is over it returns
// false without touching the engine. A positive realSeconds sets the frame's length; otherwise the
// engine uses its own.
bool BattleRunner::Step(float realSeconds) {
  if (!content_ || Over()) return false;
  Pace();
  if (realSeconds > 0) engine_.Frame(realSeconds);
  else engine_.Frame();
  ++frames_;
  if (frames_ == 1 && options_.difficulty)
    if (auto* lm = LevelManager::Instance())
      if (auto* ai = lm->EnemyAITank ? lm->EnemyAITank->GetComponent<TankAI>() : nullptr)
        ai->Difficulty = *options_.difficulty;
  // Online, the battle scene comes after the lobby (a scene loads at the end of a frame, so nothing of
  // it has started yet): the run's tuning, then the pilot takes the tank.
  if (LevelManager::Instance()) PrepareBattle();
  if (options_.pilot && !pilot_.get() && LevelManager::Instance()) {
    auto* pilotObj = engine_.CreateObject("Pilot");
    pilot_ = engine::Ref<BattlePilot>(pilotObj->AddComponent<BattlePilot>());
    pilot_->tuning = content_->pilot;
  }
  if (auto* lm = LevelManager::Instance(); trace_ && lm && lm->IsOnline() && lm->currentState == GameState::Started &&
                                           lm->PlayerTank && lm->GhostTank) {
    // Uses the system clock rather than the steady one, whose origin is unspecified, so that the
    // traces of two processes can be laid side by side.
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
    const engine::Vec3 me = lm->PlayerTank->object().position(), ghost = lm->GhostTank->object().position();
    std::fprintf(trace_.get(), "%lld %.3f %.3f %.3f %.3f\n", static_cast<long long>(wall), me.x, me.z, ghost.x, ghost.z);
  }
  if (auto* lm = LevelManager::Instance(); lm && lm->IsOnline() && endedAt_ < 0) {
    // The opponent as last streamed: its state object goes with the room when the battle ends.
    for (auto* obj : engine_.FindWithTag("Untagged"))
      if (auto* nd = obj->GetComponent<NetworkData>(); nd && nd->view && !nd->view->IsMine() && nd->statesRead > 0) {
        lastOpponentProgress_ = nd->location;
        lastOpponentHealth_ = nd->currentHealth;
      }
  }
  if (auto* lm = LevelManager::Instance()) {
    const double now = engine_.time().time;
    // The battle's clock starts at the first frame seen outside Paused, so time spent in the lobby
    // or the opening pause does not count towards battleTime.
    if (startedAt_ < 0 && lm->currentState != GameState::Paused) startedAt_ = now;
    if (endedAt_ < 0 && lm->currentState == GameState::Ended) {
      // Both end times are set before Snapshot is called, because it derives `ended`, the winner
      // and battleTime from endedAt_. The snapshot is taken once, so later frames cannot alter the
      // reported battle.
      endedAt_ = now;
      endedRealAt_ = engine_.time().unscaledTime;
      atEnd_ = Snapshot();
    }
  }
  // Copied every frame because the pilot goes away with its scene, while the count is still needed
  // for the outcome.
  if (BattlePilot* p = pilot_.get()) tutorialPages_ = p->tutorialPages;
  if (!options_.uiDump.empty() && !dumped_ && frames_ >= options_.uiDumpFrame) WriteUiDump();
  return !Over();
}

BattleOutcome BattleRunner::Run() {
  while (Step()) {
  }
  // Taken before the extra frames below, so they cannot change the reported frame count or state.
  BattleOutcome o = Outcome();
  // The last calls ("OtherPlayerArrived", the leave) reach the service before the process ends.
  if (room_)
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      engine_.Frame(0.0f);
    }
  return o;
}

// Uses the snapshot from the battle's end, or the present state if it never ended. Tutorial pages
// and the menu flag are filled in afterwards, since a tutorial run goes on past that snapshot.
BattleOutcome BattleRunner::Outcome() const {
  BattleOutcome o = atEnd_ ? *atEnd_ : Snapshot();
  o.tutorialPages = tutorialPages_;
  o.menuReached = *menuReached_;
  return o;
}

BattleOutcome BattleRunner::Snapshot() const {
  BattleOutcome o;
  o.frames = frames_;
  const double now = engine_.time().time;
  const double end = endedAt_ >= 0 ? endedAt_ : now;
  o.battleTime = startedAt_ >= 0 ? static_cast<float>(end - startedAt_) : 0.0f;
  auto* lm = LevelManager::Instance();
  GameManager* game = GameManager::Instance;
  if (game) o.result = game->Result;
  Fnv h;
  if (lm && lm->PlayerTank) {
    auto* p = lm->PlayerTank;
    o.playerProgress = p->Location;
    o.playerHealth = p->MaxHealth > 0 ? p->Health / p->MaxHealth : 0;
    h.V(p->object().position());
    h.F(p->Health);
    h.F(p->Energy);
  }
  if (lm && lm->OtherTank) {
    auto* ai = dynamic_cast<TankAI*>(lm->OtherTank);
    // A remote player's tank is not a TankAI and gives 0 here; the last streamed progress replaces
    // it below.
    o.opponentProgress = ai ? ai->location : 0;
    o.opponentHealth = lm->OtherTank->MaxHealth > 0 ? lm->OtherTank->Health / lm->OtherTank->MaxHealth : 0;
    h.V(lm->OtherTank->object().position());
    h.F(lm->OtherTank->Health);
    h.F(lm->OtherTank->Energy);
  }
  o.playerKinds = playerKinds_;
  o.opponentKinds = opponentKinds_;
  if (lm) o.playerUses = lm->PowerUpUses;
  if (auto* ai = lm && lm->EnemyAITank ? lm->EnemyAITank->GetComponent<TankAI>() : nullptr) o.opponentUses = ai->powerUpUses;
  for (int v : o.playerUses) h.I(v);
  for (int v : o.opponentUses) h.I(v);
  o.opponentProgress = std::max(o.opponentProgress, lastOpponentProgress_);
  // Online, the streamed health stands in for the local tank's. The hash above still uses the
  // local tank's own values.
  if (lm && lm->IsOnline()) o.opponentHealth = lastOpponentHealth_;
  if (game) o.route = game->RouteIndex;
  if (game) {
    o.opponentName = game->Opponent.Name;
    o.mode = game->GameMode;
  }
  o.fellBack = fellBack_;
  o.ended = endedAt_ >= 0;
  // An unfinished battle, such as one stopped by the time bound, leaves the winner at its default.
  if (o.ended) o.winner = o.result.result ? "player" : "opponent";
  h.I(o.result.result);
  h.F(o.result.DamageToOther);
  for (int v : {o.result.skills, o.result.GatlingDamage, o.result.ChargedDammage, o.result.CannonsDestroyed,
                o.result.HeavyCannonDestroyed, o.result.DronesDestroyed})
    h.I(v);
  // The frame count is part of the hash, so equal end states reached in a different number of
  // frames do not match.
  h.I(static_cast<int64_t>(frames_));
  o.stateHash = h.h;
  return o;
}

std::string BattleOutcome::ToJson(const BattleRunOptions& options) const {
  nlohmann::ordered_json j;
  j["winner"] = winner;
  j["battleTime"] = Round4(battleTime);
  j["player"] = {{"progress", Round4(playerProgress)}, {"health", Round4(playerHealth)}};
  j["opponent"] = {{"progress", Round4(opponentProgress)}, {"health", Round4(opponentHealth)}};
  nlohmann::ordered_json r;
  r["result"] = result.result;
  r["DamageToOther"] = Round4(result.DamageToOther);
  r["skills"] = result.skills;
  r["GatlingDamage"] = result.GatlingDamage;
  r["ChargedDammage"] = result.ChargedDammage;
  r["CannonsDestroyed"] = result.CannonsDestroyed;
  r["HeavyCannonDestroyed"] = result.HeavyCannonDestroyed;
  r["DronesDestroyed"] = result.DronesDestroyed;
  j["result"] = r;
  // Lists equipped kinds first, in loadout order and even with a count of 0, then adds any other
  // kind that was used. A kind met twice is written to the same key, so it appears once.
  auto uses = [](const std::vector<PowerUpTypes>& kinds, const std::array<int, kPowerUpTypeCount>& counts) {
    nlohmann::ordered_json u = nlohmann::ordered_json::object();
    for (PowerUpTypes k : kinds) u[std::string(ToString(k))] = counts[static_cast<std::size_t>(k)];
    for (PowerUpTypes k : AllPowerUpTypes())
      if (counts[static_cast<std::size_t>(k)] > 0) u[std::string(ToString(k))] = counts[static_cast<std::size_t>(k)];
    return u;
  };
  j["powerUps"] = {{"player", uses(playerKinds, playerUses)}, {"opponent", uses(opponentKinds, opponentUses)}};
  j["mode"] = HeadlessModeName(mode);
  j["opponentName"] = opponentName;
  // Tests the mode that was asked for, not the one played, so the key is present whether or not
  // the run fell back to the AI battle.
  if (options.mode == GameModes::Multi) j["fallback"] = fellBack;
  j["route"] = route >= 0 ? route : options.route;
  j["seed"] = options.seed;
  j["frames"] = frames;
  // Sixteen hex digits and the terminating null; 0xab becomes "00000000000000ab". It is written as
  // text because many JSON readers keep numbers as doubles, which cannot hold every 64-bit value.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(stateHash));
  j["stateHash"] = hash;
  if (options.tutorial) j["tutorial"] = {{"pages", tutorialPages}, {"menu", menuReached}};
  return j.dump();
}

}  // namespace ironrace
