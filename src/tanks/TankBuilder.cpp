#include "tanks/TankBuilder.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "battle/core/Layers.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/physics/physics.h"
#include "effects/DisolveEffect.h"
#include "platform/render/model.h"
#include "platform/render/particles.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "tanks/GhostTankScript.h"
#include "tanks/PlayerTank.h"
#include "tanks/TankAI.h"
#include "tanks/TrajectoryArc.h"

namespace ironrace {

namespace {

engine::SceneObject* Child(engine::SceneObject& parent, const std::string& name, engine::Vec3 localPos = {0, 0, 0}) {
  engine::SceneObject* o = parent.engine().CreateObject(name, &parent);
  o->layer = parent.layer;
  o->SetLocalPosition(localPos);
  return o;
}

engine::ParticleSystem* Effect(engine::SceneObject& parent, const std::string& name, engine::Vec3 localPos,
                               bool loop, float rate, engine::Color color) {
  engine::SceneObject* o = Child(parent, name, localPos);
  auto* p = o->AddComponent<engine::ParticleSystem>();
  p->loop = loop;
  p->duration = loop ? 5.0f : 1.0f;
  p->emissionRate = rate;
  p->startColor = color;
  p->startLifetime = 0.6f;
  p->maxParticles = 64;
  return p;
}

// Flames that rise from one side of the hull.
engine::ParticleSystem* Flames(engine::SceneObject& root, const std::string& name, int side) {
  engine::ParticleSystem* p = Effect(root, name, {side == 0 ? -0.6f : 0.6f, 1.2f, 0}, true, 15, {1, 0.4f, 0, 1});
  p->object().SetLocalEulerAngles({-90, 0, 0});  // forward is up
  p->startSpeed = 2.5f;
  p->spreadAngle = 20;
  p->startSize = 0.9f;
  p->startLifetime = 0.7f;
  return p;
}

// A positioned sound of the tank with its (synthesised) clip. It is heard at full level within 15 units
// of the listener, about the camera's distance from the player's tank, so the player's own tank is never
// faint and the opponent's fades as it pulls away.
engine::AudioSource* Sound(engine::SceneObject& on, bool loop, std::string_view clip) {
  auto* s = on.AddComponent<engine::AudioSource>();
  s->loop = loop;
  s->spatialBlend = 1;
  s->minDistance = 15;
  s->clip = engine::AudioSystem::Of(on.engine()).LoadClip(clip);
  return s;
}

// The parts every tank shares: collider, hull, turret with its gun head, wheels.
struct Hull {
  engine::SceneObject* upperBody = nullptr;
  engine::SceneObject* head = nullptr;
  std::vector<engine::SceneObject*> tires;
};

std::shared_ptr<const engine::Model> TankModel() { return engine::FindModel("tank"); }

Hull BuildHull(engine::SceneObject& root, const TankOptions& o) {
  root.name = o.name;
  root.tag = "Tank";
  root.layer = o.layer;
  auto* box = root.AddComponent<engine::BoxCollider>(o.colliderSize);
  box->center = {0, o.colliderSize.y * 0.5f, 0};

  Hull h;
  const auto look = TankModel();
  engine::SceneObject* model = Child(root, "Model");
  engine::AddModelGroup(*model, *look, "hull", o.color);
  // The tank spins its wheels about their local z axis, so each wheel's pivot turns that axis across the
  // tank, and the wheel's shape keeps the model's orientation inside it.
  const engine::Quat pivot = engine::math::Euler(0, 90, 0);
  for (const engine::ModelPart& part : look->Group("wheels")) {
    engine::SceneObject* wheel = Child(*model, part.name, part.position);
    wheel->SetLocalRotation(pivot);
    engine::ModelPart shape = part;
    shape.name = "Rim";
    shape.position = {0, 0, 0};
    shape.rotation = {0, 0, 0};
    engine::AddModelPart(*wheel, shape, o.color)->object().SetLocalRotation(engine::math::Inverse(pivot) *
                                                                            engine::math::Euler(part.rotation));
    h.tires.push_back(wheel);
  }
  h.upperBody = Child(root, "UpperBody", look->Anchor("upperBody", {0, 1.2f, 0}));
  engine::AddModelGroup(*h.upperBody, *look, "turret", o.color);
  engine::AddModelGroup(*h.upperBody, *look, "gun", o.color);
  h.head = Child(*h.upperBody, "Head", look->Anchor("head", {0, 0.25f, 2.0f}));
  return h;
}

// The whole model as one mesh in the tank's colour, shown while the tank comes back after its
// destruction. Not one of the tank's renderers: hit flashes and hiding leave it alone.
DisolveEffect* AddDissolve(engine::SceneObject& root, const TankOptions& o) {
  const auto look = TankModel();
  const engine::Vec3 upper = look->Anchor("upperBody", {0, 1.2f, 0});
  char name[64];
  std::snprintf(name, sizeof name, "Model/tank/%.3f,%.3f,%.3f", o.color.r, o.color.g, o.color.b);
  auto& world = engine::RenderWorld::Of(root.engine());
  if (!world.FindMesh(name))
    world.SetMesh(name, engine::MakeModelMesh(*look, {{"hull"}, {"wheels"}, {"turret", upper}, {"gun", upper}}, o.color));
  engine::SceneObject* d = Child(root, "Dissolve");
  auto* r = d->AddComponent<engine::MeshRenderer>(name, engine::Bounds{{-1.6f, 0, -2.2f}, {1.6f, 2.6f, 2.6f}});
  r->material().shader = "Dissolve";
  auto* effect = d->AddComponent<DisolveEffect>();
  d->SetActive(false);
  return effect;
}

void AddTankEffects(Tank& tank, engine::SceneObject& root) {
  tank.Explosion = Effect(root, "Explosion", {0, 1, 0}, false, 0, {1, 0.5f, 0.1f, 1});
  tank.Explosion->bursts.push_back({0, 40});
  tank.Explosion->spreadAngle = 180;
  tank.Explosion->startSize = 1.8f;
  tank.Explosion->startSpeed = 6;
  tank.SlowDownEffect = Effect(root, "SlowDown", {0, 1, 0}, true, 12, {0.4f, 0.6f, 1, 0.7f});
  for (int i = 0; i < 2; ++i) tank.FireParticles.push_back(Flames(root, "Fire" + std::to_string(i), i));
  engine::SceneObject* fire = Child(root, "FireSound");
  tank.FireSound = Sound(*fire, true, "tank_burning");
}

}  // namespace

PlayerTank* BuildPlayerTank(engine::SceneObject& root, const TankOptions& options) {
  TankOptions o = options;
  if (o.layer == 0) o.layer = layers::PlayerTank;
  Hull h = BuildHull(root, o);

  engine::SceneObject* charge = Child(*h.head, "Charge");
  auto* ball = charge->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Sphere);
  ball->material().color = {0.4f, 0.8f, 1, 1};
  ball->material().shader = "Unlit";
  charge->SetLocalScale(engine::Vec3(0));
  charge->SetActive(false);

