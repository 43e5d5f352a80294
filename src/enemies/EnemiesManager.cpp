/*
 * Keeps the list of enemies that are handled as a group. Awake fills it from the direct children,
 * and buildings add the drones they release. Update switches whole objects on and off by distance,
 * while LateUpdate enables or disables the components of active ones by visibility. The list holds
 * plain pointers that are used unchecked, so an enemy must leave it through RemoveEnemy before it
 * is destroyed.
 */
#include "enemies/EnemiesManager.h"

#include <algorithm>

#include "battle/core/Battle.h"
#include "battle/core/EnemyPower.h"
#include "battle/core/TankTarget.h"
#include "enemies/Enemy.h"

namespace ironrace {

namespace {
// Health of every manager-placed enemy per point of the arena multiplier.
constexpr float kHealthPerMultiplier = 100.0f;
}  // namespace

void EnemiesManager::Awake() {
  SceneSingleton::Awake();
  enemies.clear();
  const auto multiplier = ArenaEnemyPowerMultiplier();
  for (engine::SceneObject* child : object().children()) {
    auto* enemy = child->GetComponent<Enemy>();
    if (!enemy) continue;
    enemies.push_back(enemy);
    // A multiplier of 1.5 gives 150; without one the enemy keeps the health it has.
    if (multiplier) enemy->Health = kHealthPerMultiplier * static_cast<float>(*multiplier);
    enemy->opponentTank = Tank;
  }
}

void EnemiesManager::Start() {
  if (StartDisabled) DisableAllEnemies();
}

void EnemiesManager::OnDestroy() {
  enemies.clear();
  SceneSingleton::OnDestroy();
}

void EnemiesManager::Update() {
  if (auto* battle = Battle::Instance(); battle && battle->IsTutorial) return;
  if (enemies.empty() || !Tank) return;
  // Removals since the last frame can leave the index past the end of the list.
  if (checkIndex < 0 || checkIndex >= static_cast<int>(enemies.size())) checkIndex = 0;
  // One enemy is measured per frame: with 10 in the list, each has its turn every tenth frame. One
  // exactly at CullDistance keeps its present state.
  engine::SceneObject& obj = enemies[static_cast<std::size_t>(checkIndex)]->object();
  const float distance = engine::math::Distance(obj.position(), Tank->object().position());
  if (obj.activeSelf() && distance > CullDistance)
    obj.SetActive(false);
  else if (!obj.activeSelf() && distance < CullDistance)
    obj.SetActive(true);
  if (++checkIndex >= static_cast<int>(enemies.size())) checkIndex = 0;
}

void EnemiesManager::LateUpdate() {
  // Off screen an enemy does nothing until it is seen again.
  for (Enemy* enemy : enemies)
    if (enemy->object().activeInHierarchy()) enemy->SetEnabled(enemy->FirstRendererVisible());
}

void EnemiesManager::AddEnemy(Enemy* enemy) {
  // An enemy added here gets neither health nor a tank from the manager, so the caller provides
  // them. Null is ignored, but a pointer added twice is listed twice.
  if (enemy) enemies.push_back(enemy);
}

void EnemiesManager::RemoveEnemy(Enemy* enemy) { std::erase(enemies, enemy); }

void EnemiesManager::DisableAllEnemies() {
  // Disable must not add or remove enemies, since changing the vector would invalidate this loop.
  for (Enemy* enemy : enemies) enemy->Disable();
}

void EnemiesManager::EnableEnemies() {
  // While the manager itself is inactive, its enemies are left as they are.
  if (!object().activeInHierarchy()) return;
  for (Enemy* enemy : enemies) enemy->Activate();
}

void EnemiesManager::DisableEnemies(const engine::Vec3& position) {
  for (Enemy* enemy : enemies)
    if (engine::math::Distance(enemy->object().position(), position) < DisableRadius) enemy->Disable();
}

std::vector<engine::Vec3> EnemiesManager::GetEnemies(const engine::Vec3& position, float Distance) const {
  std::vector<engine::Vec3> out;
  GetEnemies(position, Distance, out);
  return out;
}

void EnemiesManager::GetEnemies(const engine::Vec3& position, float Distance, std::vector<engine::Vec3>& out) const {
  // Cleared first, so a caller can pass the same vector again and reuse its storage. Enemies
  // switched off by distance are reported too.
  out.clear();
  for (const Enemy* enemy : enemies) {
    const engine::Vec3 p = enemy->object().position();
    if (engine::math::Distance(p, position) < Distance) out.push_back(p);
  }
}

void EnemiesManager::ShowTargets() {
  for (Enemy* enemy : enemies) enemy->ShowTarget();
}

void EnemiesManager::HideTargets() {
  for (Enemy* enemy : enemies) enemy->HideTarget();
}

}  // namespace ironrace
