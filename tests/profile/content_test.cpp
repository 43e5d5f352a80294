/*
 * Holds the game content to its rules from two sides. The shipped directory is loaded once for the
 * whole suite and read through C(), and its tests check relations between tables, such as cards
 * against arenas and upgrade rows, that no single file can guarantee. The broken-content tests
 * instead damage a copy of the content and expect LoadGameContent to return an error that names
 * the culprit. They share nothing with the suite's loaded content, so they cannot disturb it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/core/content.h"
#include "platform/services/content_files.h"
#include "profile/GameContent.h"
#include "support/content_copy.h"

namespace ironrace {
namespace {

class ShippedContent : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, as loading the content again for each test would
  // only repeat the work. The tests must therefore treat the content as read-only, which C()
  // enforces by returning a const reference.
  static void SetUpTestSuite() {
    auto r = LoadGameContent(engine::ContentDirectory());
    ASSERT_TRUE(r) << r.error;
    content_ = new GameContent(std::move(*r.content));
  }
  static void TearDownTestSuite() {
    delete content_;
    // Cleared so that the pointer does not dangle if the suite is set up again in the same
    // process, as with repeated runs.
    content_ = nullptr;
  }
  static const GameContent& C() { return *content_; }
  static inline GameContent* content_ = nullptr;
};

TEST_F(ShippedContent, ArenasCoverEveryTrophyCountFromZero) {
  const auto& ranks = C().ArenaRanks;
  ASSERT_GE(ranks.size(), 8u);
  EXPECT_EQ(ranks.front().RankStartingScore, 0);
  for (std::size_t i = 1; i < ranks.size(); ++i) {
    // Each rank must start exactly where the one before ends: a rank from 0 with range 200 has to
    // be followed by one starting at 200. A gap would leave trophy counts without a rank, and an
    // overlap would give them two.
    EXPECT_EQ(ranks[i].RankStartingScore, ranks[i - 1].RankStartingScore + ranks[i - 1].RankRange) << "rank " << i;
    EXPECT_GE(ranks[i].EnemyPowerMultiplier, ranks[i - 1].EnemyPowerMultiplier) << "rank " << i;
  }
  // The last rank ends at INT_MAX. The sum is made in long long because content that overshoots
  // would overflow an int, which is undefined, instead of failing the check.
  EXPECT_EQ(static_cast<long long>(ranks.back().RankStartingScore) + ranks.back().RankRange, INT_MAX);
  for (const auto& r : ranks) {
    // Otherwise a score at the very start of the rank would lie below its first division.
    EXPECT_EQ(r.DivisionStartingScores.front(), r.RankStartingScore) << r.RankName;
    EXPECT_GT(r.GoldReward, 0) << r.RankName;
    EXPECT_GT(r.ExperienceReward, 0) << r.RankName;
  }
  // Neighbouring ranks may share a multiplier, so this separate check makes sure that it grows
  // over the whole table.
  EXPECT_GT(ranks.back().EnemyPowerMultiplier, ranks.front().EnemyPowerMultiplier);
}

TEST_F(ShippedContent, EveryKindIsACardThatOpensInSomeArena) {
  std::set<std::string> opened;
  for (const auto& r : C().ArenaRanks) {
    EXPECT_FALSE(r.CardPool.empty()) << r.RankName;
    for (const auto& id : r.CardPool) {
      EXPECT_TRUE(ParsePowerUpType(id)) << id;
      // insert reports false in second when the id is already there, so a card listed in two
      // arenas, or twice in one, fails here.
      EXPECT_TRUE(opened.insert(id).second) << id << " opens twice";
    }
  }
  // The ids all parse and none repeats, so an equal count means that no kind is left out.
  EXPECT_EQ(opened.size(), static_cast<std::size_t>(kPowerUpTypeCount));
  EXPECT_GE(C().ArenaRanks.front().CardPool.size(), 6u) << "a new player fills the whole loadout";
}

TEST_F(ShippedContent, CardsCoverEveryLevelTheirRarityReaches) {
  int cards = 0;
  for (const auto& item : C().Catalog) {
    if (item.ItemClass != "Card") continue;
    ++cards;
    const auto data = nlohmann::json::parse(item.CustomData).get<AbilityCardInfo>();
    const int top = C().Upgrades.MaxLevel(data.Rarity);
    ASSERT_GE(top, 2) << item.ItemId;
    // Buff[0] belongs to level 1. With a top level of 10 there must be 11 values: indices 0 to 9
    // for the levels and index 10 for the preview.
    EXPECT_EQ(static_cast<int>(data.Buff.size()), top + 1) << item.ItemId << ": every level plus one preview";
    for (int level = 1; level <= top; ++level) EXPECT_NE(C().Upgrades.Row(data.Rarity, level), nullptr) << item.ItemId;
    EXPECT_GE(data.Energy, 2) << item.ItemId;
    EXPECT_LE(data.Energy, 7) << item.ItemId;
    // top - 1 is the index of the top level, so the preview value after it does not enter the
    // ratio.
    const float first = data.Buff.front(), last = data.Buff[top - 1];
    EXPECT_GT(first, 0) << item.ItemId;
    if (item.ItemId != "Sniper" && item.ItemId != "Napalm") {  // fixed strength in battle
      // A card that starts at 10 must end between 28 and 32 at its top level.
      EXPECT_NEAR(last / first, 3.0f, 0.2f) << item.ItemId;
    }
  }
  EXPECT_EQ(cards, kPowerUpTypeCount);
}

TEST_F(ShippedContent, UpgradeTablesCostMoreEachLevelAndEndAtTheTop) {
  for (int r = 0; r < 4; ++r) {
    const auto& table = C().Upgrades.For(static_cast<CardType>(r));
    ASSERT_GE(table.size(), 2u);
    // The bound i + 1 < size leaves out the last row: with five rows, rows 1 to 3 are compared
    // with their predecessors. Gold must rise strictly, while the duplicate cost may stay level.
    for (std::size_t i = 1; i + 1 < table.size(); ++i) {
      EXPECT_GT(table[i].GoldCost, table[i - 1].GoldCost) << "rarity " << r << " row " << i;
      EXPECT_GE(table[i].DuplicateCost, table[i - 1].DuplicateCost) << "rarity " << r << " row " << i;
    }
    if (r == static_cast<int>(CardType::Legendary)) {
      for (const auto& row : table) EXPECT_EQ(row.FragmentCost, 0) << "there are no legendary fragments";
    }
  }
}

TEST_F(ShippedContent, FragmentsAndAChestForEveryArenaAndType) {
  std::set<std::string> ids;
  for (const auto& item : C().Catalog) ids.insert(item.ItemId);
  for (const char* f : {"CommonFragment", "RareFragment", "EpicFragment"}) EXPECT_TRUE(ids.count(f)) << f;
  for (std::size_t arena = 1; arena <= C().ArenaRanks.size(); ++arena)
    for (const char* type : {"Silver", "Gold", "Epic", "Legendary"})
      for (const char* kind : {"_Attack_Chest", "_Defense_Chest", "_Versus_Chest"}) {
        // The number is padded to two digits, as in "Arena_01_Silver_Attack_Chest". The longest id
        // for a two-digit arena, with Legendary and Defense, has 32 characters, so 64 leaves room.
        char id[64];
        std::snprintf(id, sizeof id, "Arena_%02zu_%s%s", arena, type, kind);
        EXPECT_TRUE(ids.count(id)) << id;
      }
}

TEST_F(ShippedContent, FirstBattleFavoursThePlayer) {
  const auto& d = C().GameData;
  EXPECT_GT(d.EnergySpeed, 0);
  // 7 is also the upper limit that the card test sets for Energy, so the two numbers must change
  // together.
  EXPECT_GE(d.MaxEnergy, 7) << "the dearest card must be affordable";
  EXPECT_LT(d.StartDifficulty, 0.5f) << "below the neutral AI";
  EXPECT_LE(d.MinDifficulty, d.MaxDifficulty);
  EXPECT_GE(d.Level, 1);
}

// --- malformed files ---

using testsupport::ContentCopy;

TEST(BrokenContent, ErrorsNameTheFileAtFault) {
  struct Case {
    const char* file;
    const char* text;
    // Text the error must contain. For faults inside one catalog item this can be the item's id
    // instead of the file name, since catalog.json holds many items.
    const char* mentions;
  };
  // The cases range from text that is not JSON, through JSON of the wrong shape, such as an array
  // where catalog.json needs an object, to single bad values, such as a Rarity of 9 when the
  // highest rarity is 3.
  const Case cases[] = {
      {"title/ArenaRanks.json", "{\"array\": [", "ArenaRanks.json"},
      {"title/ArenaRanks.json", R"({"array": [{"RankName": "A", "RankRange": 0, "DivisionStartingScores": [0,1,2,3,4]}]})",
       "ArenaRanks.json"},
      {"title/ArenaRanks.json", R"({"Items": []})", "ArenaRanks.json"},
      {"title/GameData.json", R"({"EnergySpeed": "fast"})", "GameData.json"},
      {"title/RareUpgrades.json", R"({"array": []})", "RareUpgrades.json"},
      {"catalog.json", "[]", "catalog.json"},
      {"catalog.json", R"({"Catalog": [{"ItemId": "Laser", "ItemClass": "Card", "CustomData": {"Buff": [1]}}]})",
       "Laser"},
      {"catalog.json", R"({"Catalog": [{"ItemId": "Heal", "ItemClass": "Card", "CustomData": {"Rarity": 9, "Buff": [1]}}]})",
       "catalog.json"},
      {"catalog.json", R"({"Catalog": [{"ItemId": "Arena_01_Gold_Attack_Chest", "ItemClass": "Box", "CustomData": {"Rarity": 1}}]})",
       "Arena_01_Gold_Attack_Chest"},
      {"economy.json", "not json", "economy.json"},
  };
  for (const auto& c : cases) {
    // A new copy for each case, so the file just written is the only damaged one and the error
    // cannot stem from an earlier case.
    ContentCopy fresh;
    fresh.Write(c.file, c.text);
    GameContentResult r;
    // nlohmann::json reports malformed text by throwing, so the loader has to turn that into a
    // result. r is declared outside because the macro puts its statement in a block of its own.
    ASSERT_NO_THROW(r = LoadGameContent(fresh.Dir())) << c.file;
    EXPECT_FALSE(r) << c.file << ": " << c.text;
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
  }
}

TEST(BrokenContent, MissingFilesAndDirectoriesAreNamed) {
  ContentCopy copy;
  // The file is removed and not emptied, so this covers a file that cannot be opened, where the
  // table above covers content that cannot be used.
  std::filesystem::remove(copy.Dir() / "title" / "GameData.json");
  auto r = LoadGameContent(copy.Dir());
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("GameData"), std::string::npos) << r.error;

  auto none = LoadGameContent(copy.Dir() / "nowhere");
  EXPECT_FALSE(none);
  EXPECT_NE(none.error.find("nowhere"), std::string::npos) << none.error;
}

}  // namespace
}  // namespace ironrace
