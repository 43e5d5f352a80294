// Whole headless battles with power-ups on both sides: every equipped kind is fired by the pilot and by
// the AI, and every kind changes a battle against the same seed without it.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "support/headless_battle.h"

namespace {

using ironrace::BattleRunOptions;
using ironrace::PowerUpTypes;
using testsupport::Played;
using K = PowerUpTypes;

// Three loadouts that together hold all fourteen kinds.
const std::vector<std::vector<PowerUpTypes>> kLoadouts = {
    {K::AirStrike, K::Decoy, K::EMP, K::Napalm, K::SmokeScreen},
    {K::Sniper, K::Speed, K::SuperAttack, K::Heal, K::Armor},
    {K::SlowDownOther, K::Plasma, K::Block, K::Fire},
};

// Route and seed are the same for each battle unless a seed is passed, so two runs differ only by
// their loadouts. An empty list is a side without power-ups, which is not the same as an optional
// left unset.
BattleRunOptions Options(std::optional<std::vector<PowerUpTypes>> player, std::optional<std::vector<PowerUpTypes>> ai,
                     uint64_t seed = 5) {
  BattleRunOptions o;
  o.route = 1;
  o.seed = seed;
  o.loadout = std::move(player);
  o.aiLoadout = std::move(ai);
  return o;
}

TEST(HeadlessPowerUps, BothSidesFireEveryEquippedKind) {
  for (const auto& loadout : kLoadouts) {
    const Played p = testsupport::PlayBattle(Options(loadout, loadout));
    SCOPED_TRACE(p.line);
    // A battle that never ended leaves the whole test here, so the later loadouts are not played.
    ASSERT_TRUE(p.outcome.ended);
    const auto j = nlohmann::json::parse(p.line);
    for (PowerUpTypes k : loadout) {
      const std::string name(ironrace::ToString(k));
      // A kind missing from the JSON counts as 0, so a card that was never used fails this check
      // by name rather than throwing.
      EXPECT_GE(j["powerUps"]["player"].value(name, 0), 1) << name << " fired by the pilot";
      EXPECT_GE(j["powerUps"]["opponent"].value(name, 0), 1) << name << " used by the AI";
    }
    EXPECT_EQ(j["result"]["skills"].get<int>(), p.powerUpPresses) << "every press fired";
  }
}

TEST(HeadlessPowerUps, TheGroundKindsAreAimedAndTheSniperTaps) {
  const Played p = testsupport::PlayBattle(Options(kLoadouts[0], std::vector<PowerUpTypes>{}));
  const auto j = nlohmann::json::parse(p.line);
  int targeted = 0;
  // EMP is the one kind of this loadout left out of the sum, as it is not aimed at the ground.
  for (const char* k : {"AirStrike", "Decoy", "Napalm", "SmokeScreen"}) targeted += j["powerUps"]["player"].value(k, 0);
  // A use may be counted before its aim is: with 6 targeted uses, 5 aims are still enough.
  EXPECT_GE(p.groundAims, targeted - 1) << "every targeted use but perhaps one in flight at the end landed: " << p.line;
  const Played s = testsupport::PlayBattle(Options(std::vector<PowerUpTypes>{K::Sniper}, std::vector<PowerUpTypes>{}));
  EXPECT_GT(s.sniperShots, 0) << s.line;
}

// What a battle's outcome says about how it went.
auto Measures(const ironrace::BattleOutcome& o) {
  return std::make_tuple(o.battleTime, o.playerHealth, o.opponentHealth, o.playerProgress, o.opponentProgress,
                         o.result.GatlingDamage, o.result.DamageToOther);
}

class EachKind : public ::testing::TestWithParam<PowerUpTypes> {};

// Plays three battles on one seed: without power-ups, with the kind for the player, and with it
// for the AI. This relies on battles repeating exactly for a seed; otherwise the outcomes could
// differ without the kind doing anything.
TEST_P(EachKind, ChangesTheBattleInEitherHand) {
  const PowerUpTypes k = GetParam();
  const std::vector<PowerUpTypes> none, one{k};
  const Played without = testsupport::PlayBattle(Options(none, none));
  const Played byPlayer = testsupport::PlayBattle(Options(one, none));
  const Played byAI = testsupport::PlayBattle(Options(none, one));
  EXPECT_NE(Measures(byPlayer.outcome), Measures(without.outcome)) << byPlayer.line << "\n" << without.line;
  EXPECT_NE(Measures(byAI.outcome), Measures(without.outcome)) << byAI.line << "\n" << without.line;
}

// One test for each kind the game lists, so a new kind is covered without an edit here. GoogleTest
// needs these names to be unique and made of letters, digits or underscores, which ToString has to
// keep to.
INSTANTIATE_TEST_SUITE_P(Headless, EachKind, ::testing::ValuesIn(ironrace::AllPowerUpTypes()),
                         [](const auto& info) { return std::string(ironrace::ToString(info.param)); });

}  // namespace
