#include "scenes/BattleScene.h"

#include <algorithm>
#include <limits>
#include <string>

#include "audio/GameSFXManager.h"
#include "audio/SoundTable.h"
#include "battle/LevelManager.h"
#include "battle/core/Layers.h"
#include "effects/CubeParticles.h"
#include "effects/DisolveEffect.h"
#include "effects/EffectLooks.h"
#include "effects/EffectManager.h"
#include "effects/EnergyEffect.h"
#include "enemies/EnemiesManager.h"
#include "enemies/Enemy.h"
#include "hud/HudLayout.h"
#include "hud/UIManager.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/model.h"
#include "platform/render/particles.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "platform/services/room.h"
#include "platform/ui/ui_system.h"
#include "profile/GameManager.h"
#include "scenes/LevelLoader.h"
#include "scenes/PowerUpsBuilder.h"
#include "tanks/CameraFollow.h"
#include "battle/NetworkData.h"
#include "tanks/GhostTankScript.h"
#include "tanks/PlayerTank.h"
#include "tanks/Routes.h"
#include "tanks/TankAI.h"
#include "tanks/TankBuilder.h"
#include "weapons/ProtonMissle.h"
#include "weapons/WeaponsPool.h"

namespace ironrace {

namespace {

constexpr engine::Color kSand{0.83f, 0.71f, 0.5f};
constexpr engine::Color kAsphalt{0.33f, 0.34f, 0.37f};
constexpr float kRoadWidth = 10.0f;    // world units
constexpr float kRoadHeight = 0.04f;   // above the ground, so the two never fight for a pixel
constexpr float kSceneryStep = 14.0f;  // world units of road between two decorations

engine::SceneObject* Make(engine::Engine& e, const std::string& name, engine::SceneObject* parent = nullptr,
                          bool active = true) {
  engine::SceneObject* o = e.CreateObject(name, parent);
  if (!active) o->SetActive(false);
  return o;
}

engine::ParticleSystem* Burst(engine::Engine& e, const std::string& name, engine::SceneObject* parent, int count,
                              engine::Color color) {
  auto* o = Make(e, name, parent);
  auto* p = o->AddComponent<engine::ParticleSystem>();
  p->loop = false;
  p->duration = 1.0f;
  p->emissionRate = 0;
  p->bursts.push_back({0, count});
  p->startColor = color;
  p->maxParticles = std::max(count, 1);
  // A ball of fire in every direction, big enough to read at the battle camera's distance.
  p->spreadAngle = 180;
  p->startSpeed = 6;
  p->startSize = 1.6f;
  p->startLifetime = 0.7f;
  return p;
}

// The session of a stand-alone battle: the loader's cards, looked up in the catalog the game holds.
std::vector<EquipedPowerUp> LoaderPowerUps(const LoaderTuning& t, const GameManager& game) {
  std::vector<EquipedPowerUp> out;
  for (auto& [kind, level] : t.powerUps) {
    CardInfo info;
    info.CardId = std::string(ToString(kind));
    for (auto& c : game.AllCards)
      if (c.CardId == info.CardId) info = c;
    out.emplace_back(kind, level, info);
  }
  return out;
}

void BuildGrounds(engine::Engine& e, engine::SceneObject* parent, const std::vector<RouteContent>& routes,
                  float margin) {
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const auto& r = routes[i];
    engine::Vec3 lo = r.start, hi = r.start;
    for (auto& p : r.points) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    for (auto& en : r.enemies) {
      lo = glm::min(lo, en.position);
      hi = glm::max(hi, en.position);
    }
    auto* g = Make(e, "Ground_" + std::to_string(i), parent);
    g->layer = layers::Ground;
    g->tag = "Ground";
    g->SetPosition({(lo.x + hi.x) * 0.5f, 0, (lo.z + hi.z) * 0.5f});
    const float sx = hi.x - lo.x + 2 * margin, sz = hi.z - lo.z + 2 * margin;
    auto* mesh = g->AddComponent<engine::MeshCollider>();
    const float hx = sx * 0.5f, hz = sz * 0.5f;
    mesh->vertices = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    mesh->indices = {0, 2, 1, 0, 3, 2};
    auto* look = Make(e, "Surface", g);
    look->layer = layers::Ground;
    look->SetLocalScale({sx, 1, sz});
    auto* surface = look->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Plane);
    surface->material().shader = "Ground";
    surface->material().color = kSand;
  }
}

