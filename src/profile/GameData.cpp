#include "profile/GameData.h"

#include "profile/JsonRead.h"

namespace ironrace {

using json_read::Field;
using json_read::RequireObject;

void to_json(nlohmann::json& j, const GameData& d) {
  j = {{"EnergySpeed", d.EnergySpeed}, {"MaxEnergy", d.MaxEnergy},         {"StartDifficulty", d.StartDifficulty},
       {"Level", d.Level},             {"MinDifficulty", d.MinDifficulty}, {"MaxDifficulty", d.MaxDifficulty}};
}

void from_json(const nlohmann::json& j, GameData& d) {
  RequireObject(j, "GameData");
  Field(j, "EnergySpeed", d.EnergySpeed);
  Field(j, "MaxEnergy", d.MaxEnergy);
  Field(j, "StartDifficulty", d.StartDifficulty);
  Field(j, "Level", d.Level);
  Field(j, "MinDifficulty", d.MinDifficulty);
  Field(j, "MaxDifficulty", d.MaxDifficulty);
}

void to_json(nlohmann::json& j, const GameResult& r) {
  j = {{"result", r.result},
       {"DamageToOther", r.DamageToOther},
       {"skills", r.skills},
       {"GatlingDamage", r.GatlingDamage},
       {"ChargedDammage", r.ChargedDammage},
       {"CannonsDestroyed", r.CannonsDestroyed},
       {"HeavyCannonDestroyed", r.HeavyCannonDestroyed},
       {"DronesDestroyed", r.DronesDestroyed}};
}

void from_json(const nlohmann::json& j, GameResult& r) {
  RequireObject(j, "GameResult");
  Field(j, "result", r.result);
  Field(j, "DamageToOther", r.DamageToOther);
  Field(j, "skills", r.skills);
  Field(j, "GatlingDamage", r.GatlingDamage);
  Field(j, "ChargedDammage", r.ChargedDammage);
  Field(j, "CannonsDestroyed", r.CannonsDestroyed);
  Field(j, "HeavyCannonDestroyed", r.HeavyCannonDestroyed);
  Field(j, "DronesDestroyed", r.DronesDestroyed);
}

}  // namespace ironrace
