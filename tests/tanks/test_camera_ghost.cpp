// The battle camera rig and the ghost tank of an online opponent.
#include "tank_fixture.h"

#include "hud/HealthUI.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "tanks/CameraFollow.h"
#include "tanks/GhostTankScript.h"

namespace tanktest {
namespace {

using ironrace::CameraFollow;

class CameraTest : public TankScene {
 protected:
  // A player tank on a route whose first turn lies at `turnTo` and the rig behind it.
  CameraFollow* Rig(Vec3 turnTo, bool tutorial = false) {
    // The third point lies as far beyond the turn as the turn lies from (0,0,10), in the same
    // direction, so the road bends only once: with turnTo (60,0,10) it lands at (120,0,10).
    AddRoute({{0, 0, 10}, turnTo, turnTo + (turnTo - Vec3(0, 0, 10))});
    // The route just added is the last in the list, so a test may call Rig() repeatedly and each
    // tank drives its own road.
    tank = AddTank<ironrace::PlayerTank>(static_cast<int>(routes->AllRoutes.size()) - 1);
    auto* rig = engine().CreateObject("Rig");
    auto* cam = engine().CreateObject("MainCamera", rig);
    cam->tag = "MainCamera";
    cam->AddComponent<engine::Camera>();
    auto* follow = rig->AddComponent<CameraFollow>();
    follow->targetTank = &tank->object();
    follow->SideOffset = {-3, 12, -10};
    follow->IsTutorial = tutorial;
    // 123 is a marker: a tank that still has it has not been given a yaw by the rig.
    tank->ShootAngel = 123;
    return follow;
  }
  ironrace::PlayerTank* tank = nullptr;
};

TEST_F(CameraTest, FollowsTheTankAndGivesItTheScreensYaw) {
  auto* rig = Rig({0, 0, 100});
  Run(1);
  EXPECT_EQ(rig->currentState, CameraFollow::State::FollowTarget);
  EXPECT_LT(engine::math::Distance(rig->object().position(), tank->object().position() + rig->realOffset), 1.0f);
  EXPECT_NEAR(tank->ShootAngel, engine::math::WrapAngle(rig->object().eulerAngles().y), 1e-3f);
}

TEST_F(CameraTest, TheTutorialRigStaysIdleUntilMoved) {
  auto* rig = Rig({0, 0, 100}, true);
  Run(1);
  EXPECT_EQ(rig->currentState, CameraFollow::State::Idle);
  EXPECT_EQ(tank->ShootAngel, 123);
  rig->GoToTank();
  Step(2);
  EXPECT_EQ(rig->currentState, CameraFollow::State::FollowTarget);
  EXPECT_NE(tank->ShootAngel, 123);
}

TEST_F(CameraTest, TheSideOffsetSwingsWithTheRoadAndStopsAtSeven) {
  struct Case {
    const char* what;
    Vec3 turn;
    float limit;
  } cases[] = {
      {"a right turn swings it to -7", {60, 0, 10}, -7},
      {"a left turn swings it to +7", {-60, 0, 10}, 7},
  };
  for (const auto& c : cases) {
    auto* rig = Rig(c.turn);
    // Keeps the signed offset of greatest magnitude, so an overshoot to either side is seen even
    // if the offset settles afterwards.
    float extreme = 0;
    for (int i = 0; i < 60 * 6; ++i) {
      Step();
      if (std::fabs(rig->SideOffset.x) > std::fabs(extreme)) extreme = rig->SideOffset.x;
    }
    // The slack is 10 x 0.02 = 0.2 units: the final offset may rest between 6.8 and 7.2 on the
    // expected side, and no step may exceed 7.2.
    EXPECT_NEAR(rig->SideOffset.x, c.limit, 10 * 0.02f + 1e-4f) << c.what;
    EXPECT_LE(std::fabs(extreme), 7 + 10 * 0.02f + 1e-4f) << c.what;
  }
}

TEST_F(CameraTest, ANewShakeReplacesTheRunningOne) {
  auto* rig = Rig({0, 0, 100});
  Run(0.2f);
  rig->ApplyScreenShake();
  EXPECT_FLOAT_EQ(rig->shakeRange, 3);
  Run(0.1f);
  // The first shake is only 0.1 s old here. The range drops from 3 to 0.75 and the timer restarts
  // at 0, so the two neither add up nor queue.
  rig->ApplyMildScreenShake();
  EXPECT_FLOAT_EQ(rig->shakeRange, 0.75f);
  EXPECT_FLOAT_EQ(rig->shakeTime, 0.1f);
  EXPECT_EQ(rig->shakeTimer, 0);
  // 0.15 s outlasts the mild shake's 0.1 s, so nothing of the replaced shake may keep the screen
  // moving.
  Run(0.15f);
  EXPECT_FALSE(rig->shakeScreen);
  EXPECT_EQ(rig->shakeCount, 1);
  EXPECT_EQ(rig->mildShakeCount, 1);
}

class GhostTest : public TankScene {
 protected:
  ironrace::GhostTankScript* Ghost() {
    auto* root = engine().CreateObject("Ghost");
    auto* g = ironrace::BuildGhostTank(*root);
    auto* bar = engine().CreateObject("GhostHealth");
    g->healthUI = bar->AddComponent<ironrace::HealthUI>();
    // The bar is attached before this first step, so the ghost already has it when it begins to
    // run.
    Step();
    return g;
  }
};

TEST_F(GhostTest, ShootingTheGhostNeverChangesTheOpponentsShownHealth) {
  auto* g = Ghost();
  g->SetHealth(0.7f);
  // Two hits of 60 take the ghost's own Health from 100 to -20. It stays active below zero, and
  // the bar keeps the 0.7 given through SetHealth.
  g->TakeHit(60);
  g->TakeHit(60);
  EXPECT_FLOAT_EQ(g->Health, -20);
  EXPECT_FLOAT_EQ(g->healthUI->health(), 0.7f);
  EXPECT_TRUE(g->object().activeSelf());
}

TEST_F(GhostTest, FlamesFadeTwiceAsFastWhenLitTwice) {
  auto* g = Ghost();
  g->OnFire();
  Run(1);
  g->OnFire();
  EXPECT_FLOAT_EQ(g->fireTimer, 4);
  float burned = 0;
  // The limit of 10 seconds makes a fire that never goes out fail the test instead of hanging it.
  while (g->onFire && burned < 10) {
    Step();
    burned += engine::GetTime().deltaTime;
  }
  EXPECT_NEAR(burned, 2.2f, 0.3f);
  EXPECT_FALSE(g->FireParticles[0]->isPlaying());
}

}  // namespace
}  // namespace tanktest
