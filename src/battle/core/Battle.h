// The battle driver as the folders below it see it: the battle's state, the local player's tank as a
// target, and the events they tell the driver. LevelManager is the implementation; Battle::Instance() is
// the battle scene's driver, null outside a battle.
#pragma once

#include <string>

#include "battle/core/BattleState.h"
#include "battle/core/SceneInterface.h"
#include "platform/core/math.h"
#include "profile/Types.h"

namespace ironrace {

class TankTarget;
class Tank;
class GhostTankScript;

class Battle : public SceneInterface<Battle>, public BattleState {
 public:
  // Takes the state the scene built for this battle, before the battle starts.
  void SetState(const BattleState& state) { static_cast<BattleState&>(*this) = state; }

  // The local player's tank, what the roadside enemies fight; null before the scene sets it.
  virtual TankTarget* PlayerTarget() const = 0;
  // The opponent as the power-ups reach it: the AI tank (offline; null online), the ghost tank (online;
  // null offline), and the object their missiles follow (either one).
  virtual Tank* OpponentTank() const = 0;
  virtual GhostTankScript* OpponentGhost() const = 0;
  virtual engine::SceneObject* OpponentObject() const = 0;

  // --- the race ---
  // A tank reached the finish line; the first call ends the battle.
  virtual void Finished(bool isPlayer) = 0;
  // The local player's tank was destroyed (an online peer is told).
  virtual void PlayerDestroyed() = 0;
  // The opponent's tank was destroyed.
  virtual void DestroyedMessage() = 0;

  // --- power-ups ---
  // A targeted kind waits for the touch on the ground.
  virtual void StartPowerup(PowerUpTypes powerUp) = 0;
  // The local player fired a kind from its button, paying `energy`.
  virtual void ApplyPowerUp(PowerUpTypes powerUp, float buff, int energy) = 0;
  // An attack of the opponent on the local tank (the AI's, or a peer's "offenseAttack").
  virtual void offenseAttack(PowerUpTypes powerUp, float buff) = 0;
  virtual void offenseAttack(PowerUpTypes powerUp, float buff, const engine::Vec3& position) = 0;
  // Tells the other peer of an attack on it, and where this peer's obstacle stands or that it is gone.
  virtual void SendOffenseAttack(PowerUpTypes powerUp, float buff) = 0;
  virtual void SendOffenseAttack(PowerUpTypes powerUp, float buff, const engine::Vec3& position) = 0;
  virtual void ShowPowerUpProps(PowerUpTypes powerUp, const engine::Vec3& position,
                                const engine::Vec3& direction) = 0;
  virtual void HidePowerUpProps(PowerUpTypes powerUp) = 0;
  // A room-wide call without arguments to the other peer.
  virtual void SendMessageToOther(const std::string& message) = 0;

  // --- looks ---
  virtual void ApplyScreenShake() = 0;
  virtual void ApplyMildShake() = 0;
  // The camera trembles with `intensity` (the charge of the charged shot).
  virtual void Vibrate(float intensity) = 0;
  virtual void ShowRedEffect() = 0;

 protected:
  ~Battle() = default;
};

}  // namespace ironrace
