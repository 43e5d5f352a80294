/*
 * Turns one set of tuning values into the projectile templates the weapons pool stores. Each maker
 * returns a name and a function that fills a root object: first the body and trigger, then the
 * visible child and the hit effect, and last the projectile component that is wired to them. The
 * two bullets share one private maker and differ in name, layer, type, force and colour, while the
 * missile has its own. The tuning itself can be read from JSON through a table of fields and
 * ranges.
 */
#include "weapons/ProjectileBuilder.h"

#include <nlohmann/json.hpp>

#include "battle/core/Layers.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "profile/JsonRead.h"
#include "weapons/MachineBullet.h"
#include "weapons/Missile.h"
#include "weapons/WeaponsPool.h"

namespace ironrace {

namespace {
using json_read::Field;

// A projectile needs a push, a mass and a size: a zero in any of them divides or hides it.
constexpr auto kProjectileFields = std::tuple{
    Field{"TankBulletForce", &ProjectileTuning::TankBulletForce}.In(1, 1e6),
    Field{"EnemyBulletForce", &ProjectileTuning::EnemyBulletForce}.In(1, 1e6),
    Field{"MissileForce", &ProjectileTuning::MissileForce}.In(1, 1e6),
    Field{"BulletMass", &ProjectileTuning::BulletMass}.In(0.01, 1000),
    Field{"MissileMass", &ProjectileTuning::MissileMass}.In(0.01, 1000),
    Field{"BulletRadius", &ProjectileTuning::BulletRadius}.In(0.01, 10),
    Field{"MissileRadius", &ProjectileTuning::MissileRadius}.In(0.01, 10),
    Field{"MissileGravity", &ProjectileTuning::MissileGravity},
};
}  // namespace

// Reads through the table, so a new tuning field also needs a row there before JSON can set it.
void from_json(const nlohmann::json& j, ProjectileTuning& t) { json_read::Read(j, t, kProjectileFields); }

namespace {

// A short burst that plays once where the projectile hit.
engine::ParticleSystem* AddBurst(engine::SceneObject& parent, const char* name, int count, float size,
                                 engine::Color color) {
  engine::SceneObject* fx = parent.engine().CreateObject(name, &parent);
  auto* ps = fx->AddComponent<engine::ParticleSystem>();
  ps->loop = false;
  ps->duration = 0.3f;
  // With no steady emission and no looping, one play gives exactly the burst at time 0: count
  // particles, once.
  ps->emissionRate = 0;
  ps->bursts = {{0.0f, count}};
  ps->startLifetime = 0.4f;
  ps->startSpeed = 4;
  ps->spreadAngle = 60;
  ps->startSize = size;
  ps->startColor = color;
  return ps;
}

// The physical root every pooled projectile shares: body, trigger and layer.
void AddBody(engine::SceneObject& root, int layer, float mass, bool gravity, float radius) {
  root.layer = layer;
  auto* rb = root.AddComponent<engine::RigidBody>(mass);
  rb->useGravity = gravity;
  auto* trigger = root.AddComponent<engine::SphereCollider>(radius);
  // A trigger reports contacts without pushing back, so a hit arrives in the projectile's
  // OnTriggerEnter and the shot does not bounce.
  trigger->isTrigger = true;
}

engine::Template MakeBulletTemplate(const char* name, int layer, BulletType type, float force,
                                    const ProjectileTuning& t, engine::Color color) {
  // Captures a copy of the tuning. The reference may be to a temporary default argument that is
  // gone when the function runs, and later changes to the caller's tuning do not reach this
  // template.
  return {name, [=](engine::SceneObject& root) {
            // Gravity is off, so bullets keep a straight line whatever their mass.
            AddBody(root, layer, t.BulletMass, false, t.BulletRadius);
            engine::SceneObject* visible = root.engine().CreateObject("Bullet", &root);
            auto* look = visible->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Sphere);
            // Full colour in any light: a shot must be seen at a glance.
            look->material().shader = "Unlit";
            look->material().color = color;
            // Radius 0.2 gives a scale of 0.5 x 0.5 x 1.6, a streak stretched along forward. The
            // scale sits on the child, so the trigger on the root keeps its own radius.
            visible->SetLocalScale(engine::Vec3(t.BulletRadius * 2.5f, t.BulletRadius * 2.5f, t.BulletRadius * 8.0f));
            engine::ParticleSystem* sparks = AddBurst(root, "Sparks", 8, 0.15f, engine::Color(1, 0.8f, 0.3f));
            // Bullet::Awake looks up the RigidBody on this object, so AddBody has to come first.
            auto* bullet = root.AddComponent<MachineBullet>();
            bullet->speed = force;
            bullet->type = type;
            bullet->bullet = visible;
            bullet->Sparks = sparks;
          }};
}

}  // namespace

engine::Template MakeTankBulletTemplate(const ProjectileTuning& t) {
  return MakeBulletTemplate("TankBullet", layers::Projectile, BulletType::TankBullet, t.TankBulletForce, t,
                            engine::Color(1, 0.86f, 0.12f));
}

engine::Template MakeEnemyBulletTemplate(const ProjectileTuning& t) {
  return MakeBulletTemplate("EnemyBullet", layers::EnemyBullet, BulletType::EnemyBullet, t.EnemyBulletForce,
                            t, engine::Color(1, 0.3f, 0.2f));
}

engine::Template MakeMissileTemplate(const ProjectileTuning& t) {
  return {"EnemyMissile", [=](engine::SceneObject& root) {
            AddBody(root, layers::EnemyMissile, t.MissileMass, t.MissileGravity, t.MissileRadius);
            engine::SceneObject* body = root.engine().CreateObject("Body", &root);
            body->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Capsule)->material().color =
                engine::Color(0.5f, 0.5f, 0.55f);
            // Radius 0.35 gives a scale of 0.7, the same figure as the trail's starting width
            // below.
            body->SetLocalScale(engine::Vec3(t.MissileRadius * 2.0f, t.MissileRadius * 2.0f, t.MissileRadius * 2.0f));
            body->SetLocalRotation(engine::math::Euler(90, 0, 0));  // the capsule's long axis along forward
            engine::ParticleSystem* blast = AddBurst(root, "Explosion", 30, 0.8f, engine::Color(1, 0.5f, 0.1f));
            auto* trail = root.AddComponent<engine::TrailRenderer>();
            trail->time = 0.4f;
            trail->startWidth = t.MissileRadius * 2.0f;
            trail->startColor = engine::Color(1, 0.75f, 0.35f, 0.9f);
            // Alpha falls from 0.9 to 0, so the trail fades out toward its old end.
            trail->endColor = engine::Color(0.6f, 0.6f, 0.6f, 0);
            auto* missile = root.AddComponent<Missile>();
            missile->speed = t.MissileForce;
            missile->type = BulletType::EnemyBullet;
            missile->Bullet = body;
            missile->explosion = blast;
            missile->trail = trail;
          }};
}

// The templates hold copies of the tuning, so call this again after changing any value.
void SetPoolTemplates(WeaponsPool& pool, const ProjectileTuning& t) {
  pool.BulletTemplate = MakeTankBulletTemplate(t);
  pool.EnemyTemplate = MakeEnemyBulletTemplate(t);
  pool.MissileTemplate = MakeMissileTemplate(t);
}

}  // namespace ironrace