// The road of a route: a flat ribbon through its start and turn points, a little longer than the route at
// both ends, with uv x across (0 to 1) and y along in world units for the road's shader.
engine::MeshData RoadMesh(const std::vector<engine::Vec3>& route, engine::Bounds& bounds) {
  engine::MeshData m;
  std::vector<engine::Vec3> pts;
  for (const auto& p : route)
    if (pts.empty() || engine::math::Distance(pts.back(), p) > 0.01f) pts.push_back({p.x, kRoadHeight, p.z});
  if (pts.size() < 2) return m;
  auto dir = [&](std::size_t a, std::size_t b) {
    engine::Vec3 d = pts[b] - pts[a];
    d.y = 0;
    return engine::math::Normalized(d);
  };
  pts.front() -= dir(0, 1) * 6.0f;
  pts.back() += dir(pts.size() - 2, pts.size() - 1) * 10.0f;
  auto right = [](const engine::Vec3& d) { return engine::Vec3(d.z, 0, -d.x); };
  bounds = {pts.front(), pts.front()};
  std::vector<engine::Vec3> left, rightSide;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const engine::Vec3 in = dir(i == 0 ? 0 : i - 1, i == 0 ? 1 : i);
    const engine::Vec3 out = dir(i + 1 < pts.size() ? i : i - 1, i + 1 < pts.size() ? i + 1 : i);
    // A mitred corner: the edges of both legs meet, not overlap (bounded for hairpin turns).
    engine::Vec3 miter = engine::math::Normalized(right(in) + right(out));
    if (engine::math::Magnitude(miter) < 0.5f) miter = right(in);
    const float scale = std::min(1.0f / std::max(engine::math::Dot(miter, right(in)), 0.25f), 2.5f);
    left.push_back(pts[i] - miter * (kRoadWidth * 0.5f * scale));
    rightSide.push_back(pts[i] + miter * (kRoadWidth * 0.5f * scale));
  }
  float along = 0;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const float length = engine::math::Distance(pts[i], pts[i + 1]);
    const auto base = static_cast<uint32_t>(m.positions.size());
    for (const engine::Vec3& p : {left[i], left[i + 1], rightSide[i + 1], rightSide[i]}) {
      m.positions.push_back(p);
      m.normals.push_back({0, 1, 0});
      bounds.Encapsulate(p);
    }
    m.uvs.insert(m.uvs.end(), {{0, along}, {0, along + length}, {1, along + length}, {1, along}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    along += length;
  }
  return m;
}

void BuildRoad(engine::Engine& e, const RouteContent& route, int index) {
  std::vector<engine::Vec3> pts{route.start};
  pts.insert(pts.end(), route.points.begin(), route.points.end());
  engine::Bounds bounds;
  engine::MeshData mesh = RoadMesh(pts, bounds);
  if (mesh.indices.empty()) return;
  const std::string name = "Road/" + std::to_string(index);
  engine::RenderWorld::Of(e).SetMesh(name, std::move(mesh));
  auto* road = Make(e, "Road");
  road->layer = layers::Ground;
  auto* r = road->AddComponent<engine::MeshRenderer>(name, bounds);
  r->material().shader = "Road";
  r->material().color = kAsphalt;
}

// A small hash of its own, not the engine's random source: decoration must never change a battle.
float Hash01(uint32_t n) {
  n = (n ^ 61u) ^ (n >> 16);
  n *= 9u;
  n ^= n >> 4;
  n *= 0x27d4eb2du;
  n ^= n >> 15;
  return static_cast<float>(n & 0xFFFFFFu) / static_cast<float>(0x1000000);
}

float DistanceToPolyline(const engine::Vec3& p, const std::vector<engine::Vec3>& line) {
  float best = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    engine::Vec3 a = line[i], b = line[i + 1];
    a.y = b.y = 0;
    const engine::Vec3 ab = b - a, q{p.x, 0, p.z};
    const float len2 = engine::math::Dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(engine::math::Dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    best = std::min(best, engine::math::Distance(q, a + ab * t));
  }
  return best;
}

