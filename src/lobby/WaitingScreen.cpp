/*
 * Drives the online lobby as a chain of room-service callbacks. The Open variants set the mode,
 * then connect; ConnectedStep uses that mode to search for, create or join a room. OnJoinedRoom
 * and OnPlayerEnteredRoom start BattleCountdown once two players are present, while a lone player
 * in random mode gets FallbackTimer instead. Both routines share gameReady, which decides whether
 * a real opponent or the AI gets the battle. The room's "Index" property carries the route, and
 * nicknames carry each player's name and trophies.
 */
#include "lobby/WaitingScreen.h"

#include <cmath>
#include <cstdio>

#include "audio/SFXManager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "profile/GameManager.h"

namespace ironrace {

namespace {
constexpr int kBattleScene = 2;
constexpr int kRoutes = 6;  // routes 1 to 6 are played online
constexpr float kCircleDimmed = 0.16f;
}  // namespace

std::string WaitingScreen::RandomRoomName() {
  char buf[8];
  // The upper bound is exclusive, so four digits are enough: 42 becomes "0042", which fits the
  // buffer with its terminator.
  std::snprintf(buf, sizeof buf, "%04d", engine::Rng().Range(0, 10000));
  return buf;
}

engine::RoomService* WaitingScreen::Room() { return room ? room : engine::RoomService::Default(); }
GameManager* WaitingScreen::Game() { return game ? game : GameManager::Instance; }

void WaitingScreen::Register() {
  // The flag keeps repeated Open calls from adding the listener twice.
  if (auto* r = Room(); r && !registered_) {
    r->AddListener(this);
    registered_ = true;
    registeredWith_ = r->Alive();
  }
}

void WaitingScreen::Unregister() {
  // The service may be gone before the screen (the session ends first).
  if (auto* r = Room(); r && registered_ && !registeredWith_.expired()) r->RemoveListener(this);
  // Cleared even when the service is gone, so a later Register can sign up again.
  registered_ = false;
}

void WaitingScreen::OnDestroy() { Unregister(); }

void WaitingScreen::Update() {
  GameManager* g = Game();
  if (!g || !g->IsRankingGame()) return;
  const float dt = engine::DeltaTime();
  CircleAngle -= 25 * dt;
  OppositeCircleAngle += 25 * dt;
  // The absolute cosine of twice the time peaks about every 1.57 seconds and stays within 0 to 1.
  gameInfoAlpha = std::fabs(std::cos(2.0f * static_cast<float>(engine().time().time)));
}

void WaitingScreen::Open() {
  Register();
  if (GameManager* g = Game()) g->SetEquippedItems();
  if (auto* sfx = SFXManager::Instance()) sfx->FadeMusic();
  BackButtonShown = true;
  engine::RoomService* r = Room();
  if (!r) {
    engine::log::Error("WaitingScreen: no room service");
    return;
  }
  // A service that is already connected gets its next step directly here, as no new connection is
  // started that would report back.
  if (r->IsConnectedAndReady())
    ConnectedStep();
  else
    r->Connect();
}

void WaitingScreen::OpenAndCreatePrivateRoom() {
  // The mode must be set before Open, which may run ConnectedStep at once and choose by it.
  mode = GameMode::CreateRoom;
  AudioMuted = true;
  gameInfoTop = kWaitingText;
  RoomNumberPanelShown = true;
  CircleAlpha = kCircleDimmed;
  Open();
  StartRoutine(NumberShuffle());
}

void WaitingScreen::OpenAndJoinPrivateRoom() {
  mode = GameMode::JoinRoom;
  UserInputShown = true;
  CircleAlpha = kCircleDimmed;
  AudioMuted = true;
  gameInfoTop.clear();
  Open();
}

void WaitingScreen::JoinRoom() {
  if (IsconnectedToMaster) {
    if (auto* r = Room()) r->JoinRoom(RoomCode);
  } else {
    // Remembers the request until the connection is up; ConnectedStep then joins RoomCode.
    joinRoom = true;
  }
  BackButtonShown = false;
  UserInputShown = false;
}

void WaitingScreen::Close() {
  // Unregistering first means the disconnect below is not reported to this screen, so the
  // connection flag is cleared by hand.
  Unregister();
  if (auto* r = Room(); r && r->IsConnected()) r->Disconnect();
  IsconnectedToMaster = false;
  UserInputShown = false;
  joinRoom = false;
  gameInfoTop = kSearchText;
  CircleAlpha = 1;
  RoomNumberPanelShown = false;
  mode = GameMode::Random;
  BackButtonShown = false;
  GreenDotShown = false;
  AudioMuted = false;
  if (auto* sfx = SFXManager::Instance()) sfx->FadeInMusic();
  roomCreated = false;
}

void WaitingScreen::ConnectedStep() {
  engine::RoomService* r = Room();
  if (!r) return;
  // The other side's ReadOpponent splits this at the comma, as in "Ann,250", so it is set before a
  // room is entered.
  if (GameManager* g = Game()) r->SetNickName(g->Me.Name + "," + std::to_string(g->Me.Trophies()));
  switch (mode) {
    // Join any open room, or create one when there is none, in one step of the service.
    case GameMode::Random: CreateRoom(); break;
    case GameMode::CreateRoom: CreateRoom(); break;
    case GameMode::JoinRoom:
      // Without a pending request the connection just waits; JoinRoom sends the join itself once
      // the player has entered a number.
      if (joinRoom) r->JoinRoom(RoomCode);
      break;
  }
  IsconnectedToMaster = true;
}

void WaitingScreen::CreateRoom() {
  engine::RoomOptions options;
  options.maxPlayers = 2;
  // Only rooms of the random mode are visible; a private room is reached by its name.
  options.isVisible = mode == GameMode::Random;
  if (GameManager* g = Game()) options.customProperties["rank"] = g->Me.RankIndex;
  // The route goes into the room with it: a player who joins the moment it exists finds it there
  // instead of before its creator could publish it.
  options.customProperties["Index"] = engine::Rng().Range(1, kRoutes + 1);
  // A preset private name wins except in random mode, where a random number is used.
  const std::string name = !PrivateRoomName.empty() && mode != GameMode::Random ? PrivateRoomName : RandomRoomName();
  engine::RoomService* r = Room();
  if (!r) return;
  if (mode == GameMode::Random)
    r->JoinRandomOrCreateRoom(name, options);
  else
    r->CreateRoom(name, options);
}

void WaitingScreen::OnConnectedToMaster() {
  // ConnectedStep sets the flag, so a callback that comes after Open already ran it does not send
  // a second request.
  if (!IsconnectedToMaster) ConnectedStep();
}

// Leaving a room goes through the same step again, so the current mode decides what is tried next.
void WaitingScreen::OnLeftRoom() { ConnectedStep(); }

void WaitingScreen::OnDisconnected(const std::string& cause) {
  IsconnectedToMaster = false;
  engine::log::Warning("WaitingScreen: disconnected from the room service: " + cause);
}

void WaitingScreen::OnJoinRandomFailed(int code, const std::string&) {
  if (code == engine::room_errors::kNoRoom) CreateRoom();
}

void WaitingScreen::OnCreatedRoom() {
  if (mode != GameMode::CreateRoom) return;
  if (auto* r = Room()) InfoText = r->RoomName();
  // Ends NumberShuffle; the real room number is already in InfoText by then.
  roomCreated = true;
}

void WaitingScreen::OnCreateRoomFailed(int code, const std::string& message) {
  engine::log::Warning("WaitingScreen: creating a room failed: " + message);
  // Both friends arrived at once and the other created the room first: join it.
  if (CreateWhenMissing && code == engine::room_errors::kRoomExists && !PrivateRoomName.empty())
    if (auto* r = Room()) r->JoinRoom(PrivateRoomName);
}

void WaitingScreen::OnJoinRoomFailed(int code, const std::string& message) {
  // The counterpart of OnCreateRoomFailed: one side finds no room and creates it, and if the other
  // was faster, the failed creation turns into a join.
  if (CreateWhenMissing && code == engine::room_errors::kRoomNotFound && !PrivateRoomName.empty()) {
    CreateRoom();
    return;
  }
  // JoinRoom hid the back button, so a failed join has to bring it back.
  BackButtonShown = true;
  gameInfoTop = message;
}

void WaitingScreen::OnJoinedRoom() {
  engine::RoomService* r = Room();
  GameManager* g = Game();
  if (!r) return;
  if (r->PlayerCount() == 2) {
    StartRoutine(BattleCountdown(kCountdown));
    ReadOpponent();
    if (g) g->RouteIndex = RoomRoute();  // read again when the countdown ends
  } else {
    // A valid route already in the room is kept; a missing or invalid one is replaced by a new
    // draw from 1 to 6, then published for the second player.
    int index = RoomRoute();
    if (index == 0) index = engine::Rng().Range(1, kRoutes + 1);
    if (g) g->RouteIndex = index;
    r->SetRoomProperty("Index", index);
    // Only a random search falls back to the AI; a private room keeps waiting for the friend.
    if (mode == GameMode::Random) StartRoutine(FallbackTimer());
  }
  GreenDotShown = true;
}

void WaitingScreen::OnPlayerEnteredRoom(const engine::RoomPlayer&) {
  engine::RoomService* r = Room();
  // gameReady keeps a player who enters after a countdown has begun from starting another.
  if (r && r->PlayerCount() == 2 && !gameReady) {
    StartRoutine(BattleCountdown(kCountdown));
    ReadOpponent();
  }
}

int WaitingScreen::RoomRoute() {
  engine::RoomService* r = Room();
  if (!r) return 0;
  auto v = r->GetRoomProperty("Index");
  if (!v || !std::holds_alternative<int>(*v)) return 0;
  const int index = std::get<int>(*v);
  // Any value outside 1 to 6 becomes 0, which callers treat as "no route"; 7 gives 0 just as a
  // missing property does.
  return index >= 1 && index <= kRoutes ? index : 0;
}

void WaitingScreen::ReadOpponent() {
  engine::RoomService* r = Room();
  GameManager* g = Game();
  if (!r || !g) return;
  auto others = r->OtherPlayers();
  if (others.empty()) return;
  const std::string& nick = others.front().nickName;
  const auto comma = nick.find(',');
  // The name is stored before the trophies are checked. "Ann,250,x" gives "Ann" and 250; without a
  // comma the whole nickname is the name.
  g->Opponent.Name = nick.substr(0, comma);
  if (comma == std::string::npos) return;
  const std::string rest = nick.substr(comma + 1);
  const std::string digits = rest.substr(0, rest.find(','));
  // Only a whole number is trophies; anything else leaves them as they were.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return;
  g->Opponent.SetTrophies(std::stoi(digits));
}

engine::Routine WaitingScreen::BattleCountdown(int count) {
  BackButtonShown = false;
  AudioMuted = true;
  gameReady = true;
  // Later room events no longer reach this screen, but the connection stays open for the battle.
  Unregister();
  while (count > 0) {
    gameInfoTop = std::to_string(count);
    co_await engine::WaitSeconds(1.0f);
    --count;
  }
  // The route as the room holds it now: its first player may have published it after this one joined.
  if (GameManager* g = Game(); g && mode != GameMode::CreateRoom)
    if (auto* r = Room(); r && r->InRoom() && r->PlayerCount() == 2 && !r->IsMasterClient()) {
      // Only the player who is not the room's master reads the route again; the master keeps the
      // one it stored on joining.
      int index = RoomRoute();
      if (index == 0) {
        // A room whose first player published no usable route plays the first one rather than none.
        engine::log::Warning("WaitingScreen: the room has no valid route; route 1 is played");
        index = 1;
      }
      g->RouteIndex = index;
    }
  if (LoadBattle)
    LoadBattle();
  else
    engine().LoadScene(kBattleScene);
}

engine::Routine WaitingScreen::FallbackTimer() {
  fallbackSeconds = 0;
  while (fallbackSeconds < kFallbackSeconds) {
    co_await engine::WaitSeconds(1.0f);
    ++fallbackSeconds;
  }
  if (gameReady) co_return;  // a real opponent arrived in time
  // Claims the game for the AI: from here on OnPlayerEnteredRoom starts no countdown.
  gameReady = true;
  if (auto* r = Room()) r->Disconnect();
  Unregister();
  AudioMuted = true;
  BackButtonShown = false;
  for (int count = kCountdown; count > 0; --count) {
    gameInfoTop = std::to_string(count);
    co_await engine::WaitSeconds(1.0f);
  }
  engine::log::Info("No opponent found in " + std::to_string(kFallbackSeconds) + " s: playing against the AI");
  if (StartFakeMultiplayer) StartFakeMultiplayer();
}

engine::Routine WaitingScreen::NumberShuffle() {
  while (!roomCreated) {
    // Shows a new number ten times a second. The flag is tested after each wait, so the real
    // number is not overwritten once the room exists.
    InfoText = RandomRoomName();
    co_await engine::WaitSeconds(0.1f);
  }
}

}  // namespace ironrace
