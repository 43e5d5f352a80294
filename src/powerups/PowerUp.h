// The base of every power-up kind. One instance per kind lives in the battle scene; LevelManager holds
// them in PowerUps (index = PowerUpTypes) and dispatches every use, local or incoming, through the
// virtual operations below.
//
// A kind that overrides one overload of Apply or Offense brings the others back with
// `using PowerUp::Apply;` so that calls through the base still reach them.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/object.h"

namespace ironrace {

class Battle;
class GameManager;
class GhostTankScript;
class HudSink;
class PlayerTank;
class Tank;

class PowerUp : public engine::Component {
 public:
  std::string PowerUpSprite;               // icon id of the kind; the battle never reads it
  Battle* levelManager = nullptr;          // the battle's driver, when the object starts
  GameManager* manager = nullptr;          // GameManager::Instance, when the object starts
  // Strength of the current use; its unit depends on the kind (damage, seconds, health, percent).
  float Buff = 0;

  // Fills levelManager and manager. A kind with its own start step runs it, then this one.
  void Start() override;

  // Ground targeting: the aim point moves (hit point raised by 0.2).
  virtual void MouseDown(const engine::Vec3& /*Position*/) {}
  // The local player fired the kind from its button.
  virtual void Apply() = 0;
  // The player lifted the finger after targeting.
  virtual void Apply(const engine::Vec3& /*Position*/) {}
  // An attack of the opponent on the local tank (room-wide "offenseAttack", or the AI).
  virtual void Offense(float /*buff*/) {}
  virtual void Offense(float /*buff*/, const engine::Vec3& /*Position*/) {}
  // Places an obstacle at a point of the route facing the route's direction there.
  virtual void Apply(const engine::Vec3& /*position*/, const engine::Vec3& /*direction*/) {}
  virtual void Apply(const engine::Vec3& /*Position*/, Tank* /*Target*/) {}
  virtual void Show(const engine::Vec3& /*Position*/, Tank* /*Target*/) {}
  // The attacked peer reports where its obstacle stands / that it is gone.
  virtual void ShowProb(const engine::Vec3& /*Position*/, const engine::Vec3& /*direction*/) {}
  virtual void HideProb() {}

 protected:
  // The local player's tank; null before start.
  PlayerTank* Player() const;
  // The battle driver, also before this kind has started (a use can come in its first frame).
  Battle* Driver() const;
  // The opponent: the AI tank offline, the ghost tank online; the object missiles follow.
  Tank* OtherTank() const;
  GhostTankScript* GhostTank() const;
  engine::SceneObject* EnemyTransform() const;
  bool IsOnline() const;
  // The battle's race bar and banners; null without a HUD.
  static HudSink* Hud();
  // Sounds of the battle's sound manager; nothing without one.
  static void PlayClip(std::string_view code);
  static void Play3DClip(std::string_view code, const engine::Vec3& position);
  // Adds to the local player's battle statistics (GameResult.DamageToOther).
  void AddDamageToOther(float amount) const;
};

}  // namespace ironrace
