#include "scenes/BattleContent.h"

#include "platform/core/content.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace ironrace {

namespace {

using nlohmann::json;

engine::Vec3 ReadVec3(const json& j) {
  if (!j.is_array() || j.size() != 3) throw std::runtime_error("expected [x, y, z], got " + j.dump());
  return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
}

engine::Color ReadColor(const json& j) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) throw std::runtime_error("expected [r, g, b, a], got " + j.dump());
  return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.size() == 4 ? j.at(3).get<float>() : 1.0f};
}

template <class T>
void Opt(const json& j, const char* key, T& out) {
  if (auto it = j.find(key); it != j.end()) out = it->get<T>();
}

void OptVec(const json& j, const char* key, engine::Vec3& out) {
  if (auto it = j.find(key); it != j.end()) out = ReadVec3(*it);
}

void ReadTank(const json& j, TankOptions& t) {
  Opt(j, "MoveSpeed", t.MoveSpeed);
  Opt(j, "rotSpeed", t.rotSpeed);
  Opt(j, "BulletDamage", t.BulletDamage);
  if (auto it = j.find("color"); it != j.end()) t.color = ReadColor(*it);
}

RouteContent ReadRoute(const json& j, std::size_t index) {
  RouteContent r;
  r.name = j.at("name").get<std::string>();
  r.start = ReadVec3(j.at("start"));
  Opt(j, "startYaw", r.startYaw);
  for (auto& p : j.at("points")) r.points.push_back(ReadVec3(p));
  if (r.points.size() < 2)
    throw std::runtime_error("route " + std::to_string(index) + " (\"" + r.name + "\") needs at least two turn points");
  if (auto it = j.find("enemies"); it != j.end())
    for (auto& e : *it) r.enemies.push_back(e.get<EnemyPlacement>());
  return r;
}

