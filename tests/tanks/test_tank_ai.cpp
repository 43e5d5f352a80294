// The AI opponent: how long its engagements last and what they cost by difficulty, its last-leg rule,
// destruction and revival, and its power-ups.
#include "tank_fixture.h"

#include <cmath>

#include "hud/HealthUI.h"

namespace tanktest {
namespace {

using ironrace::TankAI;

// Exercises the AI tank one behaviour at a time by setting its fields directly and stepping the
// scene. AI() builds a standing tank with fixed health and no random variance. AddEnemy() gives it
// something to engage, and UntilEngaged() steps until closestEnemy is filled. An engagement then
// runs down waitTimer, crosses the enemy off the list and lets the health loss play out. The
// timings asserted later are sums of these phases, so changing a default moves several tests at
// once.
class TankAITest : public TankScene {
 protected:
  // A standing AI (so the test places it) with 1000 health, its variance drawn at the top of its range.
  TankAI* AI(std::vector<Vec3> route = {{0, 0, 200}, {0, 0, 400}}) {
    // The route is in place before the tank is added and takes its first step.
    AddRoute(std::move(route));
    auto* ai = AddTank<TankAI>();
    ai->MoveSpeed = 0;
    ai->isVarianceRandom = false;
    // Lets the tank's start-up run first, so the health written below is not overwritten by it.
    Step();
    ai->Health = ai->MaxHealth = 1000;
    return ai;
  }
  // An enemy the AI can see: a collider tagged "Enemy" on the enemies' layer, and its entry in the list.
  void AddEnemy(TankAI* ai, Vec3 at) {
    auto* e = engine().CreateObject("Enemy");
    e->tag = "Enemy";
    e->layer = ironrace::layers::Enemy;
    e->SetPosition(at);
    e->AddComponent<engine::BoxCollider>(Vec3{2, 2, 2});
    // The Id is the list's size before the push, so enemies are numbered 0, 1, 2 in the order
    // added. Later tests tell them apart by it after others have left the list.
    ai->enemies.push_back({at, 100, 10, static_cast<int>(ai->enemies.size())});
    ai->totalEnemies = static_cast<float>(ai->enemies.size());
  }
  // Steps until the AI engages; false after a second without one.
  bool UntilEngaged(TankAI* ai) {
    // Checks before each step, so an AI already engaged returns at once without using up
    // engagement time.
    for (int i = 0; i < 60 && !ai->closestEnemy; ++i) Step();
    return ai->closestEnemy.has_value();
  }
};

// Calls the length formula directly, without enemies. With the curve off and variance at its top,
// the variable part is 2.7 s. A lead L - P of 0.4 adds 0.2, half the lead, while a lead of 12
// would add 6 and is held to 5. With the curve on, the base is 1 s plus up to 2.5 s, shaped by b
// against T: b equal to T is the first enemy, half of T is the middle of the list.
TEST_F(TankAITest, EngagementLengthByLeadAndProgressThroughTheList) {
  auto* ai = AI();
  struct Case {
    const char* what;
    bool curve, u;
    float L, P, b, T;
    float expected;
  } cases[] = {
      {"leading: the lead's weight is added", false, false, 0.6f, 0.2f, 1, 1, 2.7f + 0.2f},
      {"a lead's bonus is capped at 5 s", false, false, 12, 0, 1, 1, 2.7f + 5},
      {"trailing: always 0.2 s less", false, false, 0.2f, 0.6f, 1, 1, 2.5f},
      {"level: counts as trailing", false, false, 0.3f, 0.3f, 1, 1, 2.5f},
      {"arch, the first enemy: the base time alone", true, false, 0, 0, 8, 8, 1},
      {"arch, halfway through the list: longest", true, false, 0, 0, 4, 8, 1 + 2.5f},
      {"U, the first enemy: longest", true, true, 0, 0, 8, 8, 1 + 2.5f},
      {"U, halfway through the list: the base time alone", true, true, 0, 0, 4, 8, 1},
  };
  for (const auto& c : cases) {
    ai->isVarianceCurve = c.curve;
    ai->isVarianceShapeU = c.u;
    EXPECT_NEAR(ai->EngagementLength(c.L, c.P, c.b, c.T), c.expected, 1e-4f) << c.what;
  }
  // Drawn at random, the variable part stays within [0, AttackTimeVariance].
  ai->isVarianceRandom = true;
  // L = 0 and P = 1 below is the trailing case, so each draw is the variable part less 0.2: from
  // -0.2 up to 2.7 - 0.2 = 2.5.
  ai->isVarianceCurve = false;
  float lo = 100, hi = -100;
  for (int i = 0; i < 200; ++i) {
    const float v = ai->EngagementLength(0, 1, 1, 1);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, -0.2f);
  EXPECT_LE(hi, 2.5f);
  // The bounds alone would also pass for a constant; the spread over 200 draws shows the value
  // really varies.
  EXPECT_GT(hi - lo, 1.5f);
}

// Both the engagement time and the largest health cost scale with 1.5 - Difficulty. At 0.3 the
// factor is 1.2, giving 2.5 x 1.2 = 3 s and a loss of at most 120. At 1.5 it is 0, so the enemy is
// crossed off at no cost.
TEST_F(TankAITest, DifficultyScalesEngagementTimeAndHealthCost) {
  struct Case {
    float difficulty;
    float factor;  // 1.5 - Difficulty
  } cases[] = {{0.5f, 1.0f}, {0.3f, 1.2f}, {1.5f, 0}};
  for (const auto& c : cases) {
    auto* ai = AI();
    ai->Difficulty = c.difficulty;
    ai->isVarianceCurve = false;  // length 2.7 - 0.2 = 2.5 before the difficulty
    AddEnemy(ai, ai->object().position() + Vec3(10, 0, 15));
    // With a factor of 0 the engagement may begin and end within one step, leaving closestEnemy
    // empty whenever it is looked at, so that case may go on without having been seen engaged.
    ASSERT_TRUE(UntilEngaged(ai) || c.factor == 0) << c.difficulty;
    if (c.factor > 0) {
      // The timer has already lost one frame by the time the engagement is seen, so that frame is
      // added back.
      EXPECT_NEAR(ai->waitTimer + engine::GetTime().deltaTime, 2.5f * c.factor, 1e-3f) << c.difficulty;
      EXPECT_FLOAT_EQ(ai->speedFactor, 0.6f);
    }
    Run(2.5f * c.factor + 0.1f);
    EXPECT_TRUE(ai->enemies.empty()) << c.difficulty << ": crossed off when the time is up";
    EXPECT_FALSE(ai->closestEnemy.has_value());
    EXPECT_EQ(ai->speedFactor, 1);
    Run(2.1f);  // the health loss runs 2 s
    // Only a range is checked, as the loss may fall anywhere between nothing and the scaled
    // maximum.
    const float lost = 1000 - ai->Health;
    EXPECT_GE(lost, 0) << c.difficulty;
    EXPECT_LE(lost, 100 * c.factor + 1e-3f) << c.difficulty;
  }
}

// The enemy is about 9 units from the tank at z = 75 and about 22 at z = 60, so it is in reach
// from both. What differs is the distance left to the end of the route, 25 against 40, and that
// alone decides whether a new engagement starts.
TEST_F(TankAITest, NoNewEnemyOnTheLastLegNearItsEnd) {
  auto* ai = AI({{0, 0, 40}, {0, 0, 100}});
  // Puts the tank on its second and last leg by hand; the target position has to match the turn
  // index.
  ai->currentTurn = 1;
  ai->TargetPosition = {0, 0, 100};
  ai->object().SetPosition({0, 0, 75});
  AddEnemy(ai, {8, 0, 80});
  Run(1);
  EXPECT_FALSE(ai->closestEnemy.has_value()) << "25 units from the last turn point";
  ai->object().SetPosition({0, 0, 60});  // 40 units away: it takes the enemy
  ASSERT_TRUE(UntilEngaged(ai));
  ai->object().SetPosition({0, 0, 75});
  Step();
  EXPECT_TRUE(ai->closestEnemy.has_value()) << "an engagement begun is finished";
  Run(2.6f);
  EXPECT_TRUE(ai->enemies.empty());
}

// Enemy 0 fails on distance and enemy 1 on sight. The straight line from the tank to enemy 1
// passes x = 20 at about z = 3.3, inside the wall's span of 2 to 8. Once the wall is switched off,
// only enemy 1 can be taken.
TEST_F(TankAITest, AnEnemyOutOfSightOrRangeIsNotTaken) {
  auto* ai = AI();
  AddEnemy(ai, ai->object().position() + Vec3(0, 0, 60));  // beyond TankRange
  auto* wall = engine().CreateObject("Wall");
  wall->SetPosition(ai->object().position() + Vec3(20, 0, 5));
  wall->AddComponent<engine::BoxCollider>(Vec3{1, 6, 6});
  AddEnemy(ai, ai->object().position() + Vec3(30, 0, 5));  // behind the wall
  Run(1);
  EXPECT_FALSE(ai->closestEnemy.has_value());
  wall->SetActive(false);
  EXPECT_TRUE(UntilEngaged(ai));
  EXPECT_EQ(ai->closestEnemy->Id, 1);
}

// The slow-down lasts 1 s, so health below zero has no effect at 0.8 s but destroys the tank by
// 1.1 s. Revival comes about 4 s after the destruction, between the checks at 4.9 s and 5.2 s,
// with half of the 1000 maximum health.
TEST_F(TankAITest, APowerUpSlowDownDelaysDeathUntilItEnds) {
  auto* ai = AI();
  ai->ControlSpeed(0.2f, 1);
  ai->Health = -5;
  Run(0.8f);
  EXPECT_FALSE(ai->destroyed);
  Run(0.3f);
  EXPECT_TRUE(ai->destroyed);
  EXPECT_TRUE(ai->IsStopped());
  EXPECT_EQ(ai->Energy, 0);
  Run(3.8f);
  EXPECT_TRUE(ai->destroyed);
  Run(0.3f);
  EXPECT_FALSE(ai->destroyed);
  EXPECT_FLOAT_EQ(ai->Health, 500);
  EXPECT_FALSE(ai->IsStopped());
}

// An engagement of 2.5 s is broken off after about 1 s, leaving some 1.5 s on the timer. That
// remainder must neither run down nor be dropped while the tank is destroyed.
TEST_F(TankAITest, AnEngagementSurvivesTheAIsDestruction) {
  auto* ai = AI();
  ai->isVarianceCurve = false;  // 2.5 s
  AddEnemy(ai, ai->object().position() + Vec3(10, 0, 15));
  ASSERT_TRUE(UntilEngaged(ai));
  Run(1);
  ai->Health = 0;
  Step();
  ASSERT_TRUE(ai->destroyed);
  const float left = ai->waitTimer;
  Run(3.5f);
  EXPECT_TRUE(ai->closestEnemy.has_value());
  EXPECT_FLOAT_EQ(ai->waitTimer, left) << "frozen while destroyed";
  // 3.5 + 0.6 s covers the time spent destroyed; the remainder of the engagement follows, with 0.1
  // s to spare.
  Run(0.6f + left + 0.1f);
  EXPECT_FALSE(ai->destroyed);
  EXPECT_TRUE(ai->enemies.empty()) << "resumed and finished after the revival";
}

TEST_F(TankAITest, PowerUpsThatClearEnemiesNeverTakeTheOneEngaged) {
  auto* ai = AI();
  const Vec3 at = ai->object().position();
  AddEnemy(ai, at + Vec3(10, 0, 5));   // engaged
  AddEnemy(ai, at + Vec3(0, 0, 50));   // near
  AddEnemy(ai, at + Vec3(0, 0, 70));   // beyond 60
  // Set by hand with no step in between, so the clearing call is the only thing that changes the
  // list.
  ai->closestEnemy = ai->enemies[0];
  ai->RemoveNearbyEnemies(2);
  // Only Id 1 goes: Id 0 is engaged and Id 2 is too far away.
  ASSERT_EQ(ai->enemies.size(), 2u);
  EXPECT_EQ(ai->enemies[0].Id, 0);
  EXPECT_EQ(ai->enemies[1].Id, 2);
}

// The buffs hold one entry per level, counted from level 1, so level 2 of {100, 250} gives 250.
ironrace::EquipedPowerUp Card(ironrace::PowerUpTypes type, int level, std::vector<float> buffs, int energy) {
  ironrace::CardInfo info;
  info.CardId = std::string(ironrace::ToString(type));
  info.Data.Energy = energy;
  info.Data.Buff = std::move(buffs);
  return {type, level, info};
}

// At 50 energy a second a card costing 40 is affordable after 0.8 s, so each 0.9 s run allows one
// use and leaves about 5 after the first. Health goes from 1000 to 1250, past its maximum. As a
// card is not repeated while another is equipped, two cards must alternate, which makes the order
// predictable.
TEST_F(TankAITest, SpendsEnergyOnItsPowerUps) {
  auto* ai = AI();
  ai->MaxEnergy = 200;
  ai->EnergyFillSpeed = 50;
  // A heal reads its level's entry and is not capped; the decoy spares the next two engagements.
  ai->equipedPowerUps = {Card(ironrace::PowerUpTypes::Heal, 2, {100, 250}, 40),
                         Card(ironrace::PowerUpTypes::Decoy, 1, {100}, 40)};
  ai->currentPowerUp = ai->lastPowerUpIndex = 0;
  Run(0.9f);
  EXPECT_FLOAT_EQ(ai->Health, 1250);
  EXPECT_LT(ai->Energy, 10);
  EXPECT_EQ(ai->currentPowerUp, 1) << "never the same one twice in a row";
  Run(0.9f);
  EXPECT_EQ(ai->noDamage, 2);
  EXPECT_EQ(ai->currentPowerUp, 0);
}

// Energy already equals the card's cost, so a single step both heals and must refresh the bar:
// (500 + 100) / 1000 = 0.6. A bar updated before the heal would still show 0.5.
TEST_F(TankAITest, ItsHealthBarShowsAHealInTheFrameItLands) {
  auto* ai = AI();
  ai->HealthUI = engine().CreateObject("AIHealthBar")->AddComponent<ironrace::HealthUI>();
  ai->equipedPowerUps = {Card(ironrace::PowerUpTypes::Heal, 1, {100}, 40)};
  ai->currentPowerUp = 0;
  ai->Health = 500;
  ai->Energy = 40;
  Step();
  ASSERT_FLOAT_EQ(ai->Health, 600);
  EXPECT_FLOAT_EQ(ai->HealthUI->health(), 0.6f);
}

// With one card there is no other to switch to, so the choice must fall back to index 0. Energy
// for the 50 cost builds up about every half second; noDamage stays at the buff's 3 instead of
// adding up with further uses.
TEST_F(TankAITest, ASingleEquippedPowerUpIsUsedAgain) {
  auto* ai = AI();
  ai->EnergyFillSpeed = 100;
  ai->equipedPowerUps = {Card(ironrace::PowerUpTypes::EMP, 1, {3}, 50)};
  ai->currentPowerUp = 0;
  Run(1.1f);
  EXPECT_EQ(ai->noDamage, 3);
  EXPECT_EQ(ai->currentPowerUp, 0);
  EXPECT_EQ(ai->lastPowerUpIndex, 0);
}

}  // namespace
}  // namespace tanktest