  engine::SceneObject* aim = Child(root, "AimLine");
  auto* line = aim->AddComponent<engine::LineRenderer>();
  line->startWidth = line->endWidth = 0.3f;
  line->SetEnabled(false);
  auto* arc = aim->AddComponent<TrajectoryArc>();
  arc->lineRenderer = line;
  arc->AimMask = layers::AimLineMask & ~engine::layers::Bit(o.layer);

  auto* hum = root.AddComponent<engine::AudioSource>();  // the charging hum, its pitch rising with the charge
  hum->loop = true;
  hum->clip = engine::AudioSystem::Of(root.engine()).LoadClip("charge_hum");

  auto* tank = root.AddComponent<PlayerTank>();
  tank->MoveSpeed = o.MoveSpeed;
  tank->rotSpeed = o.rotSpeed;
  tank->BulletDamage = o.BulletDamage;
  tank->UpperBody = h.upperBody;
  tank->head = h.head;
  tank->Tires = h.tires;
  tank->Charge = charge;
  tank->lineRenderer = line;
  tank->arc = arc;
  tank->tankCollider = root.GetComponent<engine::Collider>();
  AddTankEffects(*tank, root);
  tank->SpeedEffect = Effect(root, "SpeedEffect", {0, 0.5f, -1.8f}, true, 30, {1, 1, 1, 0.8f});
  tank->SpeedSound = Sound(tank->SpeedEffect->object(), true, "speed_boost");
  tank->Dash = Effect(*h.head, "Dash", {0, 0, 0}, false, 0, {0.5f, 0.9f, 1, 1});
  tank->Dash->bursts.push_back({0, 20});
  tank->HealParticles = Effect(root, "Heal", {0, 1, 0}, false, 30, {0.3f, 1, 0.3f, 1});
  tank->Shield = Effect(root, "Shield", {0, 1, 0}, true, 20, {0.4f, 0.7f, 1, 1});
  tank->Shield->object().SetActive(false);
  tank->Exhaust = Effect(root, "Exhaust", {0, 0.8f, -1.9f}, true, 8, {0.3f, 0.3f, 0.3f, 0.6f});
  tank->SuperAttackParticles = Effect(*h.head, "SuperAttack", {0, 0, 0}, true, 20, {1, 0.9f, 0.2f, 1});
  tank->RechargeHeal = Effect(root, "RechargeHeal", {0, 1, 0}, true, 20, {0.3f, 1, 0.6f, 1});
  tank->BeamUp = Effect(root, "BeamUp", {0, 0.5f, 0}, false, 40, {1, 1, 0.3f, 1});
  // Renderers were gathered when the tank woke; the tree is complete only now.
  tank->CollectRenderers();
  tank->Dissolve = AddDissolve(root, o);
  return tank;
}