void ReadTuning(const json& j, BattleContent& c) {
  if (auto it = j.find("loader"); it != j.end()) {
    Opt(*it, "route", c.loader.route);
    Opt(*it, "isTutorial", c.loader.isTutorial);
    if (auto p = it->find("powerUps"); p != it->end()) {
      for (auto& e : *p) {
        const std::string type = e.at("type").get<std::string>();
        auto kind = ParsePowerUpType(type);
        if (!kind) throw std::runtime_error("loader: unknown power-up kind \"" + type + "\"");
        int level = 1;
        Opt(e, "level", level);
        if (level < 1) throw std::runtime_error("loader: power-up level must be 1 or more");
        c.loader.powerUps.emplace_back(*kind, level);
      }
    }
  }
  if (auto it = j.find("playerTank"); it != j.end()) ReadTank(*it, c.playerTank);
  if (auto it = j.find("aiTank"); it != j.end()) {
    ReadTank(*it, c.aiTank);
    Opt(*it, "TankRange", c.ai.TankRange);
    Opt(*it, "BaseAttackTime", c.ai.BaseAttackTime);
    Opt(*it, "AttackTimeVariance", c.ai.AttackTimeVariance);
    Opt(*it, "PlayerAheadBonus", c.ai.PlayerAheadBonus);
    Opt(*it, "PlayerBehindPenalty", c.ai.PlayerBehindPenalty);
    Opt(*it, "isVarianceRandom", c.ai.isVarianceRandom);
    Opt(*it, "isVarianceCurve", c.ai.isVarianceCurve);
    Opt(*it, "isVarianceShapeU", c.ai.isVarianceShapeU);
  }
  if (auto it = j.find("route"); it != j.end()) {
    OptVec(*it, "triggerSize", c.triggerSize);
    OptVec(*it, "finishSize", c.finishSize);
    Opt(*it, "groundMargin", c.groundMargin);
  }
  if (auto it = j.find("enemies"); it != j.end()) c.enemies = it->get<EnemyTuning>();
  if (auto it = j.find("projectiles"); it != j.end()) c.projectiles = it->get<ProjectileTuning>();
  if (auto it = j.find("camera"); it != j.end()) {
    OptVec(*it, "SideOffset", c.camera.SideOffset);
    Opt(*it, "Speed", c.camera.Speed);
    OptVec(*it, "CameraRotation", c.camera.CameraRotation);
    Opt(*it, "fieldOfView", c.camera.fieldOfView);
  }
  if (auto it = j.find("hud"); it != j.end()) Opt(*it, "progressBarWidth", c.progressBarWidth);
  if (auto it = j.find("effects"); it != j.end()) {
    Opt(*it, "explosions", c.effects.explosions);
    Opt(*it, "energyOrbs", c.effects.energyOrbs);
    Opt(*it, "debrisCubes", c.effects.debrisCubes);
    Opt(*it, "missileShrinkSpeed", c.effects.missileShrinkSpeed);
    if (c.effects.explosions < 0 || c.effects.energyOrbs < 0 || c.effects.debrisCubes < 0 ||
        c.effects.explosions > 256 || c.effects.energyOrbs > 256 || c.effects.debrisCubes > 1024)
      throw std::runtime_error("effects: pool sizes must lie between 0 and 256 (1024 cubes)");
  }
  if (auto it = j.find("sound"); it != j.end()) {
    auto& s = *it;
    Opt(s, "sources2D", c.sound.sources2D);
    Opt(s, "sources3D", c.sound.sources3D);
    Opt(s, "silentClipSeconds", c.sound.silentClipSeconds);
    if (c.sound.sources2D < 1 || c.sound.sources3D < 1 || c.sound.sources2D > 64 || c.sound.sources3D > 64)
      throw std::runtime_error("sound: sources2D and sources3D must lie between 1 and 64");
    if (auto e = s.find("effects"); e != s.end())
      for (auto& row : *e) {
        SoundTuning::Row r{row.at("code").get<std::string>(), row.at("clip").get<std::string>(), 1};
        Opt(row, "volume", r.volume);
        c.sound.effects.push_back(std::move(r));
      }
    if (auto v = s.find("variants"); v != s.end())
      for (auto& row : *v) {
        SoundTuning::Variant r{row.at("code").get<std::string>(), row.at("clips").get<std::vector<std::string>>(), 1};
        Opt(row, "volume", r.volume);
        c.sound.variants.push_back(std::move(r));
      }
    Opt(s, "music", c.sound.music);
    Opt(s, "ambient", c.sound.ambient);
  }
  if (auto it = j.find("pilot"); it != j.end()) {
    Opt(*it, "engageDistance", c.pilot.engageDistance);
    Opt(*it, "chargeEvery", c.pilot.chargeEvery);
    Opt(*it, "chargeHold", c.pilot.chargeHold);
  }
  if (auto it = j.find("headless"); it != j.end()) Opt(*it, "maxBattleSeconds", c.maxBattleSeconds);
  if (!(c.maxBattleSeconds > 0)) throw std::runtime_error("headless: maxBattleSeconds must be above 0");
}

}  // namespace

std::optional<BattleContent> ParseBattleContent(const std::string& routesJson, const std::string& tuningJson,
                                                std::string& error, const std::string& routesName,
                                                const std::string& tuningName) {
  BattleContent c;
  const std::string* current = &routesName;
  try {
    const json routes = json::parse(routesJson);
    std::size_t i = 0;
    for (auto& r : routes.at("routes")) c.routes.push_back(ReadRoute(r, i++));
    if (c.routes.empty()) throw std::runtime_error("no routes");
    current = &tuningName;
    ReadTuning(json::parse(tuningJson), c);
  } catch (const std::exception& ex) {
    error = *current + ": " + ex.what();
    return std::nullopt;
  }
  return c;
}

std::optional<BattleContent> LoadBattleContent(const std::filesystem::path& contentDir, std::string& error) {
  const auto routesPath = contentDir / "battle" / "routes.json";
  const auto tuningPath = contentDir / "battle" / "battle.json";
  std::string routes, tuning;
  if (!engine::ReadTextFile(routesPath, routes, error) || !engine::ReadTextFile(tuningPath, tuning, error)) return std::nullopt;
  return ParseBattleContent(routes, tuning, error, routesPath.string(), tuningPath.string());
}

}  // namespace ironrace
