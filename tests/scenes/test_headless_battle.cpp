// Whole battles with the built-in pilot, as `ironrace --headless --battle` plays them.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "scenes/BattlePilot.h"
#include "scenes/BattleRunner.h"
#include "support/engine_fixture.h"
#include "support/headless_battle.h"

namespace {

using ironrace::BattleRunOptions;
using ironrace::GameModes;

using testsupport::Played;

Played Play(const BattleRunOptions& options) { return testsupport::PlayBattle(options); }

class EveryRoute : public ::testing::TestWithParam<int> {};

TEST_P(EveryRoute, PlaysToTheFinish) {
  BattleRunOptions o;
  o.route = GetParam();
  o.mode = GetParam() % 2 ? GameModes::Training : GameModes::FakeMulti;
  o.seed = 11 + static_cast<uint64_t>(GetParam());
  const Played p = Play(o);
  ASSERT_TRUE(p.outcome.ended) << p.line;
  // The slower tank drives at 0.6 of the tanks' speed while it fights; a battle lasts far less than the
  // bound, and one tank is at the finish.
  EXPECT_LT(p.outcome.battleTime, 480.0f) << p.line;
  EXPECT_GT(p.outcome.battleTime, 30.0f) << p.line;
  const float leader = std::max(p.outcome.playerProgress, p.outcome.opponentProgress);
  EXPECT_GT(leader, 0.97f) << p.line;
  if (o.route > 0) {
    EXPECT_GT(p.outcome.result.GatlingDamage, 0) << "the pilot fought: " << p.line;
    EXPECT_GT(p.chargedShots, 0) << p.line;
  }
  // The line is one JSON object with every counter of the result.
  auto j = nlohmann::json::parse(p.line);
  for (const char* key : {"result", "DamageToOther", "skills", "GatlingDamage", "ChargedDammage", "CannonsDestroyed",
                          "HeavyCannonDestroyed", "DronesDestroyed"})
    EXPECT_TRUE(j["result"].contains(key)) << key;
  EXPECT_EQ(j["winner"], p.outcome.winner);
}

INSTANTIATE_TEST_SUITE_P(Headless, EveryRoute, ::testing::Range(0, 7),
                         [](const auto& info) { return "Route" + std::to_string(info.param); });

TEST(HeadlessBattle, SameSeedSameLine) {
  BattleRunOptions o;
  o.route = 2;
  o.mode = GameModes::FakeMulti;
  o.seed = 424242;
  const Played a = Play(o);
  const Played b = Play(o);
  EXPECT_EQ(a.line, b.line);
  EXPECT_EQ(a.outcome.stateHash, b.outcome.stateHash);
  o.seed = 7;
  const Played c = Play(o);
  EXPECT_NE(a.outcome.stateHash, c.outcome.stateHash) << "the seed reaches the battle";
}

TEST(HeadlessBattle, BadOptionsAreRefusedBeforeAnythingRuns) {
  engine::log::SetConsole(false);
  engine::Engine eng;
  for (auto [mode, route] : {std::pair{GameModes::Training, 7}, {GameModes::Training, -1}, {GameModes::Multi, 1}}) {
    BattleRunOptions o;
    o.mode = mode;
    o.route = route;
    ironrace::BattleRunner runner(eng, o);
    std::string error;
    EXPECT_FALSE(runner.Start(error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(runner.Step());
  }
}

}  // namespace
