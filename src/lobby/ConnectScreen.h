// ConnectScreen: the menus' second, simpler lobby. It joins or creates a random room, counts down with
// a localized text and loads the battle; it has no AI fallback.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lobby/RoomPlayer.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/services/room.h"

namespace ironrace {

class GameManager;

class ConnectScreen : public engine::Component, public engine::RoomListener {
 public:
  static constexpr float kHostWaitSeconds = 10;

  std::string gameInfo;           // status text
  bool RoomScreenShown = false;
  RoomPlayer* player1 = nullptr;
  RoomPlayer* player2 = nullptr;
  bool IsconnectedToMaster = false;
  bool gameReady = false;
  std::string roomName;
  int RaceIndex = 0;

  engine::RoomService* room = nullptr;  // null: RoomService::Default()
  GameManager* game = nullptr;          // null: GameManager::Instance
  // The language table's text of a key (the key itself when none is given).
  std::function<std::string(const std::string&)> Localize;
  std::function<void()> LoadBattle;     // by default scene 2

  void Open();
  void Close();
  void HostReady(const std::string& name, int raceIndex);

  void OnConnectedToMaster() override;
  void OnJoinRandomFailed(int code, const std::string& message) override;
  void OnCreatedRoom() override;
  void OnJoinedRoom() override;
  void OnPlayerEnteredRoom(const engine::RoomPlayer& player) override;
  void OnDisconnected(const std::string& cause) override;
  void OnDestroy() override;

 private:
  engine::RoomService* Room();
  void Unregister();
  engine::Routine Countdown();
  engine::Routine HostTimer();
  bool registered_ = false;
  std::weak_ptr<char> registeredWith_;
};

}  // namespace ironrace
