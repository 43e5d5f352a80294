// The battle scene's content: the seven routes with their roadside enemies (content/battle/routes.json)
// and every tuning value of the scene (content/battle/battle.json).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/SoundTable.h"
#include "enemies/EnemyBuilder.h"
#include "platform/core/math.h"
#include "profile/Types.h"
#include "tanks/TankBuilder.h"
#include "weapons/ProjectileBuilder.h"

namespace ironrace {

struct RouteContent {
  std::string name;
  engine::Vec3 start{0};
  float startYaw = 0;                     // degrees
  std::vector<engine::Vec3> points;       // turn points in driving order, the last one the finish
  std::vector<EnemyPlacement> enemies;    // roadside enemies of this route
};

// What the stand-alone loader puts into the session (LevelLoader).
struct LoaderTuning {
  int route = 1;
  bool isTutorial = false;
  std::vector<std::pair<PowerUpTypes, int>> powerUps;  // kind and card level, for both sides
};

struct AITuning {
  float TankRange = 50;
  float BaseAttackTime = 1;
  float AttackTimeVariance = 2.7f;
  float PlayerAheadBonus = 0.5f;
  float PlayerBehindPenalty = 0.5f;
  bool isVarianceRandom = true;
  bool isVarianceCurve = true;
  bool isVarianceShapeU = false;
};

struct CameraTuning {
  engine::Vec3 SideOffset{-7, 12, -10};
  float Speed = 30;
  engine::Vec3 CameraRotation{60, 15, 0};
  float fieldOfView = 60;
};

struct EffectsTuning {
  int explosions = 6;
  int energyOrbs = 8;
  int debrisCubes = 24;
  float missileShrinkSpeed = 3;
};

using SoundTuning = SoundTable;

// The power-up kinds of the battle scene, their pools and the HUD's buttons.
struct PowerUpTuning {
  // The class of the kind-10 entry: "Block" (a wall) or "Proxy" (a mine). Both peers read the same file.
  std::string kind10 = "Block";
  int buttons = 3;            // power-up buttons on the HUD
  int decoys = 2;             // decoy pool
  int smokeClouds = 2;        // smoke-cloud pool
  float smokeRadius = 6;      // of a cloud's trigger volume
  float SlowFactor = 0.2f;    // speed factor of a slowed tank
  int MineTriggerOffset = 10; // a mine explodes this near its tank
  int MineInitOffset = 30;    // and is laid this far ahead of it
};

// The battle tutorial: its two cards (first the AirStrike, then an attacking kind) and the seconds of
// free driving before the attack lesson.
struct TutorialTuning {
  std::vector<std::pair<PowerUpTypes, int>> cards{{PowerUpTypes::AirStrike, 1}, {PowerUpTypes::Plasma, 1}};
  float timer = 5;
};

// The built-in pilot of the headless battle.
struct PilotTuning {
  float engageDistance = 45;  // fires at the nearest enemy within this distance
  float chargeEvery = 6;      // seconds between charged shots
  float chargeHold = 1.5f;    // seconds a charged shot is held before its release
  bool usePowerUps = true;    // presses the power-up buttons that are ready
  float tapEvery = 1.2f;      // real seconds between taps on a tutorial page
  float aimAhead = 25;        // ground-targeted kinds land this far ahead on the route
};

struct BattleContent {
  std::vector<RouteContent> routes;  // index 0 the tutorial route, 1 to 6 the ordinary ones
  LoaderTuning loader;
  TankOptions playerTank, aiTank;
  AITuning ai;
  engine::Vec3 triggerSize{14, 4, 2};
  engine::Vec3 finishSize{16, 4, 2};
  float groundMargin = 120;          // ground beyond the route's outermost points
  EnemyTuning enemies;
  ProjectileTuning projectiles;
  CameraTuning camera;
  float progressBarWidth = 800;
  TutorialTuning tutorial;
  EffectsTuning effects;
  SoundTuning sound;
  PilotTuning pilot;
  PowerUpTuning powerUps;
  float maxBattleSeconds = 900;      // bound of a headless battle in simulated seconds
};


// Reads <contentDir>/battle/routes.json and battle.json. On failure: nullopt and `error` naming the file
// and what is wrong with it.
std::optional<BattleContent> LoadBattleContent(const std::filesystem::path& contentDir, std::string& error);

// The same from the two files' text (`routesName` and `tuningName` name them in errors).
std::optional<BattleContent> ParseBattleContent(const std::string& routesJson, const std::string& tuningJson,
                                                std::string& error, const std::string& routesName = "routes.json",
                                                const std::string& tuningName = "battle.json");

}  // namespace ironrace