// Rocks, cacti, trees and barrels beside the road, only to look at: no colliders, no game state.
void BuildScenery(engine::Engine& e, const RouteContent& route) {
  const auto look = engine::FindModel("scenery");
  static const char* kKinds[] = {"rock", "cactus", "tree", "barrels", "rock", "tree"};
  std::vector<engine::Vec3> line{route.start};
  line.insert(line.end(), route.points.begin(), route.points.end());
  auto* root = Make(e, "Scenery");
  uint32_t n = 0;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const engine::Vec3 a = line[i], b = line[i + 1];
    const float length = engine::math::Distance(a, b);
    const engine::Vec3 d = engine::math::Normalized(b - a), side{d.z, 0, -d.x};
    for (float s = 8; s < length; s += kSceneryStep) {
      ++n;
      const float sign = Hash01(n * 3u) < 0.5f ? -1.0f : 1.0f;
      const float off = kRoadWidth * 0.5f + 5.0f + Hash01(n * 3u + 1) * 16.0f;
      const engine::Vec3 at = a + d * s + side * (sign * off);
      if (DistanceToPolyline(at, line) < kRoadWidth * 0.5f + 4.0f) continue;
      bool clear = true;
      for (const auto& en : route.enemies) clear = clear && engine::math::Distance({at.x, 0, at.z}, {en.position.x, 0, en.position.z}) > 8.0f;
      if (!clear) continue;
      auto* o = Make(e, "Decoration", root);
      o->SetPosition({at.x, 0, at.z});
      o->SetRotation(engine::math::Euler(0, Hash01(n * 3u + 2) * 360.0f, 0));
      o->SetLocalScale(engine::Vec3(0.8f + 0.6f * Hash01(n * 7u)));
      engine::AddModelGroup(*o, *look, kKinds[n % 6]);
    }
  }
}

void BuildEffects(engine::Engine& e, const EffectsTuning& c) {
  auto* root = Make(e, "Effects");
  auto* fx = root->AddComponent<EffectManager>();
  for (int i = 0; i < c.explosions; ++i)
    fx->GunExplodeEffect.push_back(Burst(e, "Explosion_" + std::to_string(i), root, 40, {1, 0.55f, 0.1f, 1}));
  for (int i = 0; i < c.energyOrbs; ++i) {
    // Built active and then parked, so that each orb wakes now rather than at its first use mid-battle.
    auto* orb = Make(e, "EnergyOrb_" + std::to_string(i), root);
    auto* ps = orb->AddComponent<engine::ParticleSystem>();
    ps->startColor = {0.3f, 0.9f, 1, 1};
    ps->emissionRate = 20;
    ps->maxParticles = 40;
    auto* energy = orb->AddComponent<EnergyEffect>();
    energy->particles = ps;
    orb->SetActive(false);
    fx->Energy.push_back(energy);
  }
  fx->Nova = Burst(e, "Nova", root, 80, {0.5f, 0.7f, 1, 1});
  looks::DressNova(*fx->Nova);

  auto* debris = Make(e, "Debris", root);
  for (int i = 0; i < c.debrisCubes; ++i) {
    auto* cube = Make(e, "Cube_" + std::to_string(i), debris, false);
    cube->layer = layers::Effects;
    cube->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Cube);
    cube->AddComponent<engine::BoxCollider>(engine::Vec3{1, 1, 1});
    cube->AddComponent<engine::RigidBody>(0.5f);
  }
  fx->cube = debris->AddComponent<CubeParticles>();

  auto missile = [&](const std::string& name, DirectMissle& m, looks::MissileLook look) {
    m.Missle = Make(e, name, root, false);
    m.Blast = Burst(e, name + "_Blast", root, 40, {1, 0.4f, 0.1f, 1});
    m.Speed = c.missileShrinkSpeed;
    looks::DressMissile(m, look);
  };
  missile("AirStrikeMissle", fx->AirStrikeMissle, looks::MissileLook::Bomb);
  missile("PlasmaMissle", fx->PlasmaMissle, looks::MissileLook::Plasma);
  missile("PlasmaMissleEnemy", fx->PlasmaMissleEnemy, looks::MissileLook::Plasma);
  missile("FireMissle", fx->FireMissle, looks::MissileLook::Fire);
  missile("EnemyFireMissle", fx->EnemyFireMissle, looks::MissileLook::Fire);
  missile("SniperMissle", fx->Sniper, looks::MissileLook::Sniper);
  fx->Napalm = Make(e, "NapalmRig", root);
  fx->NapalmMissle.resize(3);
  for (int i = 0; i < 3; ++i) {
    missile("NapalmMissle_" + std::to_string(i), fx->NapalmMissle[static_cast<std::size_t>(i)], looks::MissileLook::Napalm);
    // The blast points lie along the strip the napalm burns. The rig is turned as the strip's marker is,
    // pitched 90 degrees to lie flat, so the strip runs along the rig's own up axis.
    fx->NapalmMissle[static_cast<std::size_t>(i)].Blast->object().SetParent(fx->Napalm, false);
    fx->NapalmMissle[static_cast<std::size_t>(i)].Blast->object().SetLocalPosition({0, (i - 1) * 4.0f, 0});
    // Unpitched again, so its flames rise from the road.
    fx->NapalmMissle[static_cast<std::size_t>(i)].Blast->object().SetLocalEulerAngles({-90, 0, 0});
  }
}

