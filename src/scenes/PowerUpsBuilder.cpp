/*
 * Builds the objects behind the battle's power-ups and hands them to the battle driver and the
 * HUD. Small helpers assemble shapes, particles, markers, walls, mines, decoys and clouds;
 * BuildPowerUps combines them and stores each kind in the driver's list under its enum value.
 * Props are made inactive, fitted with their parts and mostly switched on and off once, so the
 * wake-up cost falls in the build. The driver's tanks must be set before the build, since their
 * effects are dressed near its end.
 */
#include "scenes/PowerUpsBuilder.h"

#include <algorithm>
#include <string>

#include "battle/LevelManager.h"
#include "battle/core/Layers.h"
#include "hud/UIManager.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "platform/services/room.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "powerups/AirStrikePowerUp.h"
#include "powerups/ArmourPowerUp.h"
#include "powerups/BlockAnimation.h"
#include "powerups/BlockPowerUp.h"
#include "powerups/BlockScript.h"
#include "powerups/DecoyPowerUp.h"
#include "powerups/DecoyScript.h"
#include "powerups/EMPPowerUp.h"
#include "powerups/FireBallPowerUp.h"
#include "powerups/GroundMarker.h"
#include "powerups/HealPowerUp.h"
#include "powerups/MissleAttack.h"
#include "powerups/NapalmPowerUp.h"
#include "powerups/PlasmaPowerUp.h"
#include "powerups/PowerUpLooks.h"
#include "powerups/PowerupButton.h"
#include "powerups/ProxyMine.h"
#include "powerups/ProxyPowerUp.h"
#include "powerups/SlowDownPowerUp.h"
#include "powerups/SmokeScreenPowerUp.h"
#include "powerups/SmokeScript.h"
#include "powerups/SpeedPowerUp.h"
#include "powerups/SuperAttackPowerUp.h"
#include "tanks/GhostTankScript.h"
#include "tanks/PlayerTank.h"
#include "tanks/TankAI.h"

