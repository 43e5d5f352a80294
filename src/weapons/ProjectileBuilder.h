// Builders of the pooled projectiles' object trees, for the battle scene and the tests.
//
// A projectile tree: the root carries a RigidBody, a trigger SphereCollider on the projectile layer and
// the projectile component; children "Bullet" (or "Body", the visible part) and "Sparks" (or
// "Explosion", the hit effect). A missile's root also carries its trail.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "platform/core/engine.h"

namespace ironrace {

class WeaponsPool;

// Launch forces and bodies of the pooled projectiles (tuning values). A force F on a body of mass m
// launches it at F x 0.02 / m units per second (one physics step of push).
struct ProjectileTuning {
  float TankBulletForce = 4000;   // the player's bullets: 80 units per second at mass 1
  float EnemyBulletForce = 2500;  // the enemies' bullets: 50 units per second at mass 1
  float MissileForce = 2500;      // the towers' missiles: 50 units per second at mass 1
  float BulletMass = 1;
  float MissileMass = 1;
  float BulletRadius = 0.2f;
  float MissileRadius = 0.35f;
  bool MissileGravity = true;     // the missile's lift makes it arc under gravity
};
// Keys are the field names; a missing key keeps its default; a wrong type or a value outside its range
// (the table in ProjectileBuilder.cpp) throws nlohmann::json::exception naming the field.
void from_json(const nlohmann::json& j, ProjectileTuning& t);

engine::Template MakeTankBulletTemplate(const ProjectileTuning& t = {});
engine::Template MakeEnemyBulletTemplate(const ProjectileTuning& t = {});
engine::Template MakeMissileTemplate(const ProjectileTuning& t = {});

// Gives the pool its templates: the two bullets, the missile and the charged shell.
void SetPoolTemplates(WeaponsPool& pool, const ProjectileTuning& t = {});

}  // namespace ironrace
