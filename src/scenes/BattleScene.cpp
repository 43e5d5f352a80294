#include "scenes/BattleScene.h"

#include <algorithm>
#include <limits>
#include <string>

#include "audio/GameSFXManager.h"
#include "battle/LevelManager.h"
#include "effects/EffectManager.h"
#include "enemies/EnemiesManager.h"
#include "hud/MessageScript.h"
#include "hud/ProgressBarScript.h"
#include "hud/UIManager.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "platform/services/room.h"
#include "powerups/ProtonMissle.h"
#include "profile/GameManager.h"
#include "scenes/LevelLoader.h"
#include "tanks/CameraFollow.h"
#include "tanks/GhostTankScript.h"
#include "tanks/HealthUI.h"
#include "tanks/PlayerTank.h"
#include "tanks/Routes.h"
#include "tanks/TankAI.h"
#include "tanks/TankBuilder.h"
#include "tanks/TankInfoScript.h"
#include "weapons/Layers.h"
#include "weapons/WeaponsPool.h"

namespace ironrace {

namespace {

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

void BuildGrounds(engine::Engine& e, engine::SceneObject* parent, const BattleContent& c) {
  for (std::size_t i = 0; i < c.routes.size(); ++i) {
    const auto& r = c.routes[i];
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
    const float sx = hi.x - lo.x + 2 * c.groundMargin, sz = hi.z - lo.z + 2 * c.groundMargin;
    auto* mesh = g->AddComponent<engine::MeshCollider>();
    const float hx = sx * 0.5f, hz = sz * 0.5f;
    mesh->vertices = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    mesh->indices = {0, 2, 1, 0, 3, 2};
    auto* look = Make(e, "Surface", g);
    look->layer = layers::Ground;
    look->SetLocalScale({sx, 1, sz});
    look->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Plane)->material().color = {0.62f, 0.55f, 0.4f, 1};
  }
}

void BuildEffects(engine::Engine& e, const BattleContent& c) {
  auto* root = Make(e, "Effects");
  auto* fx = root->AddComponent<EffectManager>();
  for (int i = 0; i < c.effects.explosions; ++i)
    fx->GunExplodeEffect.push_back(Burst(e, "Explosion_" + std::to_string(i), root, 40, {1, 0.55f, 0.1f, 1}));
  for (int i = 0; i < c.effects.energyOrbs; ++i) {
    auto* orb = Make(e, "EnergyOrb_" + std::to_string(i), root, false);
    auto* ps = orb->AddComponent<engine::ParticleSystem>();
    ps->startColor = {0.3f, 0.9f, 1, 1};
    ps->emissionRate = 20;
    ps->maxParticles = 40;
    auto* energy = orb->AddComponent<EnergyEffect>();
    energy->particles = ps;
    fx->Energy.push_back(energy);
  }
  fx->Nova = Burst(e, "Nova", root, 80, {0.5f, 0.7f, 1, 1});

  auto* debris = Make(e, "Debris", root);
  for (int i = 0; i < c.effects.debrisCubes; ++i) {
    auto* cube = Make(e, "Cube_" + std::to_string(i), debris, false);
    cube->layer = layers::Effects;
    cube->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Cube);
    cube->AddComponent<engine::BoxCollider>(engine::Vec3{1, 1, 1});
    cube->AddComponent<engine::RigidBody>(0.5f);
  }
  fx->cube = debris->AddComponent<CubeParticles>();

  auto missile = [&](const std::string& name, DirectMissle& m) {
    m.Missle = Make(e, name, root, false);
    m.Missle->AddComponent<engine::MeshRenderer>(engine::PrimitiveType::Capsule);
    m.Blast = Burst(e, name + "_Blast", root, 40, {1, 0.4f, 0.1f, 1});
    m.Speed = c.effects.missileShrinkSpeed;
  };
  missile("AirStrikeMissle", fx->AirStrikeMissle);
  missile("PlasmaMissle", fx->PlasmaMissle);
  missile("PlasmaMissleEnemy", fx->PlasmaMissleEnemy);
  missile("FireMissle", fx->FireMissle);
  missile("EnemyFireMissle", fx->EnemyFireMissle);
  missile("SniperMissle", fx->Sniper);
  fx->Napalm = Make(e, "NapalmRig", root);
  fx->NapalmMissle.resize(3);
  for (int i = 0; i < 3; ++i) {
    missile("NapalmMissle_" + std::to_string(i), fx->NapalmMissle[static_cast<std::size_t>(i)]);
    // The blast points lie along the strip the napalm burns.
    fx->NapalmMissle[static_cast<std::size_t>(i)].Blast->object().SetParent(fx->Napalm, false);
    fx->NapalmMissle[static_cast<std::size_t>(i)].Blast->object().SetLocalPosition({0, 0, (i - 1) * 4.0f});
  }
}