namespace ironrace {

namespace {

// Where pooled objects wait while unused: under the ground, out of every route's way.
const engine::Vec3 kParked{0, -200, 0};

// With active false the object is switched off before the caller adds components, so they can be
// set up before the object is first switched on.
engine::SceneObject* Make(engine::Engine& e, const std::string& name, engine::SceneObject* parent,
                          bool active = true) {
  engine::SceneObject* o = e.CreateObject(name, parent);
  if (!active) o->SetActive(false);
  return o;
}

// A prop parked inactive is switched on and off once at build, so that its first use in the battle
// wakes nothing: its components' Awake and its colliders' physics records happen here, not mid-race.
template <class T>
T* Prewarmed(T* part) {
  // Call this after the last component and child is in place, because a part added later misses
  // the warm-up. The object is left inactive.
  engine::SceneObject& o = part->object();
  o.SetActive(true);
  o.SetActive(false);
  return part;
}

// The scale goes on the shape's own object, so anything parented to it would be scaled too. Parts
// that get animated therefore use a separate holder.
engine::MeshRenderer* Shape(engine::Engine& e, const std::string& name, engine::SceneObject* parent,
                            engine::PrimitiveType shape, engine::Vec3 scale, engine::Color color,
                            engine::Vec3 at = engine::Vec3{0}) {
  auto* o = Make(e, name, parent);
  o->SetLocalPosition(at);
  o->SetLocalScale(scale);
  auto* r = o->AddComponent<engine::MeshRenderer>(shape);
  r->material().color = color;
  return r;
}

// The burst number has two meanings. A one-shot system throws that many particles at once and
// allows no more; a looping one emits that many per second and may hold three times as many, so 40
// gives a cap of 120.
engine::ParticleSystem* Particles(engine::Engine& e, const std::string& name, engine::SceneObject* parent,
                                  engine::Color color, bool loop, int burst) {
  auto* p = Make(e, name, parent)->AddComponent<engine::ParticleSystem>();
  p->loop = loop;
  p->startColor = color;
  if (!loop) {
    p->duration = 1;
    p->emissionRate = 0;
    p->bursts.push_back({0, burst});
    p->maxParticles = burst;
  } else {
    p->emissionRate = static_cast<float>(burst);
    p->maxParticles = burst * 3;
  }
  return p;
}

// A target reticle on the ground that fades in and out.
GroundMarker* Marker(engine::Engine& e, const std::string& name, engine::SceneObject* parent, float radius,
                     engine::Color color) {
  // The reticle is added before the GroundMarker component, so the marker wakes with its graphics
  // already present.
  auto* o = Make(e, name, parent, false);
  looks::AddReticle(*o, radius, color);
  return Prewarmed(o->AddComponent<GroundMarker>());
}

// The wall: four parts that unfold, a collider the player's bullets hit, and its health.
BlockAnimation* Wall(engine::Engine& e, const std::string& name, engine::SceneObject* parent, bool shootable) {
  // A wall that is not shootable gets neither collider nor health, only the animation and the
  // spawn effect. The ghost wall is built this way.
  auto* o = Make(e, name, parent, false);
  o->layer = layers::Enemy;
  o->tag = "Block";
  const engine::Color steel{0.45f, 0.47f, 0.5f, 1};
  auto* anim = o->AddComponent<BlockAnimation>();
  // The parts stand on the ground: the animation moves and scales them about a body raised off it.
  auto* body = Make(e, "Body", o);
  body->SetLocalPosition({0, 1.5f, 0});
  // Each part is an empty holder with the sized shape below it, so the animation can scale the
  // holder from 1 without losing the shape's proportions.
  auto part = [&](const char* n, engine::Vec3 size, engine::Color color) {
    auto* holder = Make(e, n, body);
    Shape(e, "Shape", holder, engine::PrimitiveType::Cube, size, color);
    return holder;
  };
  anim->BodyParts[0] = part("WingRight", {2.4f, 2.6f, 0.8f}, steel);
  anim->BodyParts[1] = part("WingLeft", {2.4f, 2.6f, 0.8f}, steel);
  anim->BodyParts[2] = part("Core", {2.4f, 3, 1}, {0.6f, 0.25f, 0.15f, 1});
  anim->BodyParts[3] = part("Cap", {1.2f, 1.2f, 1.2f}, {0.9f, 0.75f, 0.2f, 1});
  anim->Spawn = Particles(e, "Spawn", o, {0.8f, 0.7f, 0.5f, 1}, false, 30);
  if (shootable) {
    // The box is 3 high and centred 1.5 up, so its lower face rests on the ground, at the wall's
    // own origin.
    auto* box = o->AddComponent<engine::BoxCollider>(engine::Vec3{7.5f, 3, 1.2f});
    box->center = {0, 1.5f, 0};
    auto* health = o->AddComponent<BlockScript>();
    // The warm-up waits until the collider and BlockScript are attached, so both are woken with
    // the animation. Preparing the health bar comes after it.
    Prewarmed(anim);
    // Its health bar is made now, hidden, so that the wall's first stand mid-battle allocates nothing.
    health->Prepare();
    return anim;
  }
  return Prewarmed(anim);
}

// Both mines take the same offsets from the tuning and differ only in the IsAI flag.
ProxyMine* Mine(engine::Engine& e, const std::string& name, engine::SceneObject* parent, const PowerUpTuning& t,
                bool ai) {
  auto* o = Make(e, name, parent, false);
  o->layer = layers::Enemy;
  o->tag = "Mine";
  looks::DressMine(*o);
  o->AddComponent<engine::SphereCollider>(1.0f);
  auto* mine = o->AddComponent<ProxyMine>();
  mine->IsAI = ai;
  mine->TriggerOffset = t.MineTriggerOffset;
  mine->InitOffset = t.MineInitOffset;
  return mine;
}

DecoyScript* Decoy(engine::Engine& e, const std::string& name, engine::SceneObject* parent) {
  auto* o = Make(e, name, parent, false);
  o->tag = "Decoy";
  o->layer = layers::Default;
  // The decoy is parked before the warm-up, so its collider is switched on for that moment far
  // below the routes and not at the world origin.
  o->SetPosition(kParked);
  looks::DressDecoy(*o);
  auto* box = o->AddComponent<engine::BoxCollider>(engine::Vec3{2.2f, 1.8f, 3.2f});
  box->center = {0, 0.9f, 0};
  auto* d = o->AddComponent<DecoyScript>();
  d->Effect = Particles(e, "Set", o, {0.6f, 0.9f, 1, 1}, false, 40);
  // These override the general settings of the particle helper: a full spread with larger
  // particles, thrown once.
  d->Effect->spreadAngle = 180;
  d->Effect->startSize = 1.4f;
  return Prewarmed(d);
}

// The radius is that of the trigger sphere. The caller passes the same value to the aiming marker,
// so the area shown matches the area covered.
SmokeScript* Cloud(engine::Engine& e, const std::string& name, engine::SceneObject* parent, float radius) {
  auto* o = Make(e, name, parent, false);
  o->layer = layers::Trigger;
  o->SetPosition(kParked);
  auto* sphere = o->AddComponent<engine::SphereCollider>(radius);
  // As a trigger the cloud reports overlaps without physically blocking tanks or bullets.
  sphere->isTrigger = true;
  auto* p = Particles(e, "Smoke", o, {0.75f, 0.75f, 0.78f, 0.6f}, true, 40);
  p->startSpeed = 1.5f;
  p->spreadAngle = 80;
  p->startSize = 3;
  // At 40 particles per second living 2.5 seconds, about 100 are alive at once, which stays under
  // the cap of 120 set by the helper.
  p->startLifetime = 2.5f;
  p->object().SetLocalEulerAngles({-90, 0, 0});
  auto* cloud = o->AddComponent<SmokeScript>();
  cloud->particles = p;
  return Prewarmed(cloud);
}

// Creates one power-up of class K, names its object and sprite after the type and stores it at the
// type's enum value. The order of the calls therefore does not decide the slots, but a second call
// for the same type would replace the first entry.
template <class K>
K* Kind(engine::Engine& e, engine::SceneObject* root, LevelManager& lm, PowerUpTypes type) {
  auto* k = Make(e, std::string(ToString(type)), root)->AddComponent<K>();
  k->PowerUpSprite = "Sprites/" + std::string(ToString(type));
  lm.PowerUps[static_cast<std::size_t>(type)] = k;
  return k;
}

void BuildButtons(engine::Engine& e, int count, UIManager& ui) {
  // Without a dedicated holder the buttons go directly under the UIManager's own object.
  engine::SceneObject* holder = ui.PowerUpsHolder ? ui.PowerUpsHolder : &ui.object();
  for (int i = 0; i < count; ++i) {
    auto* o = Make(e, "PowerupButton_" + std::to_string(i), holder);
    auto* b = o->AddComponent<PowerupButton>();
    b->PowerUpImage = Make(e, "Icon", o)->AddComponent<engine::Image>();
    b->Fill = Make(e, "Fill", o)->AddComponent<engine::Image>();
    // The darkening overlay is a vertically filled image, so its fill amount can show progress
    // without resizing it.
    b->Fill->type = engine::ImageType::Filled;
    b->Fill->fillMethod = engine::FillMethod::Vertical;
    b->Fill->color = {0, 0, 0, 0.55f};
    // The cost: dark figures on a bright badge (the HUD places the "Energy" child at the card's corner).
    auto* badge = Make(e, "Energy", o, false);  // shown with the first cost
    auto* pill = badge->AddComponent<engine::Image>();
    pill->sprite = {"Sprites/CostBadge"};
    // Neither the badge nor its figures take pointer hits, so a press on the cost is not caught by
    // them in place of the card.
    pill->raycastTarget = false;
    auto* cost = Make(e, "Cost", badge);
    auto& costRect = engine::RectTransform::Of(*cost);
    // Anchors from corner to corner with no size difference stretch the text over the whole badge;
    // the offset then lifts it by 2.
    costRect.SetAnchors({0, 0}, {1, 1});
    costRect.SetSizeDelta({0, 0});
    costRect.SetAnchoredPosition({0, 2});
    b->EnergyText = cost->AddComponent<engine::Text>();
    b->EnergyText->fontSize = 36;
    b->EnergyText->alignment = engine::TextAnchor::MiddleCenter;
    b->EnergyText->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    b->EnergyText->color = {0.1f, 0.1f, 0.14f, 1};
    b->EnergyText->raycastTarget = false;
    b->CostBadge = badge;
    // These four state objects start hidden and are handed to the button, which holds the pointers
    // to show them.
    b->LowEnergy = Make(e, "LowEnergy", o, false);
    b->Flash = Make(e, "Flash", o, false);
    b->Effect = Make(e, "Effect", o, false);
    b->CoolDown = Make(e, "CoolDown", o, false);
    // Each button gets the icons of all types, not just the equipped ones, in the order
    // AllPowerUpTypes gives.
    for (PowerUpTypes t : AllPowerUpTypes()) b->PowerupIcons.push_back({"Sprites/" + std::string(ToString(t))});
    // The shuffle copies icon names into the image: room for the longest, so a shuffle allocates nothing.
    std::size_t longest = 0;
    for (const auto& icon : b->PowerupIcons) longest = std::max(longest, icon.path.size());
    b->PowerUpImage->sprite.path.reserve(longest);
    ui.EquippedButtons.push_back(b);
  }
}

}  // namespace

// Power-ups and their props hang under two separate roots, so moving or hiding a prop does not
// touch the power-up that owns it. The tuning sets the pool sizes, the radii and the class used
// for the Block slot.
void BuildPowerUps(engine::Engine& e, const PowerUpTuning& t, LevelManager& lm, UIManager& ui) {
  auto* root = Make(e, "PowerUps", nullptr);
  auto* props = Make(e, "PowerUpProps", nullptr);

  // The reticle takes its radius from the power-up's own constant, so changing that constant
  // resizes the circle as well.
  Kind<AirStrikePowerUp>(e, root, lm, PowerUpTypes::AirStrike)->powerUpCircle =
      Marker(e, "AirStrikeCircle", props, AirStrikePowerUp::kRadius, {1, 0.3f, 0.1f, 1});

  auto* decoy = Kind<DecoyPowerUp>(e, root, lm, PowerUpTypes::Decoy);
  for (int i = 0; i < t.decoys; ++i) decoy->Decoys.push_back(Decoy(e, "Decoy_" + std::to_string(i), props));

  Kind<EMPPowerUp>(e, root, lm, PowerUpTypes::EMP);
  {
    // The strip is turned (90, heading, 0) like the napalm rig: it runs along its own up axis.
    auto* strip = Make(e, "NapalmStrip", props, false);
    // The strip is 4 wide and 12 long. Its edges are centred at -2 and 2 and are 0.3 wide, so the
    // right one covers 1.85 to 2.15. They are thicker than the strip, 0.04 against 0.02, and so
    // stand out from its surface.
    Shape(e, "Strip", strip, engine::PrimitiveType::Cube, {4, 12, 0.02f}, {1, 0.45f, 0.1f, 0.35f});
    for (float side : {-2.0f, 2.0f})
      Shape(e, "Edge", strip, engine::PrimitiveType::Cube, {0.3f, 12, 0.04f}, {1, 0.55f, 0.1f, 1}, {side, 0, 0});
    Kind<NapalmPowerUp>(e, root, lm, PowerUpTypes::Napalm)->Target = Prewarmed(strip->AddComponent<GroundMarker>());
  }
  Kind<HealPowerUp>(e, root, lm, PowerUpTypes::Heal);

  auto* smoke = Kind<SmokeScreenPowerUp>(e, root, lm, PowerUpTypes::SmokeScreen);
  smoke->Target = Marker(e, "SmokeArea", props, t.smokeRadius, {0.92f, 0.95f, 1, 1});
  for (int i = 0; i < t.smokeClouds; ++i) smoke->Smoke.push_back(Cloud(e, "Smoke_" + std::to_string(i), props, t.smokeRadius));

  Kind<ArmourPowerUp>(e, root, lm, PowerUpTypes::Armor);
  Kind<SlowDownPowerUp>(e, root, lm, PowerUpTypes::SlowDownOther)->SlowFactor = t.SlowFactor;
  Kind<SuperAttackPowerUp>(e, root, lm, PowerUpTypes::SuperAttack);
  Kind<PlasmaPowerUp>(e, root, lm, PowerUpTypes::Plasma);

  if (t.kind10 == "Proxy") {
    // This kind bypasses the Kind helper because it needs a NetworkView on the same object. The
    // object stays inactive until the view is bound and the mines are assigned, and only then is
    // switched on. The view id must match on every peer.
    auto* obj = Make(e, "Block", root, false);
    auto* view = obj->AddComponent<engine::NetworkView>();
    view->Bind(engine::RoomService::Default(), kProxyViewId, 0);
    auto* proxy = obj->AddComponent<ProxyPowerUp>();
    proxy->view = view;
    proxy->PowerUpSprite = "Sprites/Block";
    proxy->Mine = Mine(e, "Mine", props, t, false);
    proxy->GhostMine = Mine(e, "GhostMine", props, t, true);
    obj->SetActive(true);
    lm.PowerUps[static_cast<std::size_t>(PowerUpTypes::Block)] = proxy;
  } else {
    // Any kind10 value other than "Proxy" ends up here and gives the wall.
    auto* block = Kind<BlockPowerUp>(e, root, lm, PowerUpTypes::Block);
    block->Block = Wall(e, "Wall", props, true);
    block->GhostBlock = Wall(e, "GhostWall", props, false);
  }

  Kind<FireBallPowerUp>(e, root, lm, PowerUpTypes::Fire);
  Kind<SpeedPowerUp>(e, root, lm, PowerUpTypes::Speed);
  // Layer is a bit mask, not a layer number, hence the conversion. The walls and mines built above
  // are on the Enemy layer too.
  Kind<MissleAttack>(e, root, lm, PowerUpTypes::Sniper)->Layer = engine::layers::Bit(layers::Enemy);

  // The tanks' own power-up effects: the heal, armour, speed, super attack and slow-down looks.
  if (lm.PlayerTank) looks::DressPlayerTank(*lm.PlayerTank);
  if (lm.EnemyAITank)
    if (auto* ai = lm.EnemyAITank->GetComponent<TankAI>()) looks::DressOpponentTank(*ai);
  if (lm.GhostTank && lm.GhostTank->SlowDownEffect) looks::DressSlowCloud(*lm.GhostTank->SlowDownEffect);

  BuildButtons(e, t.buttons, ui);
}

}  // namespace ironrace
