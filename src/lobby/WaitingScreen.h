// WaitingScreen: the lobby before an online battle. It connects to the room service and puts the
// player into a two-player room (any open one for a ranked game, a private one by four-digit number
// with a friend); with two players in the room it counts down 3, 2, 1 and loads the battle, keeping the
// room connection open for it. A ranked search alone for 12 s gives up and starts a battle against the
// AI presented as an online player.
//
// This is the screen's logic; its texts and panels are plain state here, drawn by the menus.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/services/room.h"

namespace ironrace {

class GameManager;

class WaitingScreen : public engine::Component, public engine::RoomListener {
 public:
  enum class GameMode { Random = 0, CreateRoom = 1, JoinRoom = 2 };

  static constexpr int kFallbackSeconds = 12;
  static constexpr int kCountdown = 3;
  static constexpr const char* kSearchText = "looking for other player";
  static constexpr const char* kWaitingText = "Waiting for the other player";

  // --- what the screen shows ---
  std::string gameInfoTop = kSearchText;  // status line: search text, countdown digits, error text
  std::string RoomCode;                   // the number typed in the room-number entry
  std::string InfoText;                   // the private room's number
  bool UserInputShown = false;
  bool GreenDotShown = false;
  bool BackButtonShown = false;
  bool RoomNumberPanelShown = false;
  bool AudioMuted = false;
  float CircleAlpha = 1;
  float CircleAngle = 0, OppositeCircleAngle = 0;  // degrees about the screen axis: the spinning rings
  float gameInfoAlpha = 1;                         // the status line's pulse

  // --- state ---
  bool joinRoom = false;
  GameMode mode = GameMode::Random;
  bool IsconnectedToMaster = false;
  bool gameReady = false;
  bool roomCreated = false;
  int fallbackSeconds = 0;  // seconds counted by the AI-fallback timer

  engine::RoomService* room = nullptr;  // null: RoomService::Default()
  GameManager* game = nullptr;          // null: GameManager::Instance
  // The main menu's StartFakeMultiplayer: FakeMulti, the AI dressed as a leaderboard player, the battle.
  std::function<void()> StartFakeMultiplayer;
  // Loads the battle scene; by default scene 2, at once.
  std::function<void()> LoadBattle;
  // A headless friends battle meets at a number both sides know: CreateRoom uses this name when set,
  // and a JoinRoom that finds no such room creates it (and joins it when the other side just did).
  std::string PrivateRoomName;
  bool CreateWhenMissing = false;

  void Open();
  void OpenAndCreatePrivateRoom();
  void OpenAndJoinPrivateRoom();
  void JoinRoom();
  void Close();

  // RoomListener
  void OnConnectedToMaster() override;
  void OnDisconnected(const std::string& cause) override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(int code, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(int code, const std::string& message) override;
  void OnJoinRandomFailed(int code, const std::string& message) override;
  void OnLeftRoom() override;
  void OnPlayerEnteredRoom(const engine::RoomPlayer& player) override;

  void OnDestroy() override;
  // While the game counts for ranking: the rings spin 25 degrees a second in opposite directions and
  // the status line pulses.
  void Update() override;

  // A random room number, "0000" to "9999".
  static std::string RandomRoomName();
  // The opponent from the first other player's nickname (name, ",", trophies).
  void ReadOpponent();

 private:
  engine::RoomService* Room();
  GameManager* Game();
  void ConnectedStep();
  // The room's "Index" when it names a route (1 to 6); 0 otherwise.
  int RoomRoute();
  void CreateRoom();
  void Register();
  void Unregister();
  engine::Routine BattleCountdown(int count);
  engine::Routine FallbackTimer();
  engine::Routine NumberShuffle();
  bool registered_ = false;
  std::weak_ptr<char> registeredWith_;
};

}  // namespace ironrace