void BuildSound(engine::Engine& e, const BattleContent& c) {
  auto& audio = engine::AudioSystem::Of(e);
  const float silent = c.sound.silentClipSeconds;
  auto* root = Make(e, "GameSFX");
  // The rows and sources first: the manager mutes them by the settings when it starts.
  auto* sfx = root->AddComponent<GameSFXManager>();
  for (auto& row : c.sound.effects) sfx->SoundEffects.push_back({row.code, audio.LoadClip(row.clip, silent), row.volume});
  for (auto& row : c.sound.variants) {
    MultiSoundEffect m{row.code, {}, row.volume};
    for (auto& clip : row.clips) m.Clips.push_back(audio.LoadClip(clip, silent));
    sfx->MultiSoundEffects.push_back(std::move(m));
  }
  for (int i = 0; i < c.sound.sources2D; ++i)
    sfx->Sources.push_back(Make(e, "Source2D_" + std::to_string(i), root)->AddComponent<engine::AudioSource>());
  for (int i = 0; i < c.sound.sources3D; ++i) {
    auto* s = Make(e, "Source3D_" + std::to_string(i), root)->AddComponent<engine::AudioSource>();
    s->spatialBlend = 1;
    sfx->Sources3D.push_back(s);
  }
  sfx->Music = Make(e, "Music", root)->AddComponent<engine::AudioSource>();
  sfx->Music->loop = true;
  if (!c.sound.music.empty()) sfx->Music->clip = audio.LoadClip(c.sound.music, 60);
  sfx->Ambient = Make(e, "Ambient", root)->AddComponent<engine::AudioSource>();
  sfx->Ambient->loop = true;
  if (!c.sound.ambient.empty()) sfx->Ambient->clip = audio.LoadClip(c.sound.ambient, 30);
}

UIManager* BuildHud(engine::Engine& e, const BattleContent& c, PlayerTank* player) {
  auto* canvas = Make(e, "Canvas");
  auto* ui = canvas->AddComponent<UIManager>();
  // Inactive until the driver opens the battle; it woke already, so others reach its Instance.
  ui->SetEnabled(false);
  ui->HUD = Make(e, "HUD", canvas, false);
  ui->PowerUpsHolder = Make(e, "PowerUpsHolder", ui->HUD);
  ui->TargetPoint = Make(e, "TargetPoint", canvas, false);
  ui->VSScreen = Make(e, "VSScreen", canvas, false);
  ui->CountdownScreen = Make(e, "CountdownScreen", canvas, false);
  ui->ResultScreen = Make(e, "ResultScreen", canvas, false);
  ui->RematchDialogue = Make(e, "RematchDialogue", canvas, false);
  ui->WaitingScreen = Make(e, "WaitingScreen", canvas, false);
  ui->MenuBtn = Make(e, "MenuBtn", canvas, false);
  ui->RedEffect = Make(e, "RedEffect", canvas, false);
  ui->TutorialManager = Make(e, "TutorialManager", canvas, false);
  ui->HealthParent = Make(e, "HealthParent", canvas);

  auto* barObj = Make(e, "ProgressBar", ui->HUD);
  auto* bar = barObj->AddComponent<ProgressBarScript>();
  bar->width = c.progressBarWidth;
  for (int i = 0; i < 2; ++i) {
    auto* icon = Make(e, i == 0 ? "PlayerIcon" : "EnemyIcon", barObj);
    auto* widget = icon->AddComponent<ProgressTank>();
    widget->ZapEffect = Make(e, "Zap", icon, false);
    widget->SlowDown = Make(e, "SlowDown", icon, false);
    widget->Block = Make(e, "Block", icon, false);
    bar->Tanks[static_cast<std::size_t>(i)] = icon;
    bar->ProgressTank[static_cast<std::size_t>(i)] = widget;
  }
  ui->ProgressBar = bar;

  auto* msgObj = Make(e, "Messages", canvas);
  auto* msg = msgObj->AddComponent<MessageScript>();
  msg->Message = Make(e, "Banner", msgObj, false);
  msg->ZapEffect = Make(e, "ZapPicture", msgObj, false);
  msg->TankDestoyed = Make(e, "DestroyedPicture", msgObj, false);
  ui->Messages = msg;

  auto* info = Make(e, "TankInfo", ui->HUD)->AddComponent<TankInfoScript>();
  info->playerTank = player;
  ui->TankInfo = info;

  auto healthBar = [](const char* name) {
    return engine::Template{name, [](engine::SceneObject& root) { root.AddComponent<HealthUI>(); }};
  };
  ui->GunHealth = healthBar("GunHealth");
  ui->GhostHealth = healthBar("GhostHealth");
  ui->Target = engine::Template{"Target", [](engine::SceneObject&) {}};
  ui->PlayerTank = player;
  return ui;
}

}  // namespace

