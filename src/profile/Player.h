// The player profile and the progression formulas, and one row of the arena rank table.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "profile/Cards.h"

namespace ironrace {

// One arena rank (title data "ArenaRanks"; JSON keys are the field names).
struct ArenaRank {
  std::string RankName;
  int RankStartingScore = 0;               // lowest trophy count in the rank
  int RankRange = 0;                       // the rank holds start <= trophies < start + range
  std::vector<int> DivisionStartingScores; // ascending thresholds of divisions I..V
  std::vector<std::string> CardPool;       // card ids opened in this arena
  int GoldReward = 0;
  int ExperienceReward = 0;
  int EnemyPowerMultiplier = 0;            // roadside enemies' health and damage factor

  // Division name for a trophy count; `rankNumber` is the first index whose threshold lies above the
  // score, 5 when none does. Names: 2 "II", 3 "III", 4 "IV", 5 "V", anything else "I".
  std::string GetDivisionRank(int currentScore, int& rankNumber) const;
  // Trophies still needed for the next division of this rank; 0 in the top division.
  int PointsToNext(int currentScore) const;
  // The starting score of the next division of this rank; 0 in the top division.
  int DiviationRange(int currentScore) const;
};
void to_json(nlohmann::json& j, const ArenaRank& r);
void from_json(const nlohmann::json& j, ArenaRank& r);

// The arena rank table of this run. It is filled from title data, which can arrive after the trophies
// (both are requested at sign-in), so setting it tells the listeners to recompute their ranks.
class ArenaRankTable {
 public:
  static const std::vector<ArenaRank>& Get();
  static void Set(std::vector<ArenaRank> ranks);
  // Returns a handle for RemoveListener.
  static int AddListener(std::function<void()> onChanged);
  static void RemoveListener(int handle);
};

class Player {
 public:
  static constexpr float LevelMultiplier = 1000.0f;
  static constexpr int BaseDamage = 10;
  static constexpr int BaseHealth = 1000;

  std::string Name;
  std::string ID;
  std::string CountryCode;          // carried
  int RankIndex = 0;
  std::string Division;             // "I".."V"; empty until a rank matched
  int DivisionIndex = 0;
  int PointsToNextDivision = 0;     // carried
  int AIMatches = 0;
  float Experience = 0;
  int MatchesWon = 0;
  std::optional<Loadout> MyLoadout; // none until user data arrives

  int Trophies() const { return trophies; }
  // Stores the count and recomputes rank and division.
  void SetTrophies(int value);
  // Recomputes RankIndex, Division and DivisionIndex from the shared table (or the given one). When no
  // rank holds the trophies, the previous values stay.
  void UpdatePlayerRank();
  void UpdatePlayerRank(const std::vector<ArenaRank>& ranks);

  int GetLevel() const;
  static int GetExpAtLevel(int Level);
  float GetLevelProgress() const;
  static float GetHealthAtLevel(int Level);
  float GetHealth() const { return GetHealthAtLevel(GetLevel()); }
  static float GetDamageAtLevel(int Level);

 private:
  int trophies = 0;
};

}  // namespace ironrace