void BuildSound(engine::Engine& e, const SoundTuning& c) { BuildSoundManager(e, c, /*battle=*/true, "GameSFX"); }

// The battle tutorial's two cards, looked up in the catalog the session holds.
std::vector<EquipedPowerUp> TutorialCards(const TutorialTuning& t) {
  std::vector<EquipedPowerUp> out;
  for (auto& [kind, level] : t.cards) {
    CardInfo info;
    info.CardId = std::string(ToString(kind));
    if (GameManager* game = GameManager::Instance)
      for (auto& c : game->AllCards)
        if (c.CardId == info.CardId) info = c;
    out.emplace_back(kind, level, info);
  }
  return out;
}

// The enemy the tutorial asks the player to destroy: the route's enemy nearest its start.
engine::SceneObject* FirstEnemy(EnemiesManager* enemies, const engine::Vec3& start) {
  engine::SceneObject* best = nullptr;
  float bestSq = std::numeric_limits<float>::infinity();
  if (!enemies) return nullptr;
  for (engine::SceneObject* o : enemies->object().children()) {
    if (!o->GetComponent<Enemy>()) continue;
    const float d = engine::math::SqrMagnitude(o->position() - start);
    if (d < bestSq) {
      bestSq = d;
      best = o;
    }
  }
  return best;
}

// The session of the battle: a stand-alone battle brings its own GameManager and the test loader, placed
// first so that the route and the mode are settled before anything else is built. The battle's state is
// read from the session here, once.
BattleState BuildSession(engine::Engine& e, const LoaderTuning& loaderTuning, const BattleSceneOptions& options) {
  LevelLoader* loader = nullptr;
  if (options.standalone) {
    if (!GameManager::Instance) GameManager::Create(e);
    auto* loaderObj = Make(e, "LevelLoader");
    loaderObj->SetActive(false);
    loader = loaderObj->AddComponent<LevelLoader>();
    loader->RouteIndex = options.standaloneRoute >= 0 ? options.standaloneRoute : loaderTuning.route;
    loader->IsTutorial = loaderTuning.isTutorial || options.standaloneTutorial;
    loader->Mode = options.standaloneMode;
    if (options.modeFromSession && GameManager::Instance) {
      loader->Mode = GameManager::Instance->GameMode;
      loader->RouteIndex = GameManager::Instance->RouteIndex;
    }
    if (GameManager::Instance) loader->PowerUps = LoaderPowerUps(loaderTuning, *GameManager::Instance);
    loaderObj->SetActive(true);
  }
  BattleState state;
  if (GameManager* game = GameManager::Instance)
    state = BattleState::FromSession(*game);
  else
    state.RouteIndex = loaderTuning.route;
  if (loader) loader->ApplyTo(state);
  // The loader's battle skips the versus screen; a run that plays the opening keeps it.
  if (options.playOpening) state.Testing = false;
  return state;
}

// The routes with their turn points, the finish line, and the grounds under them.
Routes* BuildRoutes(engine::Engine& e, const std::vector<RouteContent>& content, engine::Vec3 triggerSize,
                    engine::Vec3 finishSize, float groundMargin) {
  auto* routesObj = Make(e, "Routes");
  auto* routes = routesObj->AddComponent<Routes>();
  for (std::size_t i = 0; i < content.size(); ++i) {
    const auto& rc = content[i];
    RouteOptions ro;
    ro.name = "Route" + std::to_string(i);
    ro.start = rc.start;
    ro.startYaw = rc.startYaw;
    ro.points = rc.points;
    ro.triggerSize = triggerSize;
    Route r = BuildRoute(*routesObj, ro);
    r.Name = rc.name;
    routes->AllRoutes.push_back(std::move(r));
  }
  routes->Target = BuildFinishLine(*routesObj, finishSize);
  BuildGrounds(e, Make(e, "Grounds"), content, groundMargin);
  return routes;
}

