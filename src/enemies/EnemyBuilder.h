// Builders of the roadside enemies' object trees, for the battle scene and the tests.
//
// Every enemy root carries its collider on the "Enemy" layer, tagged "Enemy" (the AI's sight looks for
// the tag), its first mesh renderer is the body that decides on-screen visibility, and the enemy
// component is added last, after its parts exist. Place enemies as direct children of the
// EnemiesManager's object while that object is still inactive (see EnemiesManager.h).
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/engine.h"

namespace ironrace {

class MachineGunEnemy;
class TowerEnemy;
class DroneBuilding;
class DestructableObject;

enum class EnemyKind { MachineGun, Tower, DroneBuilding, Scenery };
// "MachineGun", "Tower", "DroneBuilding", "Scenery"; anything else is none.
std::optional<EnemyKind> ParseEnemyKind(std::string_view name);
std::string_view ToString(EnemyKind kind);

// No route point or placement lies farther than this from the origin along any axis; beyond it a float
// position loses the precision the physics needs.
inline constexpr float kWorldExtent = 100000;

// One enemy standing beside a route.
struct EnemyPlacement {
  EnemyKind kind = EnemyKind::MachineGun;
  engine::Vec3 position{0, 0, 0};
  float yaw = 0;  // degrees; a gun faces the road it guards
};

// The scene values of the enemies (tuning values). Health is what an enemy has without a backend; with
// one, the manager gives every enemy placed under it 100 x the arena multiplier.
struct EnemyTuning {
  float MachineGunHealth = 150;
  int MachineGunEnergy = 20;
  float MachineGunRange = 50;
  float MachineGunFireRate = 0.25f;

  float TowerHealth = 250;
  int TowerEnergy = 40;
  float TowerRange = 50;
  float TowerFireRate = 2.5f;   // a volley of one missile per head
  int TowerHeads = 2;
  float TowerHeadPitch = 4;     // degrees the launch heads point above the turret's aim, against the drop

  float BuildingHealth = 300;
  int BuildingEnergy = 30;
  float BuildingRespawnTime = 3;
  float BuildingSensorRadius = 35;  // a tank this near keeps the building counting

  float DroneSpeed = 50;
  float DroneRotationSpeed = 1;
  float DroneDamage = 100;

  float SceneryHealth = 60;
};

// Keys are the field names (placements: "kind", "position" as [x, y, z], "yaw"). A missing key keeps
// its default; a wrong type, an unknown kind or a value outside its range (the tables in
// EnemyBuilder.cpp) throws nlohmann::json::exception naming the field.
void from_json(const nlohmann::json& j, EnemyTuning& t);
void from_json(const nlohmann::json& j, EnemyPlacement& p);

// Creates an object for the placement under `parent`, builds the kind on it and returns the object.
engine::SceneObject* BuildEnemy(engine::SceneObject& parent, const EnemyPlacement& placement,
                                const EnemyTuning& tuning = {});

// Each builds its kind on `root` (components and children) and returns the component.
MachineGunEnemy* BuildMachineGun(engine::SceneObject& root, const EnemyTuning& tuning = {});
TowerEnemy* BuildTower(engine::SceneObject& root, const EnemyTuning& tuning = {});
DroneBuilding* BuildDroneBuilding(engine::SceneObject& root, const EnemyTuning& tuning = {});
DestructableObject* BuildScenery(engine::SceneObject& root, const EnemyTuning& tuning = {});

// The attack drone a building releases.
engine::Template MakeDroneTemplate(const EnemyTuning& tuning = {});

}  // namespace ironrace
