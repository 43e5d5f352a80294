// The end of a battle at the finish line, and the AI difficulty the driver draws at start-up.
#include <gmock/gmock.h>

#include "battle_fixture.h"
#include "hud/UIManager.h"
#include "platform/render/particles.h"
#include "tanks/PlayerTank.h"
#include "tanks/TankAI.h"

namespace {

using battletest::BattleTest;
using ironrace::GameModes;
using ironrace::GameState;

// One row of the finish test. The speeds decide who arrives first, `win` is seen from the player's
// side, `clip` must have been played and `otherClip` must not.
struct FinishCase {
  const char* name;
  float playerSpeed, aiSpeed;
  GameModes mode;
  bool win;
  const char* clip;
  const char* otherClip;
  bool ranked;
};

class FinishTest : public BattleTest, public ::testing::WithParamInterface<FinishCase> {};

// Never calls Finished itself: the tanks drive the route, so the end has to come from one of them
// reaching the finish.
TEST_P(FinishTest, FirstTankOverTheLineDecidesTheBattle) {
  const FinishCase& c = GetParam();
  Build(c.mode, battletest::StraightRoute(c.playerSpeed, c.aiSpeed));
  Step(2);
  ASSERT_EQ(lm->currentState, GameState::Started);
  ASSERT_NE(lm->OtherTank, nullptr);

  // 60 units at 7 per second: the faster tank is over the line before 10 s, the slower one far behind.
  for (int i = 0; i < 60 * 12 && lm->currentState != GameState::Ended; ++i) Step();
  // The loop also gives up after 720 steps, so this check tells a real finish from a timeout. At 7
  // per second the 60 units take about 8.6 s, at 3 per second 20 s.
  ASSERT_EQ(lm->currentState, GameState::Ended);

  EXPECT_EQ(game->Result.result, c.win);
  EXPECT_EQ(game->RankedGameFinished, c.ranked);
  EXPECT_TRUE(Played(c.clip));
  EXPECT_FALSE(Played(c.otherClip));
  for (auto* p : lm->FinishParticles) EXPECT_EQ(p->isPlaying(), c.win) << "finish particles";
  EXPECT_FALSE(lm->Logo->activeSelf());
  EXPECT_TRUE(ironrace::UIManager::Instance()->resultOpened);
  EXPECT_EQ(ironrace::UIManager::Instance()->resultWin, c.win);

  // Both tanks stop at once and stay where they are; the guns leave the player alone.
  EXPECT_TRUE(lm->PlayerTank->Ignore);
  EXPECT_TRUE(lm->PlayerTank->IsStopped());
  EXPECT_TRUE(lm->OtherTank->IsStopped());
  // Copies, taken before the extra 30 steps, so any later movement shows up as a difference.
  const auto playerAt = lm->PlayerTank->object().position();
  const auto aiAt = lm->OtherTank->object().position();
  Step(30);
  EXPECT_EQ(lm->PlayerTank->object().position(), playerAt);
  EXPECT_EQ(lm->OtherTank->object().position(), aiAt);
  EXPECT_EQ(lm->currentState, GameState::Ended);
}

// Each winner is paired with each mode: the speeds change the result and the clip, while the mode
// changes only whether a ranked game is recorded. The names become test name suffixes, so they
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Battle, FinishTest,
    ::testing::Values(FinishCase{"PlayerFirstTraining", 7, 3, GameModes::Training, true, "win", "lose", false},
                      FinishCase{"PlayerFirstRanked", 7, 3, GameModes::FakeMulti, true, "win", "lose", true},
                      FinishCase{"AIFirstRanked", 3, 7, GameModes::FakeMulti, false, "lose", "win", true},
                      FinishCase{"AIFirstTraining", 3, 7, GameModes::Training, false, "lose", "win", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The first result stands. The later calls both argue for a loss, so an overwrite would turn
// `result` false.
TEST_F(BattleTest, SecondFinishAndLateArrivalChangeNothing) {
  Build(GameModes::FakeMulti, battletest::StraightRoute(7, 3));
  Step(2);
  lm->Finished(true);
  ASSERT_TRUE(game->Result.result);
  auto* silent = engine::AudioSystem::Of(engine()).silent();
  // Counted after the first end, so the win clip is already included and one more play breaks the
  // equality.
  const auto plays = silent->playCount();
  lm->Finished(false);
  lm->OtherPlayerArrived();
  EXPECT_TRUE(game->Result.result);
  EXPECT_EQ(silent->playCount(), plays) << "no second end clip";
}

TEST_F(BattleTest, TutorialEndShowsTheFinalPanelButStillRecords) {
  // Replaces the 3 set by the fixture's constructor, before the scene is built.
  game->SetTutorial(0);
  Build(GameModes::FakeMulti, battletest::StraightRoute());
  Step(2);
  ASSERT_TRUE(lm->IsTutorial);
  lm->Finished(true);
  EXPECT_TRUE(ironrace::UIManager::Instance()->endTutorialShown);
  EXPECT_FALSE(ironrace::UIManager::Instance()->resultOpened);
  EXPECT_TRUE(game->Result.result);
  EXPECT_TRUE(game->RankedGameFinished);
}

TEST_F(BattleTest, EveryBattleStartsWithAFreshResult) {
  // Stale values from an earlier battle, chosen to differ from the expected 0 and false so that
  // the reset is visible.
  game->Result.GatlingDamage = 500;
  game->Result.result = true;
  Build(GameModes::Training, battletest::StraightRoute());
  Step(1);
  EXPECT_EQ(game->Result.GatlingDamage, 0);
  EXPECT_FALSE(game->Result.result);
}

// --- the AI difficulty ---

struct DifficultyCase {
  const char* name;
  int playerLevel;
  bool tutorial;
  float min, max;  // expected range (equal ends: exact)
};

class DifficultyTest : public BattleTest, public ::testing::WithParamInterface<DifficultyCase> {};

// The player's level is compared with GameData.Level, here 3. Below it the difficulty is
// StartDifficulty, or 0.3 in a tutorial; from level 3 up it is drawn between the minimum and
// maximum, tutorial or not. The expected values don't overlap, so a wrong choice fails.
TEST_P(DifficultyTest, DrawnByThePlayersLevel) {
  const auto& c = GetParam();
  game->GameData.StartDifficulty = 0.42f;
  game->GameData.Level = 3;
  game->GameData.MinDifficulty = 0.6f;
  game->GameData.MaxDifficulty = 0.9f;
  // A little over the level's threshold: the cube root of the threshold itself can land just below it.
  game->Me.Experience = static_cast<float>(ironrace::Player::GetExpAtLevel(c.playerLevel) + 2);
  // Makes sure the experience really gives the intended level; otherwise the case would exercise
  // another branch.
  ASSERT_EQ(game->Me.GetLevel(), c.playerLevel);
  if (c.tutorial) game->SetTutorial(0);
  Build(GameModes::Training, battletest::StraightRoute());
  Step(1);
  auto* ai = lm->EnemyAITank->GetComponent<ironrace::TankAI>();
  ASSERT_NE(ai, nullptr);
  EXPECT_GE(ai->Difficulty, c.min);
  EXPECT_LE(ai->Difficulty, c.max);
}

INSTANTIATE_TEST_SUITE_P(
    Battle, DifficultyTest,
    ::testing::Values(DifficultyCase{"BelowLevel", 2, false, 0.42f, 0.42f},
                      DifficultyCase{"BelowLevelTutorial", 0, true, 0.3f, 0.3f},
                      DifficultyCase{"AtLevel", 3, false, 0.6f, 0.9f},
                      DifficultyCase{"AboveLevelTutorial", 5, true, 0.6f, 0.9f}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds four battles in one engine by reloading the scene. It bypasses Build, so the mode is set
// by hand.
TEST_F(BattleTest, RandomDifficultyVariesAcrossBattles) {
  game->GameMode = GameModes::Training;
  // With the threshold at 0, even a level 0 player gets the random draw.
  game->GameData.Level = 0;
  game->GameData.MinDifficulty = 0.2f;
  game->GameData.MaxDifficulty = 1.2f;
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    // Seeds 100 to 103 keep the draws repeatable while giving each battle its own.
    engine().random().Seed(100 + static_cast<uint64_t>(i));
    engine().RegisterScene(2, "Battle", [&](engine::Engine& e) {
      // Points `lm` at the new battle's driver, so the difficulty read below isn't the previous
      // one's.
      lm = ironrace::BuildBattleScene(e, battletest::StraightRoute());
    });
    engine().LoadScene(2);
    Step(1);
    seen.push_back(lm->EnemyAITank->GetComponent<ironrace::TankAI>()->Difficulty);
  }
  std::sort(seen.begin(), seen.end());
  // After sorting, these are the smallest and largest draws; the check fails only if all four are
  // equal.
  EXPECT_LT(seen.front(), seen.back()) << "a uniform draw, not a constant";
  for (float d : seen) {
    EXPECT_GE(d, 0.2f);
    EXPECT_LE(d, 1.2f);
  }
}

}  // namespace
