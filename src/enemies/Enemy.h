// The common base of the roadside enemies: state, target, reward, the floating health bar while the
// enemy is on screen, and removal from the scene when it dies. Enemies only ever fight the local
// player's tank (or a decoy laid in its defence).
#pragma once

#include <vector>

#include "battle/core/Damagable.h"
#include "battle/core/HealthBar.h"
#include "platform/core/engine.h"

namespace engine {
class MeshRenderer;
class Camera;
}

namespace ironrace {

class TankTarget;

class Enemy : public Damagable {
 public:
  // Only Active enemies act; Dead is final. Appearing is never entered.
  enum class State : int { Inactive = 0, Active = 1, Appearing = 2, Dead = 3 };

  TankTarget* opponentTank = nullptr;          // set by the manager, or by a drone's building
  int Energy = 0;                              // paid to the player when a gun enemy is destroyed
  engine::Ref<engine::SceneObject> InitTarget;  // the Sniper's target mark over the enemy
  State currentState = State::Inactive;
  std::vector<engine::MeshRenderer*> renderers;  // collected at start; the first decides visibility
  engine::Ref<engine::SceneObject> TargetAttack; // a decoy attacked instead of the tank, or none
  int level = 1;                               // handed to the projectiles the enemy fires
  HealthBar* HealthUI = nullptr;               // the floating health bar
  float maxHealth = 0;                         // health at start
  engine::Camera* mainCamera = nullptr;
  bool UIVisible = true;                       // the health bar is shown

  bool IsDead() const { return Health <= 0; }
  // The opponent tank is the battle's player tank.
  bool PlayerEnemy() const;

  void ShowTarget();
  void HideTarget();
  void Attack(engine::SceneObject* decoy) { TargetAttack = decoy; }
  // Health bar fill = Health / maxHealth while the bar is shown.
  void UpdateHealth();
  // Whether the first renderer is seen by a camera; true when there is nothing to decide it by (no
  // renderer, or no camera at all as in a headless battle without one).
  bool FirstRendererVisible() const;
  // Yaw in degrees from `initial` toward `target`.
  static float lookAt(const engine::Vec3& initial, const engine::Vec3& target);

  // Unless Dead, state = Inactive / Active.
  virtual void Disable();
  virtual void Activate();

  // The enemy death step: mild shake, health bar and enemy object destroyed. Kinds remove themselves
  // from the manager and play their effects first.
  void Die() override;

  // The enemy start step (kinds run their own steps first): renderers, maxHealth, camera, health bar,
  // state Active.
  void Start() override;
  // Collects the renderers and makes the health bar (hidden) ahead of the start: a pooled enemy that
  // first stands mid-battle (the wall) is prepared when its scene is built, so standing allocates
  // nothing. The start uses what is ready and makes only what is missing.
  void Prepare();
  // The enemy frame step: health-bar visibility and the hit flash, only while Active.
  void Update() override;
  // The health bar is hidden while the enemy is switched off (far away or off screen).
  void OnEnable() override;
  void OnDisable() override;
  // Leaves the manager's list, however the enemy goes.
  void OnDestroy() override;

 protected:
  // The enemy frame step (Update of kinds that have their own frame tick call this).
  void EnemyFrameStep();
  // The common death step, shared by Die() of every kind.
  void EnemyDeath();
  // Sound and effect helpers for the kinds: each does nothing when its manager is absent.
  void Play3DClip(const char* code) const;
  void Play3DClipRandom(const char* code) const;
  void RemoveFromManager();

 private:
  void ShowHealthBar(bool show);
  // Disable() came before the enemy started: it starts Inactive.
  bool heldInactive_ = false;
  bool enemyStarted_ = false;
  bool prepared_ = false;
};

// Whether `obj` is `root` or lies in its tree.
bool IsPartOf(const engine::SceneObject& obj, const engine::SceneObject& root);

}  // namespace ironrace