TankAI* BuildAITank(engine::SceneObject& root, const TankOptions& options) {
  TankOptions o = options;
  if (o.layer == 0) o.layer = layers::Opponent;
  Hull h = BuildHull(root, o);
  auto* tank = root.AddComponent<TankAI>();
  tank->MoveSpeed = o.MoveSpeed;
  tank->rotSpeed = o.rotSpeed;
  tank->BulletDamage = o.BulletDamage;
  tank->UpperBody = h.upperBody;
  // Sight of an enemy: scenery blocks it, the enemy's own collider ends it.
  tank->TargetLayer = engine::layers::Bit(layers::Default) | engine::layers::Bit(layers::Enemy);
  AddTankEffects(*tank, root);
  tank->CollectRenderers();
  return tank;
}

GhostTankScript* BuildGhostTank(engine::SceneObject& root, const TankOptions& options) {
  TankOptions o = options;
  if (o.layer == 0) o.layer = layers::Opponent;
  BuildHull(root, o);
  // Not a "Tank": the ghost has no route logic, and sensors and hazards of this device ignore it.
  root.tag = "Ghost";
  auto* ghost = root.AddComponent<GhostTankScript>();
  ghost->SlowDownEffect = Effect(root, "SlowDown", {0, 1, 0}, true, 12, {0.4f, 0.6f, 1, 0.7f});
  for (int i = 0; i < 2; ++i) ghost->FireParticles.push_back(Flames(root, "Fire" + std::to_string(i), i));
  ghost->FireSound = Sound(*Child(root, "FireSound"), true, "tank_burning");
  ghost->CollectRenderers();
  return ghost;
}

Route BuildRoute(engine::SceneObject& parent, const RouteOptions& options) {
  Route route;
  route.Name = options.name;
  engine::Engine& e = parent.engine();
  route.StartPoint = e.CreateObject(options.name + "_Start", &parent);
  route.StartPoint->SetPositionAndRotation(options.start, engine::math::Euler(0, options.startYaw, 0));
  engine::Vec3 from = options.start;
  for (std::size_t i = 0; i < options.points.size(); ++i) {
    const engine::Vec3 at = options.points[i];
    engine::SceneObject* p = e.CreateObject(options.name + "_" + std::to_string(i), &parent);
    p->tag = "Section";
    p->layer = options.layer;
    engine::Vec3 leg = at - from;
    leg.y = 0;
    // Across the road: the box's width lies across the leg that leads to it.
    p->SetPositionAndRotation(at, engine::math::LookRotation(leg));
    auto* box = p->AddComponent<engine::BoxCollider>(options.triggerSize);
    box->isTrigger = true;
    box->center = {0, options.triggerSize.y * 0.5f, 0};
    route.WayPoints.push_back(p);
    from = at;
  }
  return route;
}

engine::SceneObject* BuildFinishLine(engine::SceneObject& parent, engine::Vec3 size, int layer) {
  engine::SceneObject* f = parent.engine().CreateObject("FinishLine", &parent);
  f->tag = "Finish";
  f->layer = layer;
  auto* box = f->AddComponent<engine::BoxCollider>(size);
  box->isTrigger = true;
  box->center = {0, size.y * 0.5f, 0};
  return f;
}

}  // namespace ironrace
