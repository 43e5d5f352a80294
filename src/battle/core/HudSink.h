// What the tanks, enemies and power-ups tell the battle's HUD. UIManager implements it; HudSink::Instance()
// is the battle scene's HUD, null when the scene has none.
#pragma once

#include <string>

#include "battle/core/SceneInterface.h"

namespace engine {
class SceneObject;
}

namespace ironrace {

class Damagable;
class HealthBar;

class HudSink : public SceneInterface<HudSink> {
 public:
  // Race-bar progress (0..1) and health fill (0..1) of the local player's tank and of the opponent.
  virtual void SetPlayerData(float progress, float health) = 0;
  virtual void SetOtherData(float progress, float health) = 0;
  // The local player's energy or health changed.
  virtual void EnergyChanged(float energy) = 0;
  virtual void HealthChanged() = 0;

  // A floating health bar over `obj`: an enemy's, or the opponent tank's.
  virtual HealthBar* CreateHealthUI(engine::SceneObject* obj) = 0;
  virtual HealthBar* CreateGhostHealthUI(engine::SceneObject* obj) = 0;
  // The sniper's target mark over an enemy; its owner hands it back here when it is taken away.
  virtual engine::SceneObject* CreateTargetUI(Damagable* obj) = 0;
  virtual void ReleaseTargetUI(engine::SceneObject* mark) = 0;

  // Race-bar status: a tank was destroyed.
  virtual void ShowPlayerDamaged() = 0;
  virtual void ShowEnemyDamaged() = 0;
  // Race-bar status icons of the power-ups acting on the local tank (Player) or the opponent (Enemy).
  virtual void ShowPlayerFire() = 0;
  virtual void ShowEnemyFire() = 0;
  virtual void ShowPlayerZapped() = 0;
  virtual void ShowEnemyZapped() = 0;
  virtual void ShowPlayerSlowDown(float time) = 0;
  virtual void ShowEnemySlowDown(float time) = 0;
  virtual void ShowPlayerBlock() = 0;
  virtual void HidePlayerBlock() = 0;
  virtual void ShowEnemyBlock() = 0;
  virtual void HideEnemyBlock() = 0;
  // Banner messages about the opponent.
  virtual void ShowFireMessage() = 0;
  virtual void ShowZapMessage() = 0;
  // A free debug line (the AI writes distances into it).
  virtual void SetDebug(const std::string& text) = 0;

 protected:
  ~HudSink() = default;
};

}  // namespace ironrace
