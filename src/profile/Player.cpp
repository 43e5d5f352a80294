#include "profile/Player.h"

#include <cmath>
#include <map>

#include "profile/JsonRead.h"

namespace ironrace {

using json_read::Field;

// --- ArenaRank ---

std::string ArenaRank::GetDivisionRank(int currentScore, int& rankNumber) const {
  rankNumber = 5;
  for (std::size_t k = 0; k < DivisionStartingScores.size(); ++k) {
    if (DivisionStartingScores[k] > currentScore) {
      rankNumber = static_cast<int>(k);
      break;
    }
  }
  switch (rankNumber) {
    case 2: return "II";
    case 3: return "III";
    case 4: return "IV";
    case 5: return "V";
    default: return "I";
  }
}

int ArenaRank::PointsToNext(int currentScore) const {
  for (int s : DivisionStartingScores)
    if (s > currentScore) return s - currentScore;
  return 0;
}

int ArenaRank::DiviationRange(int currentScore) const {
  for (int s : DivisionStartingScores)
    if (s > currentScore) return s;
  return 0;
}

namespace {
// Trophy counts are never negative; a rank holds at least one count; the multiplier scales the
// roadside enemies' health and damage, so zero would leave them with none.
constexpr auto kArenaRankFields = std::tuple{
    Field{"RankName", &ArenaRank::RankName},
    Field{"RankStartingScore", &ArenaRank::RankStartingScore}.AtLeast(0),
    Field{"RankRange", &ArenaRank::RankRange}.AtLeast(1),
    Field{"DivisionStartingScores", &ArenaRank::DivisionStartingScores}.AtLeast(0),
    Field{"CardPool", &ArenaRank::CardPool},
    Field{"GoldReward", &ArenaRank::GoldReward}.In(0, 1e6),
    Field{"ExperienceReward", &ArenaRank::ExperienceReward}.In(0, 1e6),
    Field{"EnemyPowerMultiplier", &ArenaRank::EnemyPowerMultiplier}.In(1, 100),
};
}  // namespace

void to_json(nlohmann::json& j, const ArenaRank& r) { json_read::Write(j, r, kArenaRankFields); }
void from_json(const nlohmann::json& j, ArenaRank& r) { json_read::Read(j, r, kArenaRankFields); }

// --- ArenaRankTable ---

namespace {
struct RankTableState {
  std::vector<ArenaRank> ranks;
  std::map<int, std::function<void()>> listeners;
  int last = 0;
};
RankTableState& RankState() {
  static RankTableState s;
  return s;
}
}  // namespace

const std::vector<ArenaRank>& ArenaRankTable::Get() { return RankState().ranks; }

void ArenaRankTable::Set(std::vector<ArenaRank> ranks) {
  RankState().ranks = std::move(ranks);
  auto listeners = RankState().listeners;  // a listener may remove itself
  for (auto& [h, fn] : listeners)
    if (fn) fn();
}

int ArenaRankTable::AddListener(std::function<void()> onChanged) {
  auto& s = RankState();
  s.listeners.emplace(++s.last, std::move(onChanged));
  return s.last;
}

void ArenaRankTable::RemoveListener(int handle) { RankState().listeners.erase(handle); }

// --- Player ---

void Player::SetTrophies(int value) {
  trophies = value;
  UpdatePlayerRank();
}

void Player::UpdatePlayerRank() { UpdatePlayerRank(ArenaRankTable::Get()); }

void Player::UpdatePlayerRank(const std::vector<ArenaRank>& ranks) {
  // The walk does not stop at a match: with overlapping ranks the last one wins.
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    const ArenaRank& r = ranks[i];
    // 64-bit so a huge range cannot overflow the upper bound.
    const long long end = static_cast<long long>(r.RankStartingScore) + r.RankRange;
    if (r.RankStartingScore <= trophies && trophies < end) {
      RankIndex = static_cast<int>(i);
      Division = r.GetDivisionRank(trophies, DivisionIndex);
    }
  }
}

// The level curve is (E / 1000)^(2/3), evaluated in single precision exactly as the tables were made.
int Player::GetLevel() const {
  const float e = Experience;
  const float scaled = e * e / (LevelMultiplier * LevelMultiplier);
  const float level = static_cast<float>(std::pow(static_cast<double>(scaled), static_cast<double>(0.33333334f)));
  return static_cast<int>(level);
}

int Player::GetExpAtLevel(int Level) {
  const float p = static_cast<float>(std::pow(static_cast<double>(Level), static_cast<double>(1.5f)));
  return static_cast<int>(p * LevelMultiplier);
}

float Player::GetLevelProgress() const {
  const int level = GetLevel();
  const int a = GetExpAtLevel(level);
  const int b = GetExpAtLevel(level + 1);
  return (Experience - static_cast<float>(a)) / static_cast<float>(b - a);
}

namespace {
// 1 + 0.1 x Level x (Level - 1), built by repeated single-precision additions.
float LevelMultiplierAt(int level) {
  float m = 1.0f;
  for (int i = 0; i < level - 1; ++i) m += static_cast<float>(level) * 0.1f;
  return m;
}
}  // namespace

float Player::GetHealthAtLevel(int Level) {
  if (Level < 2) return static_cast<float>(BaseHealth);
  return LevelMultiplierAt(Level) * static_cast<float>(BaseHealth);
}

float Player::GetDamageAtLevel(int Level) {
  if (Level < 2) return static_cast<float>(BaseDamage);
  return LevelMultiplierAt(Level) * static_cast<float>(BaseDamage);
}

}  // namespace ironrace