void BuildWeapons(engine::Engine& e, const ProjectileTuning& projectiles) {
  auto* pool = Make(e, "WeaponsPool")->AddComponent<WeaponsPool>();
  SetPoolTemplates(*pool, projectiles);
}

PlayerTank* BuildPlayer(engine::Engine& e, const TankOptions& tuning) {
  auto* playerObj = Make(e, "PlayerTank");
  TankOptions po = tuning;
  po.name = "PlayerTank";
  PlayerTank* tank = BuildPlayerTank(*playerObj, po);
  // The aiming line's two points are made room for now, and the respawn's dissolve material put at rest,
  // so that the first charge and the first respawn allocate nothing.
  if (engine::LineRenderer* line = tank->lineRenderer) line->ReservePositions(2);
  if (tank->Dissolve) tank->Dissolve->Prepare();
  return tank;
}

// The roadside enemies of the battle's route, placed under the manager's object while it is inactive.
EnemiesManager* BuildEnemies(engine::Engine& e, const std::vector<EnemyPlacement>& placements,
                             const EnemyTuning& tuning, PlayerTank* player) {
  auto* enemiesObj = Make(e, "Enemies", nullptr, false);
  for (auto& placement : placements) BuildEnemy(*enemiesObj, placement, tuning);
  auto* enemies = enemiesObj->AddComponent<EnemiesManager>();
  enemies->Tank = player;
  enemiesObj->SetActive(true);
  return enemies;
}

// The camera rig behind the player's tank.
CameraFollow* BuildCamera(engine::Engine& e, const CameraTuning& c, PlayerTank* player) {
  auto* rig = Make(e, "CameraRig");
  auto* camObj = Make(e, "MainCamera", rig);
  camObj->tag = "MainCamera";
  auto* cam = camObj->AddComponent<engine::Camera>();
  camObj->AddComponent<engine::AudioListener>();  // positioned sounds are heard from the camera
  cam->fieldOfView = c.fieldOfView;
  auto* follow = rig->AddComponent<CameraFollow>();
  follow->targetTank = &player->object();
  follow->player = player;
  follow->cameraTransform = camObj;
  follow->camera = cam;
  follow->SideOffset = c.SideOffset;
  follow->Speed = c.Speed;
  follow->CameraRotation = c.CameraRotation;
  follow->fieldOfView = c.fieldOfView;
  return follow;
}

struct Opponents {
  engine::SceneObject* ai = nullptr;
  GhostTankScript* ghost = nullptr;
};

// Both opponents, inactive: the driver activates the one the mode needs.
Opponents BuildOpponents(engine::Engine& e, const TankOptions& tuning, const AITuning& t, PlayerTank* player) {
  Opponents o;
  o.ai = Make(e, "EnemyAITank", nullptr, false);
  TankOptions ao = tuning;
  ao.name = "EnemyAITank";
  TankAI* ai = BuildAITank(*o.ai, ao);
  ai->TankRange = t.TankRange;
  ai->BaseAttackTime = t.BaseAttackTime;
  ai->AttackTimeVariance = t.AttackTimeVariance;
  ai->PlayerAheadBonus = t.PlayerAheadBonus;
  ai->PlayerBehindPenalty = t.PlayerBehindPenalty;
  ai->isVarianceRandom = t.isVarianceRandom;
  ai->isVarianceCurve = t.isVarianceCurve;
  ai->isVarianceShapeU = t.isVarianceShapeU;
  ai->PlayerTank = player;
  auto* ghostObj = Make(e, "GhostTank", nullptr, false);
  TankOptions go = tuning;
  go.name = "GhostTank";
  o.ghost = BuildGhostTank(*ghostObj, go);
  return o;
}

std::vector<engine::ParticleSystem*> BuildFinishParticles(engine::Engine& e, engine::SceneObject* finish) {
  std::vector<engine::ParticleSystem*> out;
  for (int i = 0; i < 2; ++i) {
    auto* p = Burst(e, "FinishParticles_" + std::to_string(i), finish, 60, {1, 0.85f, 0.2f, 1});
    p->object().SetLocalPosition({i == 0 ? -6.0f : 6.0f, 0, 0});
    out.push_back(p);
  }
  return out;
}

