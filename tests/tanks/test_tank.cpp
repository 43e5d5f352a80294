// The tank core: driving the route through trigger volumes, stops, speed changes, the knock, fire and the
// point ahead on the route.
#include "tank_fixture.h"

#include <cmath>

namespace tanktest {
namespace {

using ironrace::Tank;

// Counts the calls the base leaves to its kinds.
class ProbeTank : public Tank {
 public:
  int started = 0;
  int deaths = 0;
  void TankStarted() override { ++started; }
  void Die() override { ++deaths; }
};

class TankTest : public TankScene {
 protected:
  // A quick, nimble tank so a route is driven in a few seconds.
  ProbeTank* Nimble(int route = 0) {
    auto* t = AddTank<ProbeTank>(route);
    t->MoveSpeed = 20;
    t->rotSpeed = 360;
    return t;
  }
};

TEST_F(TankTest, TurnPointsAreTakenInOrderAndAShortcutIsIgnored) {
  // Turn point 2 stands on the first leg: the tank drives through it before it reaches turn point 0.
  AddRoute({{0, 0, 40}, {40, 0, 40}, {0, 0, 20}, {-40, 0, 20}});
  auto* tank = Nimble();
  std::vector<Vec3> takenAt;
  int turn = 0;
  for (int i = 0; i < 60 * 12 && turn < 3; ++i) {
    Step();
    if (tank->currentTurn != turn) {
      turn = tank->currentTurn;
      takenAt.push_back(tank->object().position());
    }
  }
  ASSERT_EQ(takenAt.size(), 3u);
  // Each turn was taken at its own turn point, in route order.
  const Vec3 points[] = {{0, 0, 40}, {40, 0, 40}, {0, 0, 20}};
  for (int i = 0; i < 3; ++i) EXPECT_LT(engine::math::Distance(takenAt[i], points[i]), 4.0f) << "turn " << i;
  EXPECT_EQ(tank->TargetPosition, Vec3(-40, 0, 20));
  // The last turn point's collider is off: the tank drives past it and its turn index stays in the route.
  Run(5);
  EXPECT_EQ(tank->currentTurn, 3);
}

TEST_F(TankTest, SectionsAndTheFinishAreIgnoredOnceTheBattleEnded) {
  auto& route = AddRoute({{0, 0, 10}, {0, 0, 20}, {0, 0, 30}});
  auto* tank = AddTank<ProbeTank>();
  Step();
  auto* next = route.WayPoints[0]->GetComponent<engine::Collider>();
  auto* later = route.WayPoints[1]->GetComponent<engine::Collider>();
  tank->OnTriggerEnter(*later);
  EXPECT_EQ(tank->currentTurn, 0) << "a later turn point";
  lm->currentState = ironrace::GameState::Ended;
  tank->OnTriggerEnter(*next);
  EXPECT_EQ(tank->currentTurn, 0) << "after the end";
  lm->currentState = ironrace::GameState::Started;
  tank->OnTriggerEnter(*next);
  EXPECT_EQ(tank->currentTurn, 1);
  EXPECT_EQ(tank->TargetPosition, Vec3(0, 0, 20));
}

TEST_F(TankTest, EnteringTheFinishLineEndsTheBattle) {
  auto* finish = ironrace::BuildFinishLine(*routesObject);
  routes->Target = finish;
  AddRoute({{0, 0, 15}, {0, 0, 30}});
  auto* tank = Nimble();
  tank->isPlayer = false;
  Run(3);
  EXPECT_EQ(lm->currentState, ironrace::GameState::Ended);
  EXPECT_TRUE(log_.Contains("Battle lost"));
}

// The built trees (their layers and colliders) meet the turn points and the finish like any tank.
TEST_F(TankTest, BuiltTanksDriveThroughTheTriggers) {
  auto* finish = ironrace::BuildFinishLine(*routesObject);
  routes->Target = finish;
  AddRoute({{0, 0, 20}, {20, 0, 20}, {20, 0, 40}});
  struct Case {
    const char* what;
    Tank* tank;
    const char* outcome;
  } cases[] = {
      {"player's tank", AddTank<ironrace::PlayerTank>(), "Battle won"},
      {"AI tank", AddTank<ironrace::TankAI>(), "Battle lost"},
  };
  for (const auto& c : cases) c.tank->object().SetActive(false);
  for (const auto& c : cases) {
    lm->currentState = ironrace::GameState::Started;
    c.tank->object().SetActive(true);
    Run(12);
    EXPECT_EQ(c.tank->currentTurn, 2) << c.what;
    EXPECT_EQ(lm->currentState, ironrace::GameState::Ended) << c.what;
    EXPECT_TRUE(log_.Contains(c.outcome)) << c.what;
    c.tank->object().SetActive(false);
  }
}

TEST_F(TankTest, ATankDrivesOnlyWhileTheBattleIsStartedAndNotStopped) {
  AddRoute({{0, 0, 100}, {0, 0, 200}});
  auto* tank = AddTank<ProbeTank>();
  lm->currentState = ironrace::GameState::Paused;
  Run(1);
  EXPECT_EQ(tank->object().position().z, 0);
  lm->currentState = ironrace::GameState::Started;
  Run(2);
  // 7 units per second at factor 1.
  EXPECT_NEAR(tank->object().position().z, 14, 0.3f);
  EXPECT_FLOAT_EQ(tank->CurrentSpeed, 7);
  tank->StopTank();
  const float z = tank->object().position().z;
  Run(1);
  EXPECT_EQ(tank->object().position().z, z);
  EXPECT_EQ(tank->CurrentSpeed, 0);
}

TEST_F(TankTest, TurnsAtMostItsTurnRateTowardTheNextPoint) {
  // The first turn point lies straight to the right: a quarter turn at 90 degrees a second.
  AddRoute({{100, 0, 0}, {200, 0, 0}});
  auto* tank = AddTank<ProbeTank>();
  tank->MoveSpeed = 0;
  Run(0.5f);
  EXPECT_NEAR(tank->object().eulerAngles().y, 45, 2.0f);
  Run(1);
  EXPECT_NEAR(tank->object().eulerAngles().y, 90, 0.01f);
}

TEST_F(TankTest, StopsNest) {
  AddRoute({{0, 0, 100}, {0, 0, 200}});
  auto* tank = AddTank<ProbeTank>();
  tank->StopTank();
  tank->StopTank();
  tank->StartTank();
  EXPECT_TRUE(tank->IsStopped());
  EXPECT_EQ(tank->started, 0);
  tank->StartTank();
  EXPECT_FALSE(tank->IsStopped());
  EXPECT_EQ(tank->started, 1);
  // Ending a stop that is not there still reports the start, and never runs the count above 0.
  tank->StartTank();
  EXPECT_EQ(tank->started, 2);
  EXPECT_EQ(tank->stop, 0);
}

TEST_F(TankTest, ATimedStopEndsByItselfAndEachScheduleFiresOnItsOwn) {
  AddRoute({{0, 0, 100}, {0, 0, 200}});
  auto* tank = AddTank<ProbeTank>();
  tank->StopTank(1);
  tank->StopTank(2);
  Run(1.1f);
  EXPECT_TRUE(tank->IsStopped()) << "the second stop still holds";
  Run(1);
  EXPECT_FALSE(tank->IsStopped());
  EXPECT_EQ(tank->started, 1);
}

TEST_F(TankTest, AStopResetsTheSpeedFactorUnlessAPowerUpControlsIt) {
  AddRoute({{0, 0, 100}, {0, 0, 200}});
  auto* tank = AddTank<ProbeTank>();
  tank->speedFactor = 0.6f;  // the tank's own slow-down
  tank->StopTank();
  EXPECT_EQ(tank->speedFactor, 1);
  tank->StartTank();
  tank->ControlSpeed(0.2f, 3);
  tank->StopTank();
  EXPECT_EQ(tank->speedFactor, 0.2f);
  EXPECT_FALSE(tank->IsSpeeding());
  Run(3.1f);
  EXPECT_EQ(tank->speedFactor, 1);
  EXPECT_FALSE(tank->speedControlled);
  EXPECT_TRUE(tank->IsSpeeding()) << "at the normal factor too";
}

TEST_F(TankTest, SpeedBoostLastsItsBuff) {
  AddRoute({{0, 0, 100}, {0, 0, 200}});
  auto* tank = AddTank<ProbeTank>();
  tank->StartSpeed(2);
  EXPECT_FLOAT_EQ(tank->speedFactor, 1.6f);
  EXPECT_TRUE(tank->speedControlled);
  Run(1);
  EXPECT_NEAR(tank->CurrentSpeed, 7 * 1.6f, 1e-4f);
  Run(1.1f);
  EXPECT_EQ(tank->speedFactor, 1);
}

TEST_F(TankTest, AKnockRocksTheTankInPlaceForHalfASecond) {
  AddRoute({{0, 0, 100}, {0, 0, 200}});
  auto* tank = AddTank<ProbeTank>();
  Run(1);
  const Vec3 rest = tank->object().position();
  tank->AddForce(rest + Vec3(3, 0, 0));
  float highest = 0, rolled = 0;
  for (int i = 0; i < 25; ++i) {  // just under half a second
    Step();
    highest = std::max(highest, tank->object().position().y - rest.y);
    rolled = std::max(rolled, std::fabs(engine::math::WrapAngle(tank->object().eulerAngles().z)));
    EXPECT_NEAR(tank->object().position().z, rest.z, 1e-4f) << "it does not advance while knocked";
  }
  EXPECT_NEAR(highest, 0.2f, 0.01f);
  EXPECT_NEAR(rolled, 8, 0.5f);
  Run(0.15f);
  EXPECT_FALSE(tank->hitForce);
  EXPECT_GT(tank->object().position().z, rest.z) << "driving again";
  EXPECT_NEAR(tank->object().position().y, rest.y, 1e-5f);
}

TEST_F(TankTest, ASecondKnockDuringAKnockReturnsToTheFirstRestPose) {
  AddRoute({{0, 0, 100}, {0, 0, 200}});
  auto* tank = AddTank<ProbeTank>();
  Run(0.5f);
  const Vec3 rest = tank->object().position();
  tank->AddForce({});
  Run(0.25f);  // at the top of the lift
  ASSERT_GT(tank->object().position().y, rest.y + 0.1f);
  tank->AddForce({});
  Run(0.6f);
  EXPECT_FALSE(tank->hitForce);
  EXPECT_NEAR(tank->object().position().y, rest.y, 1e-5f);
  EXPECT_NEAR(engine::math::WrapAngle(tank->object().eulerAngles().z), 0, 1e-3f);
}

// Fire: the buff at once, then ticks every 0.2 s fading from 0.4 x buff, the timer falling by 0.4 a tick
// while the tank runs at a normal factor and 0.2 while slowed.
TEST_F(TankTest, FireBurnsOutFasterWhileTheTankRuns) {
  struct Case {
    const char* what;
    float factor;
    float burnSeconds;  // ticks x 0.2
    float burnShare;    // damage of the ticks over the buff
  } cases[] = {
      {"running", 1, 13 * 0.2f, 2.704f},
      {"slowed", 0.2f, 25 * 0.2f, 5.2f},
  };
  for (const auto& c : cases) {
    AddRoute({{0, 0, 100}, {0, 0, 200}});
    auto* tank = AddTank<ProbeTank>(static_cast<int>(routes->AllRoutes.size()) - 1);
    tank->Health = 10000;
    Step();
    if (c.factor != 1) tank->ControlSpeed(c.factor);
    tank->OnFire(100);
    EXPECT_FLOAT_EQ(tank->Health, 9900) << c.what << ": the buff at once";
    float burned = 0;
    while (tank->fireTimer > 0 && burned < 10) {
      Step();
      burned += engine::GetTime().deltaTime;
    }
    // Within a tick: the timer's last step may land a hair above or below 0.
    EXPECT_NEAR(burned, c.burnSeconds, 0.21f) << c.what;
    EXPECT_NEAR(9900 - tank->Health, c.burnShare * 100, 0.5f) << c.what;
  }
}

TEST_F(TankTest, BurningTwiceBurnsTwiceAsFastOnOneTimer) {
  AddRoute({{0, 0, 100}, {0, 0, 200}});
  auto* tank = AddTank<ProbeTank>();
  tank->Health = 10000;
  Step();
  tank->OnFire(100);
  Run(1.0f);
  const float before = tank->Health;
  tank->OnFire(100);
  EXPECT_FLOAT_EQ(tank->fireTimer, 5);
  float burned = 0;
  while (tank->fireTimer > 0 && burned < 10) {
    Step();
    burned += engine::GetTime().deltaTime;
  }
  // Both routines tick the same timer: half the time of one fire, and the same ticks' damage in total.
  EXPECT_NEAR(burned, 13 * 0.2f / 2, 0.25f);
  EXPECT_NEAR(before - 100 - tank->Health, 2.704f * 100, 15.0f);
}

TEST_F(TankTest, ReachingZeroHealthCallsDieOnEveryFurtherHit) {
  AddRoute({{0, 0, 100}, {0, 0, 200}});
  auto* tank = AddTank<ProbeTank>();
  tank->TakeHit(100);
  tank->TakeHit(5);
  EXPECT_EQ(tank->deaths, 2);
}

TEST_F(TankTest, DamageOverTimeDealsExactlyItsTotal) {
  AddRoute({{0, 0, 100}, {0, 0, 200}});
  auto* tank = AddTank<ProbeTank>();
  tank->Health = 1000;
  tank->TakeHit(90, 1.5f);
  Run(1);
  EXPECT_NEAR(tank->Health, 940, 1.5f);
  Run(1);
  EXPECT_NEAR(tank->Health, 910, 1e-3f);
}

TEST_F(TankTest, PositionInFrontFollowsTheRoute) {
  // Start (0,0,0), turn points at z = 40, then a 50-unit leg to x = 50, then 30 more.
  AddRoute({{0, 0, 40}, {50, 0, 40}, {50, 0, 70}});
  auto* tank = AddTank<ProbeTank>();
  struct Case {
    const char* what;
    Vec3 at;
    int turn;
    float offset;
    Vec3 point;
    Vec3 dir;
  } cases[] = {
      {"10 units before the turn, 30 ahead: 20 along the next leg", {0, 0, 30}, 0, 30, {20, 0, 40}, {-1, 0, 0}},
      {"within the leg", {0, 0, 10}, 0, 12, {0, 0, 22}, {0, 0, -1}},
      {"never closer than 5 ahead", {0, 0, 30}, 0, 3, {0, 0, 35}, {0, 0, -1}},
      {"past the turn: 5 along the next leg at least", {0, 0, 38}, 0, 3, {5, 0, 40}, {-1, 0, 0}},
      {"2 short of the last turn point: on the last leg's line, 30 ahead", {50, 0, 68}, 2, 30, {50, 0, 98}, {0, 0, -1}},
      {"across two turns", {0, 0, 30}, 0, 70, {50, 0, 50}, {0, 0, -1}},
  };
  for (const auto& c : cases) {
    tank->object().SetPosition(c.at);
    tank->currentTurn = c.turn;
    tank->TargetPosition = routes->AllRoutes[0].WayPoints[c.turn]->position();
    Vec3 dir;
    const Vec3 p = tank->GetPositionInfront(c.offset, dir);
    EXPECT_LT(engine::math::Distance(p, c.point), 1e-3f) << c.what;
    EXPECT_LT(engine::math::Distance(dir, c.dir), 1e-4f) << c.what;
  }
}

}  // namespace
}  // namespace tanktest
