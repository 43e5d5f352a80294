/*
 * Builds a battle's settings from two JSON texts, the routes first, because the loader's route
 * index is checked against them. Constant field tables tie keys to members and ranges, and small
 * readers add the checks a single field cannot express. Errors gain the enclosing key as they pass
 * outward, so the final message can name the full path. At the top an exception becomes one text
 * with the file's name, and the partly filled settings are dropped.
 */
#include "scenes/BattleContent.h"

#include "platform/core/content.h"

#include <nlohmann/json.hpp>

#include "profile/JsonRead.h"

namespace ironrace {

namespace {

using nlohmann::json;
using json_read::Field;
using json_read::FieldError;

// --- routes.json ---

constexpr auto kRouteFields = std::tuple{
    Field{"name", &RouteContent::name}.Required(),
    Field{"start", &RouteContent::start}.In(-kWorldExtent, kWorldExtent).Required(),
    Field{"startYaw", &RouteContent::startYaw}.In(-360, 360),
    Field{"points", &RouteContent::points}.In(-kWorldExtent, kWorldExtent).MinItems(2).Required(),
    Field{"enemies", &RouteContent::enemies},
};

struct RoutesFile {
  std::vector<RouteContent> routes;
};
// At least one route is required, so the highest valid index worked out in ReadLoader is never
// below 0.
constexpr auto kRoutesFileFields =
    std::tuple{Field{"routes", &RoutesFile::routes, json_read::ListOf{kRouteFields}}.MinItems(1).Required()};

// A leg shorter than this has no direction for a tank to turn into, and the route's length (and so the
// race progress) divides by the sum of the legs.
constexpr float kMinLeg = 1;

// Every leg, from the start to the first turn point and on from point to point, has a length.
void CheckLegs(const RouteContent& r) {
  engine::Vec3 from = r.start;
  for (std::size_t i = 0; i < r.points.size(); ++i) {
    // A leg of exactly 1 passes. If the start and the first point are 0.5 apart, i is 0 and the
    // error names points[0] and the start; later points are measured from the one before.
    if (engine::math::Distance(from, r.points[i]) < kMinLeg)
      throw FieldError("points[" + std::to_string(i) + "]",
                       std::string("must lie at least 1 unit from the ") + (i ? "turn point before it" : "start") +
                           " (found " + json_read::Value<engine::Vec3>::Write(r.points[i]).dump() + ")");
    from = r.points[i];
  }
}

std::vector<RouteContent> ReadRoutes(const json& j) {
  RoutesFile file;
  json_read::Read(j, file, kRoutesFileFields);
  for (std::size_t i = 0; i < file.routes.size(); ++i) {
    try {
      CheckLegs(file.routes[i]);
    } catch (const FieldError& e) {
      // The path is built from the inside out: a short third leg in the second route starts as
      // points[2], then gains [1], then routes.
      throw e.Within("[" + std::to_string(i) + "]").Within("routes");
    }
  }
  return std::move(file.routes);
}

// --- battle.json, section by section ---

struct PowerUpEntry {
  PowerUpTypes type = PowerUpTypes::AirStrike;
  int level = 1;  // card level
};
// The type must be given, so the AirStrike default never stands in for a missing one. A missing
// level stays at 1.
constexpr auto kPowerUpEntryFields = std::tuple{
    Field{"type", &PowerUpEntry::type, json_read::ByName<PowerUpTypes>{ParsePowerUpType, ToString, kPowerUpTypeCount}}
        .Required(),
    Field{"level", &PowerUpEntry::level}.In(1, 100),
};

// The loader's list of {"type", "level"} entries, kept as (kind, level) pairs.
struct PowerUpList {
  using Pairs = std::vector<std::pair<PowerUpTypes, int>>;
  // The pairs are built aside and assigned last, so a bad entry throws before the old list
  // changes. The file's list replaces the default rather than adding to it; {"type": "EMP"} alone
  // becomes (EMP, 1).
  void Read(const json& j, Pairs& out, const json_read::Check& c) const {
    std::vector<PowerUpEntry> entries;
    json_read::ListOf{kPowerUpEntryFields}.Read(j, entries, c);
    Pairs pairs;
    for (const auto& e : entries) pairs.emplace_back(e.type, e.level);
    out = std::move(pairs);
  }
  // Goes back through PowerUpEntry so that writing uses the same keys and names as reading.
  json Write(const Pairs& pairs) const {
    std::vector<PowerUpEntry> entries;
    for (const auto& [type, level] : pairs) entries.push_back({type, level});
    return json_read::ListOf{kPowerUpEntryFields}.Write(entries);
  }
};

// The table is a compile-time constant and cannot know how many routes were read, so only the
// lower bound is set here.
constexpr auto kLoaderFields = std::tuple{
    Field{"route", &LoaderTuning::route}.AtLeast(0),  // and one of the routes read: ReadLoader
    Field{"isTutorial", &LoaderTuning::isTutorial},
    Field{"powerUps", &LoaderTuning::powerUps, PowerUpList{}},
};

constexpr auto kTankFields = std::tuple{
    Field{"MoveSpeed", &TankOptions::MoveSpeed}.In(1, 100),  // units per second; at 0 a race never ends
    Field{"rotSpeed", &TankOptions::rotSpeed}.In(1, 3600),   // degrees per second
    Field{"BulletDamage", &TankOptions::BulletDamage}.In(1, 100000),
    Field{"color", &TankOptions::color}.In(0, 1),
};

constexpr auto kAIFields = std::tuple{
    Field{"TankRange", &AITuning::TankRange}.In(1, 1000),
    Field{"BaseAttackTime", &AITuning::BaseAttackTime}.In(0, 60),
    Field{"AttackTimeVariance", &AITuning::AttackTimeVariance}.In(0, 60),
    Field{"PlayerAheadBonus", &AITuning::PlayerAheadBonus}.In(0, 10),
    Field{"PlayerBehindPenalty", &AITuning::PlayerBehindPenalty}.In(0, 10),
    Field{"isVarianceRandom", &AITuning::isVarianceRandom},
    Field{"isVarianceCurve", &AITuning::isVarianceCurve},
    Field{"isVarianceShapeU", &AITuning::isVarianceShapeU},
};

constexpr auto kRouteTuningFields = std::tuple{
    Field{"triggerSize", &BattleContent::triggerSize}.In(0.1, 1000),
    Field{"finishSize", &BattleContent::finishSize}.In(0.1, 1000),
    Field{"groundMargin", &BattleContent::groundMargin}.In(0, 10000),
};

// The field of view stays inside 0 to 180 degrees because a perspective projection uses the
// tangent of half the angle, which is 0 at one end and unbounded at the other.
constexpr auto kCameraFields = std::tuple{
    Field{"SideOffset", &CameraTuning::SideOffset}.In(-1000, 1000),
    Field{"Speed", &CameraTuning::Speed}.In(0.1, 1000),
    Field{"CameraRotation", &CameraTuning::CameraRotation}.In(-360, 360),
    Field{"fieldOfView", &CameraTuning::fieldOfView}.In(1, 179),
};

constexpr auto kHudFields = std::tuple{Field{"progressBarWidth", &BattleContent::progressBarWidth}.In(1, 10000)};

constexpr auto kTutorialFields = std::tuple{
    Field{"cards", &TutorialTuning::cards, PowerUpList{}},
    Field{"timer", &TutorialTuning::timer}.In(0, 600),
};

// Pool sizes: filled once when the battle starts, so they are bounded.
constexpr auto kEffectsFields = std::tuple{
    Field{"explosions", &EffectsTuning::explosions}.In(0, 256),
    Field{"energyOrbs", &EffectsTuning::energyOrbs}.In(0, 256),
    Field{"debrisCubes", &EffectsTuning::debrisCubes}.In(0, 1024),
    Field{"missileShrinkSpeed", &EffectsTuning::missileShrinkSpeed}.In(0.01, 100),
};

// The two repeat intervals, chargeEvery and tapEvery, have lower limits above zero, while a hold
// time of 0 is allowed.
constexpr auto kPilotFields = std::tuple{
    Field{"engageDistance", &PilotTuning::engageDistance}.In(1, 1000),
    Field{"chargeEvery", &PilotTuning::chargeEvery}.In(0.1, 600),
    Field{"chargeHold", &PilotTuning::chargeHold}.In(0, 60),
    Field{"usePowerUps", &PilotTuning::usePowerUps},
    Field{"aimAhead", &PilotTuning::aimAhead}.In(0, 200),
    Field{"tapEvery", &PilotTuning::tapEvery}.In(0.05, 60),
};

constexpr auto kPowerUpFields = std::tuple{
    Field{"kind10", &PowerUpTuning::kind10},  // and one of the two classes: ReadPowerUps
    Field{"buttons", &PowerUpTuning::buttons}.In(0, 6),
    Field{"decoys", &PowerUpTuning::decoys}.In(1, 16),
    Field{"smokeClouds", &PowerUpTuning::smokeClouds}.In(1, 16),
    Field{"smokeRadius", &PowerUpTuning::smokeRadius}.In(0.5, 100),
    Field{"SlowFactor", &PowerUpTuning::SlowFactor}.In(0, 1),
    Field{"MineTriggerOffset", &PowerUpTuning::MineTriggerOffset}.In(1, 100),
    Field{"MineInitOffset", &PowerUpTuning::MineInitOffset}.In(1, 500),
};

// The check also runs when the file has no such section, so the built-in default of kind10 must be
// one of the two names as well.
void ReadPowerUps(const json& j, BattleContent& c) {
  json_read::ReadSection(j, "powerUps", c.powerUps, kPowerUpFields);
  if (c.powerUps.kind10 != "Block" && c.powerUps.kind10 != "Proxy")
    throw FieldError("powerUps.kind10", "must be \"Block\" or \"Proxy\" (found \"" + c.powerUps.kind10 + "\")");
}

// The bound of a headless run: above zero, and low enough that a battle that never ends still stops.
constexpr auto kHeadlessFields = std::tuple{Field{"maxBattleSeconds", &BattleContent::maxBattleSeconds}.In(1, 36000)};

// "enemies" and "projectiles" are the builders' own records.
template <class T>
void ReadRecordSection(const json& j, const char* key, T& record) {
  // An absent section leaves the record as it was, with its defaults.
  const auto it = j.find(key);
  if (it == j.end()) return;
  try {
    it->get_to(record);
  } catch (const FieldError& e) {
    // The record's own reader does not know which section it sits in, so the key is added here.
    throw e.Within(key);
  }
}

void ReadLoader(const json& j, BattleContent& c) {
  json_read::ReadSection(j, "loader", c.loader, kLoaderFields);
  // A route the file names must exist (the scene reports a default that does not).
  const int last = static_cast<int>(c.routes.size()) - 1;
  // Needs c.routes filled beforehand. With three routes last is 2, so a file asking for route 3 is
  // refused with "from 0 to 2 (found 3)". The test for the key lets an unnamed default through.
  if (const auto it = j.find("loader"); it != j.end() && it->contains("route") && c.loader.route > last)
    throw FieldError("loader.route", "must be a route from 0 to " + std::to_string(last) + " (found " +
                                         std::to_string(c.loader.route) + ")");
}

// Both tanks share one table and so the same limits. The aiTank object is read twice with
// different tables, which works only while each read ignores the keys of the other.
void ReadTanks(const json& j, BattleContent& c) {
  json_read::ReadSection(j, "playerTank", c.playerTank, kTankFields);
  json_read::ReadSection(j, "aiTank", c.aiTank, kTankFields);
  json_read::ReadSection(j, "aiTank", c.ai, kAIFields);  // the AI's engagement values sit beside its tank's
}

// The route and hud values are direct members of BattleContent, so those two calls pass c itself
// instead of a nested record.
void ReadScene(const json& j, BattleContent& c) {
  json_read::ReadSection(j, "route", c, kRouteTuningFields);
  ReadRecordSection(j, "enemies", c.enemies);
  ReadRecordSection(j, "projectiles", c.projectiles);
  json_read::ReadSection(j, "camera", c.camera, kCameraFields);
  json_read::ReadSection(j, "hud", c, kHudFields);
  json_read::ReadSection(j, "tutorial", c.tutorial, kTutorialFields);
  json_read::ReadSection(j, "effects", c.effects, kEffectsFields);
  if (const auto it = j.find("sound"); it != j.end()) {
    try {
      // The sound table is filled by a function of its own instead of get_to, so the step that
      // adds the key is repeated here.
      ReadSoundTable(*it, c.sound);
    } catch (const FieldError& e) {
      throw e.Within("sound");
    }
  }
}

void ReadTuning(const json& j, BattleContent& c) {
  // In a JSON array or number, find reports every key as absent, so without this check such a file
  // could pass as one that keeps all defaults.
  if (!j.is_object()) throw FieldError("", "must be a JSON object" + json_read::detail::Found(j));
  ReadLoader(j, c);
  ReadTanks(j, c);
  ReadScene(j, c);
  json_read::ReadSection(j, "pilot", c.pilot, kPilotFields);
  ReadPowerUps(j, c);
  json_read::ReadSection(j, "headless", c, kHeadlessFields);
}

// "<file>: <field> <problem>", or "<file>: not valid JSON (...)".
std::string Describe(const std::string& file, const std::exception& ex) {
  // Syntax errors carry a text position and no field, so they get their own wording; other
  // messages follow the file name unchanged.
  if (dynamic_cast<const json::parse_error*>(&ex)) return file + ": not valid JSON (" + ex.what() + ")";
  return file + ": " + ex.what();
}

}  // namespace

std::optional<BattleContent> ParseBattleContent(const std::string& routesJson, const std::string& tuningJson,
                                                std::string& error, const std::string& routesName,
                                                const std::string& tuningName) {
  BattleContent c;
  // Tells the shared catch block which file is being read. It must move to the tuning name before
  // the second parse, or a syntax error there would be blamed on the routes file.
  const std::string* current = &routesName;
  try {
    c.routes = ReadRoutes(json::parse(routesJson));
    current = &tuningName;
    ReadTuning(json::parse(tuningJson), c);
  } catch (const std::exception& ex) {
    // The error text is written only on failure; after a success it keeps whatever the caller had
    // in it.
    error = Describe(*current, ex);
    return std::nullopt;
  }
  return c;
}

std::optional<BattleContent> LoadBattleContent(const std::filesystem::path& contentDir, std::string& error) {
  const auto routesPath = contentDir / "battle" / "routes.json";
  const auto tuningPath = contentDir / "battle" / "battle.json";
  std::string routes, tuning;
  // Both files are read before either is parsed, and the first failed read ends the load, so the
  // second cannot overwrite its error.
  if (!engine::ReadTextFile(routesPath, routes, error) || !engine::ReadTextFile(tuningPath, tuning, error)) return std::nullopt;
  return ParseBattleContent(routes, tuning, error, routesPath.string(), tuningPath.string());
}

}  // namespace ironrace