LevelManager* BuildBattleScene(engine::Engine& e, const BattleContent& c, const BattleSceneOptions& options) {
  layers::ConfigureBattlePhysics(engine::PhysicsWorld::Of(e));

  // The session: a stand-alone battle brings its own GameManager and the test loader, placed first so
  // that the route and the mode are settled before anything else is built.
  if (options.standalone) {
    if (!GameManager::Instance) GameManager::Create(e);
    auto* loaderObj = Make(e, "LevelLoader");
    loaderObj->SetActive(false);
    auto* loader = loaderObj->AddComponent<LevelLoader>();
    loader->RouteIndex = options.standaloneRoute >= 0 ? options.standaloneRoute : c.loader.route;
    loader->IsTutorial = c.loader.isTutorial;
    loader->Mode = options.standaloneMode;
    if (GameManager::Instance) loader->PowerUps = LoaderPowerUps(c.loader, *GameManager::Instance);
    loaderObj->SetActive(true);
  }
  GameManager* game = GameManager::Instance;
  const int routeIndex = game ? game->RouteIndex : c.loader.route;
  const bool routeKnown = routeIndex >= 0 && routeIndex < static_cast<int>(c.routes.size());
  if (!routeKnown) engine::log::Error("Battle: there is no route " + std::to_string(routeIndex));

  // Routes, their grounds and the finish line.
  auto* routesObj = Make(e, "Routes");
  auto* routes = routesObj->AddComponent<Routes>();
  for (std::size_t i = 0; i < c.routes.size(); ++i) {
    const auto& rc = c.routes[i];
    RouteOptions ro;
    ro.name = "Route" + std::to_string(i);
    ro.start = rc.start;
    ro.startYaw = rc.startYaw;
    ro.points = rc.points;
    ro.triggerSize = c.triggerSize;
    Route r = BuildRoute(*routesObj, ro);
    r.Name = rc.name;
    routes->AllRoutes.push_back(std::move(r));
  }
  routes->Target = BuildFinishLine(*routesObj, c.finishSize);
  BuildGrounds(e, Make(e, "Grounds"), c);

  // Pools first: tanks and enemies draw from them from their first frame.
  auto* poolObj = Make(e, "WeaponsPool");
  auto* pool = poolObj->AddComponent<WeaponsPool>();
  SetPoolTemplates(*pool, c.projectiles);
  pool->ProtonTemplate = MakeProtonTemplate();
  BuildEffects(e, c);
  BuildSound(e, c);

  // The player's tank.
  auto* playerObj = Make(e, "PlayerTank");
  TankOptions po = c.playerTank;
  po.name = "PlayerTank";
  PlayerTank* player = BuildPlayerTank(*playerObj, po);

  // The roadside enemies of the battle's route: placed under the manager's object while it is inactive.
  auto* enemiesObj = Make(e, "Enemies", nullptr, false);
  if (routeKnown)
    for (auto& placement : c.routes[static_cast<std::size_t>(routeIndex)].enemies)
      BuildEnemy(*enemiesObj, placement, c.enemies);
  auto* enemies = enemiesObj->AddComponent<EnemiesManager>();
  enemies->Tank = player;
  enemiesObj->SetActive(true);

  // The camera rig behind the player's tank.
  auto* rig = Make(e, "CameraRig");
  auto* camObj = Make(e, "MainCamera", rig);
  camObj->tag = "MainCamera";
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->fieldOfView = c.camera.fieldOfView;
  auto* follow = rig->AddComponent<CameraFollow>();
  follow->targetTank = playerObj;
  follow->player = player;
  follow->cameraTransform = camObj;
  follow->camera = cam;
  follow->SideOffset = c.camera.SideOffset;
  follow->Speed = c.camera.Speed;
  follow->CameraRotation = c.camera.CameraRotation;
  follow->fieldOfView = c.camera.fieldOfView;

  UIManager* ui = BuildHud(e, c, player);

  // The opponents: the driver activates the one the mode needs.
  auto* aiObj = Make(e, "EnemyAITank", nullptr, false);
  TankOptions ao = c.aiTank;
  ao.name = "EnemyAITank";
  TankAI* ai = BuildAITank(*aiObj, ao);
  ai->TankRange = c.ai.TankRange;
  ai->BaseAttackTime = c.ai.BaseAttackTime;
  ai->AttackTimeVariance = c.ai.AttackTimeVariance;
  ai->PlayerAheadBonus = c.ai.PlayerAheadBonus;
  ai->PlayerBehindPenalty = c.ai.PlayerBehindPenalty;
  ai->isVarianceRandom = c.ai.isVarianceRandom;
  ai->isVarianceCurve = c.ai.isVarianceCurve;
  ai->isVarianceShapeU = c.ai.isVarianceShapeU;
  ai->PlayerTank = player;
  auto* ghostObj = Make(e, "GhostTank", nullptr, false);
  TankOptions go = c.aiTank;
  go.name = "GhostTank";
  GhostTankScript* ghost = BuildGhostTank(*ghostObj, go);

  // The finish line's particles and the logo that hides at the finish.
  std::vector<engine::ParticleSystem*> finishFx;
  for (int i = 0; i < 2; ++i) {
    auto* p = Burst(e, "FinishParticles_" + std::to_string(i), routes->Target, 60, {1, 0.85f, 0.2f, 1});
    p->object().SetLocalPosition({i == 0 ? -6.0f : 6.0f, 0, 0});
    finishFx.push_back(p);
  }
  auto* logo = Make(e, "Logo", ui ? &ui->object() : nullptr);

  // The networked state object each peer creates on "StartGame"; its stream comes with the online peer.
  e.RegisterTemplate(engine::Template{"NetworkData", [](engine::SceneObject& root) {
    if (!root.GetComponent<engine::NetworkView>()) root.AddComponent<engine::NetworkView>();
  }});

  // The driver, last: its start step sets up everything above.
  auto* lmObj = Make(e, "LevelManager");
  auto* view = lmObj->AddComponent<engine::NetworkView>();
  view->Bind(engine::RoomService::Default(), LevelManager::kViewId, 0);
  auto* lm = lmObj->AddComponent<LevelManager>();
  lm->cameraFollow = follow;
  lm->PlayerTank = player;
  lm->EnemyAITank = aiObj;
  lm->uiManager = ui;
  lm->enemiesManager = enemies;
  lm->FinishParticles = finishFx;
  lm->Logo = logo;
  lm->GhostTank = ghost;
  ui->levelManager = lm;
  return lm;
}

void RegisterBattleScene(engine::Engine& engine, std::shared_ptr<const BattleContent> content,
                         BattleSceneOptions options) {
  engine.RegisterScene(kBattleSceneIndex, "Battle", [content, options](engine::Engine& e) {
    if (content) BuildBattleScene(e, *content, options);
  });
}

}  // namespace ironrace
