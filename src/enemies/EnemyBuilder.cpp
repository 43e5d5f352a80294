/*
 * Assembles enemies from code: each builder hangs colliders, model groups, effects and child
 * objects on a root, then adds the enemy component and copies its tuning in. BuildEnemy creates
 * and poses the root, then picks the builder by kind. The small helpers supply what several kinds
 * share, and the field tables check tuning and placements read from JSON. Tuning built directly in
 * code does not pass through those tables. Child positions are local, so a whole enemy follows its
 * root's position and yaw.
 */
#include "enemies/EnemyBuilder.h"

#include <string>

#include <nlohmann/json.hpp>

#include "battle/core/Layers.h"
#include "enemies/BuildingSensor.h"
#include "enemies/DestructableObject.h"
#include "enemies/DroneEnemy.h"
#include "enemies/MachineGunEnemy.h"
#include "enemies/TowerEnemy.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/model.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "profile/JsonRead.h"

#include "audio/RandomClip.h"
#include "effects/RepoundEffect.h"
#include "enemies/DroneBuilding.h"

namespace ironrace {

// Matches against ToString, so the two directions can't disagree on spelling; the match is exact,
// including case. A new kind must be added to this list as well as to the switch below, or its
// name will not parse.
std::optional<EnemyKind> ParseEnemyKind(std::string_view name) {
  for (EnemyKind k : {EnemyKind::MachineGun, EnemyKind::Tower, EnemyKind::DroneBuilding, EnemyKind::Scenery})
    if (ToString(k) == name) return k;
  return std::nullopt;
}

std::string_view ToString(EnemyKind kind) {
  switch (kind) {
    case EnemyKind::MachineGun: return "MachineGun";
    case EnemyKind::Tower: return "Tower";
    case EnemyKind::DroneBuilding: return "DroneBuilding";
    case EnemyKind::Scenery: return "Scenery";
  }
  // Reached only by a value outside the enumerators; it gives the same name as the default kind of
  // a placement.
  return "MachineGun";
}

namespace {
using json_read::Field;

// Health above zero (an enemy at 0 is dead before it starts), a fire interval above zero (0 fires every
// frame), at least one launch head.
constexpr auto kEnemyTuningFields = std::tuple{
    Field{"MachineGunHealth", &EnemyTuning::MachineGunHealth}.In(1, 1e6),
    Field{"MachineGunEnergy", &EnemyTuning::MachineGunEnergy}.In(0, 1000),
    Field{"MachineGunRange", &EnemyTuning::MachineGunRange}.In(1, 1000),
    Field{"MachineGunFireRate", &EnemyTuning::MachineGunFireRate}.In(0.01, 60),
    Field{"TowerHealth", &EnemyTuning::TowerHealth}.In(1, 1e6),
    Field{"TowerEnergy", &EnemyTuning::TowerEnergy}.In(0, 1000),
    Field{"TowerRange", &EnemyTuning::TowerRange}.In(1, 1000),
    Field{"TowerFireRate", &EnemyTuning::TowerFireRate}.In(0.01, 60),
    Field{"TowerHeads", &EnemyTuning::TowerHeads}.In(1, 16),
    Field{"TowerHeadPitch", &EnemyTuning::TowerHeadPitch}.In(-90, 90),
    Field{"BuildingHealth", &EnemyTuning::BuildingHealth}.In(1, 1e6),
    Field{"BuildingEnergy", &EnemyTuning::BuildingEnergy}.In(0, 1000),
    Field{"BuildingRespawnTime", &EnemyTuning::BuildingRespawnTime}.In(0.1, 3600),
    Field{"BuildingSensorRadius", &EnemyTuning::BuildingSensorRadius}.In(1, 1000),
    Field{"DroneSpeed", &EnemyTuning::DroneSpeed}.In(0.1, 1000),
    Field{"DroneRotationSpeed", &EnemyTuning::DroneRotationSpeed}.In(0.01, 100),
    Field{"DroneDamage", &EnemyTuning::DroneDamage}.In(0, 1e6),
    Field{"SceneryHealth", &EnemyTuning::SceneryHealth}.In(1, 1e6),
};

// The 4 passed to ByName equals the number of kinds, so it has to change along with the enum.
// Position is bounded on each axis separately, from -100000 to 100000.
constexpr auto kPlacementFields = std::tuple{
    Field{"kind", &EnemyPlacement::kind, json_read::ByName<EnemyKind>{ParseEnemyKind, ToString, 4}},
    Field{"position", &EnemyPlacement::position}.In(-kWorldExtent, kWorldExtent),
    Field{"yaw", &EnemyPlacement::yaw}.In(-360, 360),
};
}  // namespace

void from_json(const nlohmann::json& j, EnemyTuning& t) { json_read::Read(j, t, kEnemyTuningFields); }
void from_json(const nlohmann::json& j, EnemyPlacement& p) { json_read::Read(j, p, kPlacementFields); }

namespace {

using engine::Color;
using engine::PrimitiveType;
using engine::SceneObject;
using engine::Vec3;

// The position is relative to the parent, so a part placed under a turning piece is carried round
// with it.
SceneObject* Part(SceneObject& parent, const char* name, Vec3 localPosition) {
  SceneObject* o = parent.engine().CreateObject(name, &parent);
  o->SetLocalPosition(localPosition);
  return o;
}

// The look of a part of an enemy: a group of its model, each shape its own object so that a shape's
// scale never reaches the parts under its parent.
void Look(SceneObject& parent, const engine::Model& model, std::string_view group) {
  engine::AddModelGroup(parent, model, group);
}

// A one-shot effect: with no looping and a zero emission rate, its particles come only from the
// single burst of `count` at time 0.
engine::ParticleSystem* Burst(SceneObject& parent, const char* name, Vec3 localPosition, int count, float size) {
  SceneObject* o = Part(parent, name, localPosition);
  auto* ps = o->AddComponent<engine::ParticleSystem>();
  ps->loop = false;
  ps->duration = 0.6f;
  ps->emissionRate = 0;
  ps->bursts = {{0.0f, count}};
  ps->startLifetime = 0.8f;
  ps->startSpeed = 6;
  ps->spreadAngle = 80;
  ps->startSize = size;
  ps->startColor = Color(1, 0.55f, 0.15f);
  return ps;
}

// The body every enemy shares: layer, tag and a solid box the player's shots and the AI's sight meet.
void EnemyBody(SceneObject& root, Vec3 size) {
  root.layer = layers::Enemy;
  root.tag = "Enemy";
  auto* box = root.AddComponent<engine::BoxCollider>(size);
  // Raised by half the height so that the box stands on the root's origin: the tower's 4-unit box
  // has its centre at 2 and spans 0 to 4.
  box->center = Vec3(0, size.y * 0.5f, 0);
}

// The tuning every gun kind shares.
void ArmGun(StaticGun& gun, float health, int energy, float range, float fireRate, SceneObject* upper,
            std::vector<SceneObject*> heads) {
  gun.Health = health;
  gun.Energy = energy;
  gun.attackDistance = range;
  gun.fireRate = fireRate;
  gun.UpperBody = upper;
  // Takes over the caller's list, which must not be used after the call.
  gun.Heads = std::move(heads);
}

}  // namespace

MachineGunEnemy* BuildMachineGun(SceneObject& root, const EnemyTuning& t) {
  EnemyBody(root, {1.6f, 1.8f, 1.6f});
  const auto look = engine::FindModel("machine_gun_nest");
  // The base is added before any other part so that its renderer comes first; Enemy decides
  // visibility, and with it the health bar, by the first renderer alone.
  Look(root, *look, "base");
  // StaticGun turns this object toward its target. Barrels, heads and sounds are all placed under
  // it, so they keep their arrangement as it turns.
  SceneObject* upper = Part(root, "UpperBody", {0, 1.3f, 0});
  Look(*upper, *look, "turret");
  std::vector<SceneObject*> heads;
  std::vector<RepoundEffect*> recoils;
  std::vector<RandomClip*> sounds;
  // Each pass adds one entry to heads, recoils and sounds, so an index means the same side in all
  // three: 0 is x = -0.25 and 1 is x = 0.25. The gun relies on this when it plays the effects of
  // the head that fired.
  for (int i = 0; i < 2; ++i) {
    const float x = i == 0 ? -0.25f : 0.25f;
    const std::string n = std::to_string(i);
    SceneObject* barrel = Part(*upper, ("Barrel" + n).c_str(), {x, 0, 0.6f});
    Look(*barrel, *look, "barrel");
    [[maybe_unused]] engine::ParticleSystem* flash = Burst(*barrel, "Flash", {0, 0, 0.5f}, 4, 0.3f);
    auto* recoil = barrel->AddComponent<RepoundEffect>();
    recoil->particles.push_back(flash);
    recoils.push_back(recoil);
    // The head sits where the flash is, 0.6 + 0.5 = 1.1 forward, but hangs from the upper body
    // instead of the barrel, so moving the barrel does not shift the point bullets start from.
    heads.push_back(Part(*upper, ("Head" + n).c_str(), {x, 0, 1.1f}));
    SceneObject* sound = Part(*upper, ("GunSound" + n).c_str(), {x, 0, 0.6f});
    sound->AddComponent<engine::AudioSource>()->spatialBlend = 1;
    sounds.push_back(sound->AddComponent<RandomClip>());
  }
  auto* gun = root.AddComponent<MachineGunEnemy>();
  ArmGun(*gun, t.MachineGunHealth, t.MachineGunEnergy, t.MachineGunRange, t.MachineGunFireRate, upper, std::move(heads));
  gun->muzzles = std::move(recoils);
  gun->GunSound = std::move(sounds);
  return gun;
}

TowerEnemy* BuildTower(SceneObject& root, const EnemyTuning& t) {
  EnemyBody(root, {2.0f, 4.0f, 2.0f});
  const auto look = engine::FindModel("tower");
  Look(root, *look, "base");
  SceneObject* upper = Part(root, "UpperBody", {0, 4.0f, 0});
  // One launcher carries the recoil for the whole volley, while the heads are its siblings and do
  // not move with it.
  SceneObject* launcher = Part(*upper, "Launcher", {0, 0, 0});
  Look(*launcher, *look, "launcher");
  auto* recoil = launcher->AddComponent<RepoundEffect>();
  std::vector<SceneObject*> heads;
  // The JSON range already demands at least one head, but tuning set in code may hold anything; a
  // negative count builds none.
  const int n = t.TowerHeads < 0 ? 0 : t.TowerHeads;
  for (int i = 0; i < n; ++i) {
    // Spreads the heads evenly over one unit: two stand at -0.5 and 0.5, three at -0.5, 0 and 0.5.
    // A single head is centred, which also avoids dividing by zero.
    const float x = n == 1 ? 0.0f : -0.5f + static_cast<float>(i) / static_cast<float>(n - 1);
    SceneObject* head = Part(*upper, ("Head" + std::to_string(i)).c_str(), {x, 0.2f, 0.9f});
    head->SetLocalRotation(engine::math::Euler(-t.TowerHeadPitch, 0, 0));
    heads.push_back(head);
  }
  auto* tower = root.AddComponent<TowerEnemy>();
  ArmGun(*tower, t.TowerHealth, t.TowerEnergy, t.TowerRange, t.TowerFireRate, upper, std::move(heads));
  tower->Effect = recoil;
  return tower;
}

engine::Template MakeDroneTemplate(const EnemyTuning& t) {
  // The tuning is captured by value because the template can run long after the caller's reference
  // has gone. Later changes to that tuning do not reach drones made from it.
  return {"Drone", [t](SceneObject& root) {
            root.layer = layers::Enemy;
            root.tag = "Enemy";
            auto* trigger = root.AddComponent<engine::SphereCollider>(0.8f);
            trigger->isTrigger = true;
            trigger->center = Vec3(0, 1.0f, 0);
            Look(root, *engine::FindModel("drone"), "body");
            engine::ParticleSystem* blast = Burst(root, "Explosion", {0, 1.0f, 0}, 30, 1.0f);
            auto* drone = root.AddComponent<DroneEnemy>();
            drone->speed = t.DroneSpeed;
            drone->rotationSpeed = t.DroneRotationSpeed;
            drone->StartDamage = t.DroneDamage;
            drone->explosion = blast;
          }};
}

DroneBuilding* BuildDroneBuilding(SceneObject& root, const EnemyTuning& t) {
  EnemyBody(root, {6.0f, 5.0f, 6.0f});
  const auto look = engine::FindModel("drone_building");
  Look(root, *look, "base");
  // The body box is 6 deep, so its front face is at z = 3 and the door stands 0.05 ahead of it.
  SceneObject* door = Part(root, "Door", {0, 2.0f, 3.05f});
  Look(*door, *look, "door");
  // The sensor is a separate child because it needs its own layer and a trigger collider, while
  // the root keeps the solid box on the enemy layer.
  SceneObject* sensor = Part(root, "Sensor", {0, 0, 0});
  sensor->layer = layers::Trigger;
  auto* zone = sensor->AddComponent<engine::SphereCollider>(t.BuildingSensorRadius);
  zone->isTrigger = true;
  sensor->AddComponent<BuildingSensor>();
  auto* building = root.AddComponent<DroneBuilding>();
  building->Health = t.BuildingHealth;
  building->Energy = t.BuildingEnergy;
  building->RespawnTime = t.BuildingRespawnTime;
  building->Door = door;
  building->Drone = MakeDroneTemplate(t);
  return building;
}

DestructableObject* BuildScenery(SceneObject& root, const EnemyTuning& t) {
  // Unlike the other kinds, scenery gets neither the enemy layer nor the tag. Its 1.2 box is
  // centred at 0.6 to rest on the ground.
  root.layer = layers::Default;
  auto* box = root.AddComponent<engine::BoxCollider>(Vec3(1.2f));
  box->center = Vec3(0, 0.6f, 0);
  Look(root, *engine::FindModel("crate"), "crate");
  auto* scenery = root.AddComponent<DestructableObject>();
  scenery->Health = t.SceneryHealth;
  scenery->EffectParams.Numbers = 8;
  scenery->EffectParams.MinSize = 0.2f;
  scenery->EffectParams.MaxSize = 0.5f;
  scenery->EffectParams.MinLifeTime = 1.5f;
  scenery->EffectParams.MaxLifeTime = 3.0f;
  scenery->EffectParams.Colors = {Color(0.55f, 0.4f, 0.25f), Color(0.4f, 0.3f, 0.2f)};
  return scenery;
}

SceneObject* BuildEnemy(SceneObject& parent, const EnemyPlacement& p, const EnemyTuning& t) {
  SceneObject* root = parent.engine().CreateObject(std::string(ToString(p.kind)), &parent);
  // Set in world space, so an offset on the parent does not move the placement.
  root->SetPosition(p.position);
  root->SetRotation(engine::math::Euler(0, p.yaw, 0));
  switch (p.kind) {
    case EnemyKind::MachineGun: BuildMachineGun(*root, t); break;
    case EnemyKind::Tower: BuildTower(*root, t); break;
    case EnemyKind::DroneBuilding: BuildDroneBuilding(*root, t); break;
    case EnemyKind::Scenery: BuildScenery(*root, t); break;
  }
  return root;
}

}  // namespace ironrace
