// The battle scene's owner of the live roadside enemies: collects the enemies placed under it, scales
// their health to the player's arena rank, switches far-away enemies off, and offers the group
// operations of the power-ups and the battle driver.
//
// Build it like any configured component: create its object inactive, place the enemies as its direct
// children, add the manager, set `Tank` (and `StartDisabled`), then activate the object; the manager
// collects its children when it wakes, before any of them starts.
#pragma once

#include <vector>

#include "platform/core/engine.h"

namespace ironrace {

class Enemy;
class TankTarget;

class EnemiesManager : public engine::SceneSingleton<EnemiesManager> {
 public:
  // Beyond this distance from the player's tank an enemy's object is switched off; within it, on.
  static constexpr float CullDistance = 60.0f;
  // Radius of an EMP around its point.
  static constexpr float DisableRadius = 50.0f;

  std::vector<Enemy*> enemies;       // the live enemies
  TankTarget* Tank = nullptr;        // the player's tank
  bool StartDisabled = false;        // all enemies start Inactive (tutorial set-up)
  int checkIndex = 0;                // the enemy examined by the next distance check

  const std::vector<Enemy*>& AllEnemies() const { return enemies; }

  void AddEnemy(Enemy* enemy);
  void RemoveEnemy(Enemy* enemy);
  void DisableAllEnemies();
  // Only while the manager's object is active: Activate() on every enemy.
  void EnableEnemies();
  // Disable() on every enemy closer than 50 units to `position`.
  void DisableEnemies(const engine::Vec3& position);
  // Positions of the enemies closer than `Distance` to `position`, in list order.
  std::vector<engine::Vec3> GetEnemies(const engine::Vec3& position, float Distance) const;
  // As above, into a caller's buffer (cleared first): no allocation once it is large enough.
  void GetEnemies(const engine::Vec3& position, float Distance, std::vector<engine::Vec3>& out) const;
  void ShowTargets();
  void HideTargets();

  void Awake() override;
  void Start() override;
  // Distance culling: one enemy per frame (not in the tutorial).
  void Update() override;
  // Switches each enemy's component off while it is off screen, on again when it is seen.
  void LateUpdate() override;
  void OnDestroy() override;
};

}  // namespace ironrace
