#include "powerups/PowerUpLooks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "effects/EffectLooks.h"
#include "effects/Fx.h"
#include "platform/render/model.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "tanks/PlayerTank.h"
#include "tanks/TankAI.h"

namespace ironrace {

namespace {
// The engagements without damage an armour gives the AI.
constexpr float kArmourEngagements = 2;
}  // namespace

void OpponentLooks::Used(const EquipedPowerUp& p) {
  switch (p.Type) {
    case PowerUpTypes::Heal:
      fx::Play(Heal);
      break;
    case PowerUpTypes::Armor:
      // The AI's armour is the next engagements without damage: the bubble lasts while they do.
      armour_ = true;
      if (Shield) Shield->object().SetActive(true);
      break;
    case PowerUpTypes::Speed:
      fx::Play(Speed);
      break;
    case PowerUpTypes::SuperAttack:
      // As long as the player's own card of this level would fire twice as fast.
      superLeft_ = p.Info.Data.BuffAtLevel(p.Level).value_or(p.Info.Data.Buff.empty() ? 0 : p.Info.Data.Buff.back());
      fx::Play(SuperAttack);
      break;
    default:
      break;  // the rest acts on the player's tank or the enemies, with their own looks there
  }
}

void OpponentLooks::Update() {
  if (!Tank) return;
  if (armour_) {
    if (Tank->noDamage <= 0) {
      armour_ = false;
      if (Shield) Shield->object().SetActive(false);
    } else if (Shield) {
      // Fades as the engagements without damage are spent, as the player's shield does with its pool.
      Shield->startColor.a = std::min(1.0f, static_cast<float>(Tank->noDamage) / kArmourEngagements);
    }
  }
  if (Speed && Speed->isPlaying() && !(Tank->speedControlled && Tank->SpeedFactor() > 1)) fx::Stop(Speed);
  if (superLeft_ > 0) {
    superLeft_ -= engine::DeltaTime();
    if (superLeft_ <= 0) fx::Stop(SuperAttack);
  }
}

void ShieldLook::Update() {
  time_ += engine::DeltaTime();
  if (!Bubble) return;
  const float left = Shield ? std::clamp(Shield->startColor.a, 0.35f, 1.0f) : 1.0f;
  Bubble->material().color.a = Alpha * left * (0.85f + 0.15f * std::sin(time_ * 5));
}

namespace looks {

namespace {

using engine::Color;
using engine::Vec3;

const Vec3 kUpward{-90, 0, 0};

engine::MeshRenderer* Part(engine::SceneObject& parent, const std::string& name, engine::PrimitiveType shape, Vec3 at,
                           Vec3 euler, Vec3 size, Color color) {
  engine::SceneObject* o = parent.engine().CreateObject(name, &parent);
  o->layer = parent.layer;
  o->SetLocalPosition(at);
  o->SetLocalEulerAngles(euler);
  o->SetLocalScale(size);
  auto* r = o->AddComponent<engine::MeshRenderer>(shape);
  r->material().color = color;
  return r;
}

}  // namespace

void DressSlowCloud(engine::ParticleSystem& cloud) {
  // A violet haze hanging on the tank, with a darker goo under it that reads on the sand and the road.
  // Clear enough that the tank inside still shows.
  Style(cloud, Stream({0.62f, 0.38f, 1, 0.4f}, 26, 2.4f, 180, 2.6f, 1.1f));
  AddPuff(cloud.object(), "Goo", Stream({0.3f, 0.12f, 0.45f, 0.6f}, 10, 1.8f, 180, 1.6f, 1.2f), {0, 0.4f, 0});
  // Slow rings spreading over the road round the tank, like ripples in mud.
  engine::SceneObject* ground = cloud.engine().CreateObject("Ripples", &cloud.object());
  ground->layer = cloud.object().layer;
  ground->SetLocalPosition({0, -0.7f, 0});
  AddRing(*ground, "Ripple", 14, Stream({0.55f, 0.3f, 0.95f, 0.8f}, 2.5f, 3.5f, 2, 1.3f, 0.9f));
}

namespace {

void DressHeal(engine::ParticleSystem& heal) {
  // A green flash, a fountain of sparkles and a ring rolling out over the road.
  Style(heal, Burst({0.4f, 1, 0.5f, 1}, 6, 0.5f, 180, 4.5f, 0.4f));
  Puff rise = Burst({0.35f, 1, 0.45f, 1}, 45, 5.5f, 35, 0.6f, 1.1f);
  rise.rate = 30;
  rise.duration = 1.2f;
  AddPuff(heal.object(), "Rise", rise, {0, 0, 0}, kUpward);
  AddRing(heal.object(), "Ring", 16, Burst({0.45f, 1, 0.55f, 1}, 1, 7, 3, 1.4f, 0.5f));
}

void DressShield(engine::ParticleSystem& shield) {
  // The tank shows the shield's object while armour lasts: a bubble round the tank with drifting sparks.
  Style(shield, Stream({0.55f, 0.85f, 1, 1}, 18, 0.6f, 180, 0.55f, 0.9f));
  shield.playOnAwake = true;
  auto* look = shield.object().AddComponent<ShieldLook>();
  look->Shield = &shield;
  if (auto model = engine::FindModel("powerups")) {
    auto parts = engine::AddModelGroup(shield.object(), *model, "shield");
    if (!parts.empty()) {
      look->Bubble = parts.front();
      look->Alpha = parts.front()->material().color.a;
    }
  }
}

void DressSpeed(engine::ParticleSystem& speed) {
  // Two streaks from the tracks, left behind on the road as the tank races on.
  speed.object().SetLocalEulerAngles({0, 180, 0});
  Style(speed, Stream({1, 1, 1, 1}, 0, 0, 0, 0, 0.1f));
  const Puff streak = Stream({0.55f, 0.95f, 1, 0.9f}, 70, 1.5f, 6, 0.85f, 0.5f);
  AddPuff(speed.object(), "StreakLeft", streak, {1.15f, 0, 0});
  AddPuff(speed.object(), "StreakRight", streak, {-1.15f, 0, 0});
}

void DressSuperAttack(engine::ParticleSystem& super) {
  // Golden sparks and a flickering glow at the muzzle while the gun fires twice as often.
  Style(super, Stream({1, 0.85f, 0.2f, 1}, 60, 5, 45, 0.8f, 0.3f));
  AddPuff(super.object(), "Glow", Stream({1, 0.8f, 0.2f, 0.8f}, 12, 0, 0, 2.4f, 0.2f));
}

}  // namespace

void DressPlayerTank(PlayerTank& tank) {
  if (tank.HealParticles) DressHeal(*tank.HealParticles);
  if (tank.Shield) DressShield(*tank.Shield);
  if (tank.SpeedEffect) DressSpeed(*tank.SpeedEffect);
  if (tank.SuperAttackParticles) DressSuperAttack(*tank.SuperAttackParticles);
  if (tank.SlowDownEffect) DressSlowCloud(*tank.SlowDownEffect);
}

void DressOpponentTank(TankAI& tank) {
  // The same effects where the player's tank has them: on the hull, behind it, at the gun's muzzle.
  engine::SceneObject& root = tank.object();
  engine::SceneObject* head = tank.UpperBody ? tank.UpperBody->FindChild("Head") : nullptr;
  auto* look = root.AddComponent<OpponentLooks>();
  look->Tank = &tank;
  const Puff none;
  look->Heal = AddPuff(root, "Heal", none, {0, 1, 0});
  DressHeal(*look->Heal);
  look->Shield = AddPuff(root, "Shield", none, {0, 1, 0});
  look->Shield->object().SetActive(false);
  DressShield(*look->Shield);
  look->Speed = AddPuff(root, "SpeedEffect", none, {0, 0.5f, -1.8f});
  DressSpeed(*look->Speed);
  look->SuperAttack = AddPuff(head ? *head : root, "SuperAttack", none, head ? Vec3{0} : Vec3{0, 1.5f, 2});
  DressSuperAttack(*look->SuperAttack);
  if (tank.SlowDownEffect) DressSlowCloud(*tank.SlowDownEffect);
  tank.PowerUpUsed = [look](const EquipedPowerUp& p) { look->Used(p); };
}

void DressDecoy(engine::SceneObject& decoy) {
  auto model = engine::FindModel("tank");
  if (!model) return;
  // A tank of light: the tank's own shape in hologram cyan, so enemies (and the player) take it for one.
  const Color cyan{0.25f, 0.85f, 0.95f, 1};
  std::vector<engine::MeshRenderer*> parts = engine::AddModelGroup(decoy, *model, "hull", cyan);
  for (auto* r : engine::AddModelGroup(decoy, *model, "wheels", cyan)) parts.push_back(r);
  engine::SceneObject* upper = decoy.engine().CreateObject("UpperBody", &decoy);
  upper->layer = decoy.layer;
  upper->SetLocalPosition(model->Anchor("upperBody", {0, 1.2f, 0}));
  for (auto* r : engine::AddModelGroup(*upper, *model, "turret", cyan)) parts.push_back(r);
  for (auto* r : engine::AddModelGroup(*upper, *model, "gun", cyan)) parts.push_back(r);
  for (auto* r : parts) {
    Color& c = r->material().color;
    const float light = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    c = Color{cyan.r * (0.5f + light), cyan.g * (0.5f + light), cyan.b * (0.5f + light), 1};
    r->material().SetFloat("_Glow", 0.45f);
  }
}

void DressMine(engine::SceneObject& mine) {
  // Bigger than life, so it reads 30 units up the road, with a red beacon blinking over it.
  engine::SceneObject* look = mine.engine().CreateObject("Look", &mine);
  look->layer = mine.layer;
  look->SetLocalScale(engine::Vec3(1.6f));
  if (auto model = engine::FindModel("powerups")) engine::AddModelGroup(*look, *model, "mine");
  Puff beacon = Stream({1, 0.15f, 0.1f, 1}, 2.5f, 0, 0, 2.6f, 0.25f);
  AddPuff(mine, "Beacon", beacon, {0, 1.1f, 0})->playOnAwake = true;
}

void AddReticle(engine::SceneObject& marker, float radius, Color color) {
  using engine::PrimitiveType;
  Part(marker, "Disc", PrimitiveType::Cylinder, {0, 0, 0}, {0, 0, 0}, {radius * 2, 0.02f, radius * 2},
       {color.r, color.g, color.b, 0.28f});
  constexpr int kDashes = 24;
  const float dash = 2 * 3.14159265f * radius / kDashes * 0.6f;
  for (int i = 0; i < kDashes; ++i) {
    const float yaw = 360.0f * static_cast<float>(i) / kDashes;
    const float a = yaw * 3.14159265f / 180;
    Part(marker, "Rim" + std::to_string(i), PrimitiveType::Cube, {std::sin(a) * radius, 0.03f, std::cos(a) * radius},
         {0, yaw, 0}, {dash, 0.03f, 0.45f}, color);
  }
  const float arm = radius * 0.35f;
  Part(marker, "CrossA", PrimitiveType::Cube, {0, 0.03f, 0}, {0, 45, 0}, {arm, 0.03f, 0.35f}, color);
  Part(marker, "CrossB", PrimitiveType::Cube, {0, 0.03f, 0}, {0, -45, 0}, {arm, 0.03f, 0.35f}, color);
}

}  // namespace looks
}  // namespace ironrace