// The networked state object each peer creates on "StartGame": its view and the stream of its tank.
void RegisterNetworkData(engine::Engine& e) {
  e.RegisterTemplate(engine::Template{"NetworkData", [](engine::SceneObject& root) {
    if (!root.GetComponent<engine::NetworkView>()) root.AddComponent<engine::NetworkView>();
    root.AddComponent<NetworkData>();
  }});
}

}  // namespace

LevelManager* BuildBattleScene(engine::Engine& e, const BattleContent& c, const BattleSceneOptions& options) {
  layers::ConfigureBattlePhysics(engine::PhysicsWorld::Of(e));
  const BattleState state = BuildSession(e, c.loader, options);
  const bool routeKnown = state.RouteIndex >= 0 && state.RouteIndex < static_cast<int>(c.routes.size());
  if (!routeKnown) engine::log::Error("Battle: there is no route " + std::to_string(state.RouteIndex));
  static const std::vector<EnemyPlacement> kNoEnemies;
  const auto& placements = routeKnown ? c.routes[static_cast<std::size_t>(state.RouteIndex)].enemies : kNoEnemies;

  Routes* routes = BuildRoutes(e, c.routes, c.triggerSize, c.finishSize, c.groundMargin);
  if (routeKnown) {
    const auto& route = c.routes[static_cast<std::size_t>(state.RouteIndex)];
    BuildRoad(e, route, state.RouteIndex);
    BuildScenery(e, route);
  }
  const auto finishLook = engine::FindModel("finish_line");
  engine::AddModelGroup(*routes->Target, *finishLook, "arch");
  engine::AddModelGroup(*routes->Target, *finishLook, "strip");
  // Pools first: tanks and enemies draw from them from their first frame.
  BuildWeapons(e, c.projectiles);
  BuildEffects(e, c.effects);
  BuildSound(e, c.sound);
  PlayerTank* player = BuildPlayer(e, c.playerTank);
  EnemiesManager* enemies = BuildEnemies(e, placements, c.enemies, player);
  CameraFollow* follow = BuildCamera(e, c.camera, player);
  // The rig waits for the tutorial from its very start, before the HUD opens the tutorial.
  follow->IsTutorial = state.IsTutorial;
  HudOptions hud;
  hud.progressBarWidth = c.progressBarWidth;
  hud.player = player;
  if (state.IsTutorial) {
    hud.tutorialCards = TutorialCards(c.tutorial);
    hud.tutorialTimer = c.tutorial.timer;
  }
  UIManager* ui = BuildHud(e, hud);
  const Opponents opponents = BuildOpponents(e, c.aiTank, c.ai, player);
  std::vector<engine::ParticleSystem*> finishFx = BuildFinishParticles(e, routes->Target);
  // The logo that hides at the finish.
  auto* logo = Make(e, "Logo", &ui->object());
  RegisterNetworkData(e);

  // The driver, last: its start step sets up everything above.
  auto* lmObj = Make(e, "LevelManager");
  auto* view = lmObj->AddComponent<engine::NetworkView>();
  view->Bind(engine::RoomService::Default(), LevelManager::kViewId, 0);
  auto* lm = lmObj->AddComponent<LevelManager>();
  lm->SetState(state);
  lm->cameraFollow = follow;
  lm->PlayerTank = player;
  lm->EnemyAITank = opponents.ai;
  lm->uiManager = ui;
  lm->enemiesManager = enemies;
  lm->FinishParticles = std::move(finishFx);
  lm->Logo = logo;
  lm->GhostTank = opponents.ghost;
  ui->levelManager = lm;
  BuildPowerUps(e, c.powerUps, *lm, *ui);
  FinishHud(*ui, FirstEnemy(enemies, routeKnown ? c.routes[static_cast<std::size_t>(state.RouteIndex)].start
                                                : engine::Vec3{0}));
  // The Sniper marks every enemy in its reach at most: their marks are made and parked now.
  ui->PrepareTargetMarks(enemies->AllEnemies().size());
  // Pooled effects first play mid-battle: their particle buffers are sized now.
  engine::ParticleSystem::ReserveAll(e);
  // The HUD opens mid-race: the interface's draw list is sized for it now.
  e.Service<engine::UiSystem>().ReserveDrawList();
  return lm;
}

void RegisterBattleScene(engine::Engine& engine, std::shared_ptr<const BattleContent> content,
                         BattleSceneOptions options) {
  engine.RegisterScene(kBattleSceneIndex, "Battle", [content, options](engine::Engine& e) {
    if (content) BuildBattleScene(e, *content, options);
  });
}

}  // namespace ironrace
