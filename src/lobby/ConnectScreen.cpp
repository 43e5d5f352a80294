/*
 * Runs a two-player lobby on the room service's callbacks. Open registers the screen and connects;
 * reaching the master server leads to a random join, and a failed search leads to a new room. The
 * first player in a room publishes the route under "Index" and the second reads it. The second
 * player's arrival starts the countdown that loads the battle, with gameReady guarding against a
 * second one.
 */
#include "lobby/ConnectScreen.h"

#include "lobby/WaitingScreen.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "profile/GameManager.h"

namespace ironrace {

engine::RoomService* ConnectScreen::Room() { return room ? room : engine::RoomService::Default(); }

void ConnectScreen::Unregister() {
  // The weak handle expires with the service it came from, so a service that is already gone is
  // not called.
  if (auto* r = Room(); r && registered_ && !registeredWith_.expired()) r->RemoveListener(this);
  registered_ = false;
}

void ConnectScreen::OnDestroy() { Unregister(); }

void ConnectScreen::Open() {
  engine::RoomService* r = Room();
  if (!r) {
    engine::log::Error("ConnectScreen: no room service");
    return;
  }
  // Listening starts before Connect, so the connection's callbacks find this screen registered.
  if (!registered_) {
    r->AddListener(this);
    registered_ = true;
    registeredWith_ = r->Alive();
  }
  if (!r->IsConnected()) r->Connect();
}

void ConnectScreen::Close() {
  RoomScreenShown = false;
  Unregister();
  if (auto* r = Room(); r && r->IsConnected()) r->Disconnect();
}

void ConnectScreen::OnConnectedToMaster() {
  gameInfo = "Connected to Master";
  IsconnectedToMaster = true;
  if (auto* r = Room()) r->JoinRandomRoom();
}

void ConnectScreen::OnDisconnected(const std::string&) { IsconnectedToMaster = false; }

void ConnectScreen::OnJoinRandomFailed(int code, const std::string&) {
  // Only "no open room" is answered with a new room; other failures change nothing here.
  if (code != engine::room_errors::kNoRoom) return;
  engine::RoomOptions options;
  options.maxPlayers = 2;
  options.isVisible = true;
  if (auto* r = Room()) r->CreateRoom(WaitingScreen::RandomRoomName(), options);
  gameInfo = "Created Room";
}

void ConnectScreen::OnCreatedRoom() { gameInfo = "Created Room"; }

void ConnectScreen::OnJoinedRoom() {
  engine::RoomService* r = Room();
  if (!r) return;
  GameManager* g = game ? game : GameManager::Instance;
  if (r->PlayerCount() == 2) {
    if (!gameReady) StartRoutine(Countdown());
    if (auto v = r->GetRoomProperty("Index"); g && v && std::holds_alternative<int>(*v)) g->RouteIndex = std::get<int>(*v);
  } else {
    // The upper bound is exclusive: routes 1 to 6.
    const int index = engine::Rng().Range(1, 7);
    if (g) g->RouteIndex = index;
    r->SetRoomProperty("Index", index);
  }
  gameInfo = "Joined Room";
}

void ConnectScreen::OnPlayerEnteredRoom(const engine::RoomPlayer&) {
  if (auto* r = Room(); r && r->PlayerCount() == 2 && !gameReady) StartRoutine(Countdown());
}

void ConnectScreen::HostReady(const std::string& name, int raceIndex) {
  roomName = name;
  RaceIndex = raceIndex;
  if (IsconnectedToMaster)
    if (auto* r = Room()) r->JoinRoom(roomName);
  // The timer starts even when no join was sent; after 10 seconds without gameReady it leaves the
  // room.
  StartRoutine(HostTimer());
}

engine::Routine ConnectScreen::HostTimer() {
  co_await engine::WaitSeconds(kHostWaitSeconds);
  if (!gameReady)
    if (auto* r = Room()) r->LeaveRoom();
}

engine::Routine ConnectScreen::Countdown() {
  gameReady = true;
  const std::string text = Localize ? Localize("startafter") : std::string("startafter");
  // Shows "<text> 3", "<text> 2" and "<text> 1" for a second each, so the battle loads after three
  // seconds.
  for (int count = 3; count > 0; --count) {
    gameInfo = text + " " + std::to_string(count);
    co_await engine::WaitSeconds(1.0f);
  }
  if (LoadBattle)
    LoadBattle();
  else
    engine().LoadScene(2);
}

}  // namespace ironrace
