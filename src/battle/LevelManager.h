// The driver of one battle and the battle scene's singleton: sets the battle up for the game mode, runs
// the start handshake of an online battle, holds the battle state every tank, enemy and weapon reads,
// turns the player's touch into a target point for targeted power-ups, ends the battle at the finish
// and dispatches every power-up use. Its networked view carries the battle's room-wide calls.
#pragma once

#include <array>
#include <vector>

#include "platform/core/engine.h"
#include "profile/Types.h"

namespace engine {
class NetworkView;
class ParticleSystem;
}  // namespace engine

namespace ironrace {

class CameraFollow;
class PlayerTank;
class Tank;
class TankAI;
class UIManager;
class EnemiesManager;
class PowerUp;
class GhostTankScript;
class GameManager;

class LevelManager : public engine::SceneSingleton<LevelManager> {
 public:
  // Identity of the driver's networked view, the same on every peer.
  static constexpr int kViewId = 1;
  // Raise of the aim point above the ground hit.
  static constexpr float kAimRaise = 0.2f;
  // Seconds the player has to begin aiming a targeted power-up.
  static constexpr float kTargetWait = 5.0f;

  // --- scene references (set by the scene builder) ---
  CameraFollow* cameraFollow = nullptr;
  ironrace::PlayerTank* PlayerTank = nullptr;
  engine::SceneObject* EnemyAITank = nullptr;   // carries Tank / TankAI
  Tank* OtherTank = nullptr;                    // the AI tank offline; null online
  UIManager* uiManager = nullptr;               // starts inactive; activating it opens the battle
  EnemiesManager* enemiesManager = nullptr;
  std::array<PowerUp*, kPowerUpTypeCount> PowerUps{};  // index = PowerUpTypes
  engine::SceneObject* EnemyTransform = nullptr;       // the opponent: ghost online, AI offline
  std::vector<engine::ParticleSystem*> FinishParticles;
  engine::SceneObject* Logo = nullptr;
  GhostTankScript* GhostTank = nullptr;
  bool Testing = false;                         // set by LevelLoader: the HUD skips the versus screen

  // --- state ---
  GameState currentState = GameState::Paused;
  engine::NetworkView* view = nullptr;          // the scene object's networked view, fetched at start
  engine::Vec3 point{0};                        // last ground hit while targeting
  bool waitingForTarget = false;
  float waitTime = 3;
  PowerUpTypes currentPowerUp = PowerUpTypes::AirStrike;
  bool otherResponded = false;
  bool IsTutorial = false;
  // LevelLoader chose IsTutorial; start-up keeps it instead of asking GameManager.
  bool tutorialSetByLoader = false;
  GameManager* game = nullptr;

  // Room-wide calls this peer sent, in order (the room carries them; kept for the log and tests).
  int handShakesSent = 0;
  int startGamesSent = 0;

  void Awake() override;
  void Start() override;
  void Update() override;

  // --- power-ups ---
  void StartPowerup(PowerUpTypes powerUp);
  void ApplyPowerUp(PowerUpTypes powerUp, float buff, int energy);
  void ApplyPowerUp(PowerUpTypes powerUp, const engine::Vec3& position);
  void MouseDown(PowerUpTypes currentPowerUp, const engine::Vec3& position);
  void SendOffenseAttack(PowerUpTypes powerUp, float buff);
  void SendOffenseAttack(PowerUpTypes powerUp, float buff, const engine::Vec3& position);
  void offenseAttack(PowerUpTypes powerUp, float buff);
  void offenseAttack(PowerUpTypes powerUp, float buff, const engine::Vec3& position);
  void ShowPowerUpProps(PowerUpTypes powerUp, const engine::Vec3& position, const engine::Vec3& diretion);
  void showProp(PowerUpTypes powerUp, const engine::Vec3& position, const engine::Vec3& direction);
  void HidePowerUpProps(PowerUpTypes powerUp);
  void hideProp(PowerUpTypes powerUp);

  // --- tanks and the end ---
  void PlayerDestroyed();
  void DestroyedMessage();
  void Finished(bool isPlayer);
  void OtherPlayerArrived();
  void EndGame(bool PlayerWon);

  // --- peers ---
  void SendMessageToOther(const std::string& message);
  void RematchRequest();
  void AcceptRematch();
  void DeclineRematch();
  void HandShake();
  void Respond();
  void StartGame();

  // --- looks ---
  void ApplyScreenShake();
  void ApplyMildShake();
  void ShowRedEffect();

  bool IsStarted() const { return currentState == GameState::Started; }
  bool IsOnline() const;

 private:
  engine::Routine HandShakeRoutine();
  void RegisterCalls();
  void UpdateTargeting();
  bool TargetHintShown() const;
  void SetTargetHint(bool shown);
  void Send(const char* name, bool toAll);
  PowerUp* Kind(PowerUpTypes t) const;
  bool hintShown_ = false;  // the hint's state when the scene gives no hint object
};

}  // namespace ironrace
