// The driver of one battle and the battle scene's singleton: sets the battle up for the game mode, runs
// the start handshake of an online battle, holds the battle state every tank, enemy and weapon reads,
// turns the player's touch into a target point for targeted power-ups, ends the battle at the finish
// and dispatches every power-up use. Its networked view carries the battle's room-wide calls.
#pragma once

#include <array>
#include <vector>

#include "battle/BattleHud.h"
#include "battle/core/Battle.h"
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
class EnemiesManager;
class PowerUp;
class GhostTankScript;
class GameManager;
struct GameData;

// The battle state (currentState, Mode, RouteIndex, IsTutorial, Testing, ...) is inherited from Battle;
// the scene fills it before the driver starts.
class LevelManager : public engine::SceneSingleton<LevelManager>, public Battle {
 public:
  // The battle scene's driver as itself; the folders below reach it as Battle::Instance().
  using engine::SceneSingleton<LevelManager>::Instance;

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
  BattleHud* uiManager = nullptr;               // starts inactive; activating it opens the battle
  EnemiesManager* enemiesManager = nullptr;
  std::array<PowerUp*, kPowerUpTypeCount> PowerUps{};  // index = PowerUpTypes
  engine::SceneObject* EnemyTransform = nullptr;       // the opponent: ghost online, AI offline
  std::vector<engine::ParticleSystem*> FinishParticles;
  engine::SceneObject* Logo = nullptr;
  GhostTankScript* GhostTank = nullptr;

  // --- state ---
  engine::NetworkView* view = nullptr;          // the scene object's networked view, fetched at start
  engine::Vec3 point{0};                        // last ground hit while targeting
  bool waitingForTarget = false;
  float waitTime = 3;
  PowerUpTypes currentPowerUp = PowerUpTypes::AirStrike;
  bool otherResponded = false;
  GameManager* game = nullptr;

  // Room-wide calls this peer sent, in order (the room carries them; kept for the log and tests).
  int handShakesSent = 0;
  int startGamesSent = 0;
  // Uses of each kind the local player fired from a button, by PowerUpTypes (the result line counts them).
  std::array<int, kPowerUpTypeCount> PowerUpUses{};

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  TankTarget* PlayerTarget() const override;
  Tank* OpponentTank() const override { return OtherTank; }
  GhostTankScript* OpponentGhost() const override { return IsOnline() ? GhostTank : nullptr; }
  engine::SceneObject* OpponentObject() const override { return EnemyTransform; }

  // --- power-ups ---
  void StartPowerup(PowerUpTypes powerUp) override;
  void ApplyPowerUp(PowerUpTypes powerUp, float buff, int energy) override;
  void ApplyPowerUp(PowerUpTypes powerUp, const engine::Vec3& position);
  void MouseDown(PowerUpTypes currentPowerUp, const engine::Vec3& position);
  void SendOffenseAttack(PowerUpTypes powerUp, float buff) override;
  void SendOffenseAttack(PowerUpTypes powerUp, float buff, const engine::Vec3& position) override;
  void offenseAttack(PowerUpTypes powerUp, float buff) override;
  void offenseAttack(PowerUpTypes powerUp, float buff, const engine::Vec3& position) override;
  void ShowPowerUpProps(PowerUpTypes powerUp, const engine::Vec3& position, const engine::Vec3& diretion) override;
  void showProp(PowerUpTypes powerUp, const engine::Vec3& position, const engine::Vec3& direction);
  void HidePowerUpProps(PowerUpTypes powerUp) override;
  void hideProp(PowerUpTypes powerUp);

  // --- tanks and the end ---
  void PlayerDestroyed() override;
  void DestroyedMessage() override;
  void Finished(bool isPlayer) override;
  void OtherPlayerArrived();
  void EndGame(bool PlayerWon);

  // --- peers ---
  void SendMessageToOther(const std::string& message) override;
  void RematchRequest();
  void AcceptRematch();
  void DeclineRematch();
  void HandShake();
  void Respond();
  void StartGame();

  // --- looks ---
  void ApplyScreenShake() override;
  void ApplyMildShake() override;
  void Vibrate(float intensity) override;
  void ShowRedEffect() override;

 private:
  // The steps of the start: the route, then the opponent of the mode, then the player's tank.
  void PrepareRoute();
  void StartOnline();
  void StartOffline(const GameData& data);
  void PreparePlayerTank(const GameData& data);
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
