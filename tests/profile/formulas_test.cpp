/*
 * Pins the arithmetic behind levels, health, damage and trophy ranks at the values where the
 * result changes. The player formulas depend on experience or level alone. Rank lookup takes a
 * table, either passed in directly or the shared ArenaRankTable, which outlives a test. A test
 * that fills the shared table therefore empties it again at the end.
 */
#include <gtest/gtest.h>

#include "profile/Player.h"

namespace ironrace {
namespace {

struct LevelCase {
  float experience;
  int level;
};

TEST(PlayerFormulas, LevelFromExperienceAtTheBoundaries) {
  // The values follow 1000 times level to the power 1.5. Level 2 needs 2828.43, so 2828 is still
  // level 1 and 2829 is level 2; level 4 needs exactly 8000, so 7999 stays at 3.
  const LevelCase cases[] = {{0, 0},    {999, 0},    {1000, 1}, {2828, 1}, {2829, 2},
                             {5196, 2}, {5197, 3}, {8000, 4},   {7999, 3}, {27000, 9}, {26999, 8}};
  for (const auto& c : cases) {
    Player p;
    p.Experience = c.experience;
    EXPECT_EQ(p.GetLevel(), c.level) << "experience " << c.experience;
  }
}

TEST(PlayerFormulas, ExperienceAtLevelAndProgress) {
  // Thresholds are cut to whole numbers: 2828.43 becomes 2828, one point before GetLevel reports
  // level 2.
  const int expAt[] = {0, 1000, 2828, 5196, 8000};
  for (int l = 0; l < 5; ++l) EXPECT_EQ(Player::GetExpAtLevel(l), expAt[l]) << "level " << l;

  Player p;
  EXPECT_FLOAT_EQ(p.GetLevelProgress(), 0.0f);
  p.Experience = 2828;  // still level 1, at the very end of it
  // Progress is the share of the way between two thresholds: (2828 - 1000) / (2828 - 1000) = 1.
  // For 1914 below it is 914 / 1828 = 0.5.
  EXPECT_FLOAT_EQ(p.GetLevelProgress(), 1.0f);
  p.Experience = 1914;  // halfway through level 1
  EXPECT_FLOAT_EQ(p.GetLevelProgress(), 0.5f);
}

TEST(PlayerFormulas, HealthAndDamageByLevel) {
  struct Case {
    int level;
    float health;
    float damage;
  };
  // Health fits 1000 + 100 * level * (level - 1), so level 4 gives 1000 + 1200 = 2200, and damage
  // is a hundredth of it. Level -1 would give 1200 by that formula, so the expected 1000 shows
  // that low levels are held at the base value.
  const Case cases[] = {{-1, 1000, 10}, {0, 1000, 10},  {1, 1000, 10},   {2, 1200, 12},
                        {3, 1600, 16},  {4, 2200, 22},  {5, 3000, 30},   {10, 10000, 100}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(Player::GetHealthAtLevel(c.level), c.health) << "level " << c.level;
    EXPECT_FLOAT_EQ(Player::GetDamageAtLevel(c.level), c.damage) << "level " << c.level;
  }
  Player p;
  // 8000 experience is level 4, so GetHealth must agree with the table row for that level.
  p.Experience = 8000;
  EXPECT_FLOAT_EQ(p.GetHealth(), 2200);
}

// Start, range and divisions are passed separately and not checked against each other, which lets
// a test build tables that shipped content would not contain.
ArenaRank Rank(int start, int range, std::vector<int> divisions, std::string name = "R") {
  ArenaRank r;
  r.RankName = std::move(name);
  r.RankStartingScore = start;
  r.RankRange = range;
  r.DivisionStartingScores = std::move(divisions);
  return r;
}

TEST(ArenaRankRules, DivisionsPointsToNextAndNextStart) {
  const ArenaRank r = Rank(0, 500, {0, 100, 200, 300, 400});
  struct Case {
    int score;
    const char* name;
    int number;
    int pointsToNext;
    int nextStart;
  };
  // At 150 the next threshold is 200, so 50 points are missing. In the top division there is no
  // next one and both numbers are 0. A score below the first threshold keeps the name "I" but gets
  // number 0, with the first threshold as its next start.
  const Case cases[] = {{-1, "I", 0, 1, 0},    {0, "I", 1, 100, 100},   {99, "I", 1, 1, 100},
                        {100, "II", 2, 100, 200}, {150, "II", 2, 50, 200}, {399, "IV", 4, 1, 400},
                        {400, "V", 5, 0, 0},   {10000, "V", 5, 0, 0}};
  for (const auto& c : cases) {
    // -7 is no valid result, so the check below fails if the out parameter is left unwritten.
    int number = -7;
    EXPECT_EQ(r.GetDivisionRank(c.score, number), c.name) << "score " << c.score;
    EXPECT_EQ(number, c.number) << "score " << c.score;
    EXPECT_EQ(r.PointsToNext(c.score), c.pointsToNext) << "score " << c.score;
    EXPECT_EQ(r.DiviationRange(c.score), c.nextStart) << "score " << c.score;
  }
}

TEST(ArenaRankRules, EmptyThresholdsAreTheTopDivision) {
  // With no thresholds there is no next division to reach, so the results match those of a score
  // past the last threshold.
  const ArenaRank r = Rank(0, 100, {});
  int number = 0;
  EXPECT_EQ(r.GetDivisionRank(50, number), "V");
  EXPECT_EQ(number, 5);
  EXPECT_EQ(r.PointsToNext(50), 0);
  EXPECT_EQ(r.DiviationRange(50), 0);
}

TEST(PlayerRank, TrophiesPickTheRankAndKeepItOutsideEveryRank) {
  const std::vector<ArenaRank> table = {Rank(100, 100, {100, 120, 140, 160, 180}),
                                        Rank(200, 100, {200, 220, 240, 260, 280}),
                                        Rank(300, 100, {300, 320, 340, 360, 380})};
  Player p;
  // The setter also looks at the shared table, which has to be empty here; the rank then comes
  // solely from the table passed below. 345 falls in the rank from 300 and past its third
  // threshold, 340.
  p.SetTrophies(345);
  p.UpdatePlayerRank(table);
  EXPECT_EQ(p.RankIndex, 2);
  EXPECT_EQ(p.Division, "III");
  EXPECT_EQ(p.DivisionIndex, 3);

  p.SetTrophies(50);  // below the first rank: the last rank found stays
  p.UpdatePlayerRank(table);
  EXPECT_EQ(p.RankIndex, 2);
  EXPECT_EQ(p.Division, "III");

  // 300 + 100 = 400: the end of a range is exclusive.
  p.SetTrophies(400);  // at the end of the last rank: likewise
  p.UpdatePlayerRank(table);
  EXPECT_EQ(p.RankIndex, 2);
}

TEST(PlayerRank, OverlappingRanksLetTheLastMatchWin) {
  const std::vector<ArenaRank> table = {Rank(0, 300, {0, 50, 100, 150, 200}), Rank(100, 300, {100, 150, 200, 250, 300})};
  Player p;
  p.SetTrophies(160);
  p.UpdatePlayerRank(table);
  EXPECT_EQ(p.RankIndex, 1);
  // 160 lies in both ranks. The first would give division IV, its threshold being 150, so "II"
  // shows that the division is taken from the same rank as the index.
  EXPECT_EQ(p.Division, "II");
}

TEST(PlayerRank, TheSetterRecomputesFromTheSharedTableAndWaitsForIt) {
  // Removes whatever table the process may still hold, since the first half of the test depends on
  // there being none.
  ArenaRankTable::Set({});
  Player p;
  p.SetTrophies(250);  // no table yet: nothing to compute, nothing fails
  EXPECT_EQ(p.RankIndex, 0);
  EXPECT_TRUE(p.Division.empty());

  ArenaRankTable::Set({Rank(0, 200, {0, 40, 80, 120, 160}), Rank(200, 200, {200, 240, 280, 320, 360})});
  p.UpdatePlayerRank();
  EXPECT_EQ(p.RankIndex, 1);
  EXPECT_EQ(p.Division, "II");
  // No explicit update this time: with a table in place the setter alone must move the player. 90
  // lies between 80 and 120, hence division III.
  p.SetTrophies(90);
  EXPECT_EQ(p.RankIndex, 0);
  EXPECT_EQ(p.Division, "III");
  ArenaRankTable::Set({});
}

}  // namespace
}  // namespace ironrace
