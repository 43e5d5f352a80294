#include "profile/GameData.h"

#include "profile/JsonRead.h"

namespace ironrace {

namespace {
using json_read::Field;

// Battle tuning comes from title data, so its values are checked: a zero energy speed or a difficulty
// outside 0 to 1 (the AI's multiplier is 1.5 - difficulty) would run a battle that makes no sense.
constexpr auto kGameDataFields = std::tuple{
    Field{"EnergySpeed", &GameData::EnergySpeed}.In(1, 100),
    Field{"MaxEnergy", &GameData::MaxEnergy}.In(1, 1000),
    Field{"StartDifficulty", &GameData::StartDifficulty}.In(0, 1),
    Field{"Level", &GameData::Level}.In(0, 1000),
    Field{"MinDifficulty", &GameData::MinDifficulty}.In(0, 1),
    Field{"MaxDifficulty", &GameData::MaxDifficulty}.In(0, 1),
};

constexpr auto kGameResultFields = std::tuple{
    Field{"result", &GameResult::result},
    Field{"DamageToOther", &GameResult::DamageToOther},
    Field{"skills", &GameResult::skills},
    Field{"GatlingDamage", &GameResult::GatlingDamage},
    Field{"ChargedDammage", &GameResult::ChargedDammage},
    Field{"CannonsDestroyed", &GameResult::CannonsDestroyed},
    Field{"HeavyCannonDestroyed", &GameResult::HeavyCannonDestroyed},
    Field{"DronesDestroyed", &GameResult::DronesDestroyed},
};
}  // namespace

void to_json(nlohmann::json& j, const GameData& d) { json_read::Write(j, d, kGameDataFields); }
void from_json(const nlohmann::json& j, GameData& d) { json_read::Read(j, d, kGameDataFields); }
void to_json(nlohmann::json& j, const GameResult& r) { json_read::Write(j, r, kGameResultFields); }
void from_json(const nlohmann::json& j, GameResult& r) { json_read::Read(j, r, kGameResultFields); }

}  // namespace ironrace
