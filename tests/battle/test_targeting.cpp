// Ground targeting of the targeted power-ups: the touch, the bottom-quarter rule, the last ground hit and
// the 5 s limit. A camera looks straight down on a 20 x 20 ground on the layer "PointerCollider".
#include <gmock/gmock.h>

#include "battle/LevelManager.h"
#include "battle/core/Layers.h"
#include "hud/UIManager.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "powerups/PowerUp.h"
#include "profile/GameManager.h"
#include "support/engine_fixture.h"
#include "tanks/PlayerTank.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using ironrace::PowerUpTypes;

// Records what it saw at the moment of each use: the buff it was given and the player's energy then.
class ProbePowerUp : public ironrace::PowerUp {
 public:
  using PowerUp::Apply;
  void Apply() override {
    ++fired;
    buffAtUse.push_back(Buff);
    if (auto* lm = ironrace::LevelManager::Instance(); lm && lm->PlayerTank) energyAtUse.push_back(lm->PlayerTank->Energy);
  }
  void Apply(const Vec3& p) override { applied.push_back(p); }
  void MouseDown(const Vec3& p) override { downs.push_back(p); }
  int fired = 0;
  std::vector<float> buffAtUse, energyAtUse;
  std::vector<Vec3> downs, applied;
};

class TargetingTest : public testsupport::EngineTest {
 protected:
  TargetingTest() {
    ironrace::layers::ConfigureBattlePhysics(engine::PhysicsWorld::Of(engine()));
    game = ironrace::GameManager::Create(engine());
    game->SetTutorial(3);
    game->GameMode = ironrace::GameModes::Training;

    auto* ground = engine().CreateObject("Ground");
    ground->layer = engine::layers::NameToLayer("PointerCollider");
    auto* mesh = ground->AddComponent<engine::MeshCollider>();
    mesh->vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    mesh->indices = {0, 2, 1, 0, 3, 2};
    // Something solid on another layer right above the ground: the ray must look through it.
    auto* crate = engine().CreateObject("Crate");
    crate->SetPosition({0, 3, 0});
    crate->AddComponent<engine::BoxCollider>(Vec3{4, 1, 4});

    auto* cam = engine().CreateObject("MainCamera");
    cam->tag = "MainCamera";
    cam->SetPosition({0, 40, 0});
    cam->LookAt({0, 0, 0}, {0, 0, 1});
    cam->AddComponent<engine::Camera>();

    auto* uiObj = engine().CreateObject("HUD");
    ui = uiObj->AddComponent<ironrace::UIManager>();
    ui->SetEnabled(false);
    ui->TargetPoint = engine().CreateObject("TargetPoint", uiObj);
    ui->TargetPoint->SetActive(false);

    lm = engine().CreateObject("Driver")->AddComponent<ironrace::LevelManager>();
    lm->uiManager = ui;
    probe = engine().CreateObject("AirStrike")->AddComponent<ProbePowerUp>();
    lm->PowerUps[static_cast<std::size_t>(PowerUpTypes::AirStrike)] = probe;
    Step(2);  // starts, and the colliders enter the physics world
  }

  float H() { return static_cast<float>(engine().screenHeight()); }
  Vec2 Centre() { return {engine().screenWidth() * 0.5f, H() * 0.5f}; }
  bool HintShown() { return ui->TargetPoint->activeSelf(); }

  ironrace::GameManager* game = nullptr;
  ironrace::UIManager* ui = nullptr;
  ironrace::LevelManager* lm = nullptr;
  ProbePowerUp* probe = nullptr;
};

TEST_F(TargetingTest, AimBeginsAboveTheBottomQuarterAndReleaseUsesTheLastGroundHit) {
  lm->StartPowerup(PowerUpTypes::AirStrike);
  EXPECT_TRUE(HintShown());
  EXPECT_EQ(lm->waitTime, 5.0f);

  // A touch among the buttons at the bottom does not begin aiming, however long it is held.
  input().SetPointer(true, {Centre().x, H() * 0.2f});
  Step(3);
  EXPECT_TRUE(HintShown());
  EXPECT_TRUE(probe->downs.empty());

  // Rising above a quarter of the screen hides the hint; aiming begins in the next held frame.
  input().MovePointer({Centre().x, H() * 0.25f + 2});
  Step();
  EXPECT_FALSE(HintShown());
  EXPECT_TRUE(probe->downs.empty());
  input().MovePointer(Centre());
  Step();
  ASSERT_EQ(probe->downs.size(), 1u);
  EXPECT_NEAR(probe->downs[0].x, 0, 0.05f);
  EXPECT_NEAR(probe->downs[0].y, 0.2f, 1e-4f) << "the ground hit raised by 0.2, through the crate";
  EXPECT_NEAR(probe->downs[0].z, 0, 0.05f);

  input().MovePointer({Centre().x + 150, Centre().y});
  Step();
  ASSERT_EQ(probe->downs.size(), 2u);
  const Vec3 lastHit = lm->point;
  EXPECT_NEAR(lastHit.y, 0, 1e-4f);
  EXPECT_GT(std::abs(lastHit.x), 3.0f);

  // The last frames of the drag are off the ground: nothing new is hit and the point stays.
  input().MovePointer({0, H()});
  Step(3);
  EXPECT_EQ(probe->downs.size(), 2u);
  EXPECT_EQ(lm->point, lastHit);

  input().SetPointer(false, {0, H()});
  Step();
  ASSERT_EQ(probe->applied.size(), 1u);
  EXPECT_EQ(probe->applied[0], (lastHit + Vec3{0, 0.2f, 0}));
  EXPECT_FALSE(lm->waitingForTarget);
}

TEST_F(TargetingTest, ReleaseWithoutAGroundHitKeepsWaitingPastTheLimit) {
  lm->StartPowerup(PowerUpTypes::AirStrike);
  input().SetPointer(true, {0, H()});  // above the quarter, off the ground
  Step(2);
  EXPECT_FALSE(HintShown());
  input().SetPointer(false, {0, H()});
  Step();
  EXPECT_TRUE(probe->applied.empty());
  EXPECT_TRUE(lm->waitingForTarget);
  // Aiming has begun: the 5 s limit no longer ends the wait.
  StepSeconds(6);
  EXPECT_TRUE(lm->waitingForTarget);
  input().SetPointer(true, Centre());
  Step(2);
  input().SetPointer(false, Centre());
  Step();
  EXPECT_EQ(probe->applied.size(), 1u);
}

TEST_F(TargetingTest, NotBegunWithinFiveSecondsIsDropped) {
  lm->StartPowerup(PowerUpTypes::AirStrike);
  StepSeconds(4.9f);
  EXPECT_TRUE(lm->waitingForTarget);
  StepSeconds(0.2f);
  EXPECT_FALSE(lm->waitingForTarget);
  EXPECT_FALSE(HintShown());
  input().SetPointer(true, Centre());
  Step(2);
  input().SetPointer(false, Centre());
  Step();
  EXPECT_TRUE(probe->downs.empty());
  EXPECT_TRUE(probe->applied.empty());
}

TEST_F(TargetingTest, FiringFromAButtonSetsTheBuffThenUsesThenPays) {
  auto* tank = engine().CreateObject("PlayerTank")->AddComponent<ironrace::PlayerTank>();
  lm->PlayerTank = tank;
  Step();  // the tank starts
  struct Case {
    const char* what;
    float energy;
    float buff;
    int cost;
    float energyAfter;
  } cases[] = {
      {"enough energy", 50, 37.5f, 20, 30},
      {"exactly the cost", 20, 12, 20, 0},
      // Energy never goes below zero: a use the tank cannot pay for is not charged.
      {"too little", 5, 8, 20, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    probe->buffAtUse.clear();
    probe->energyAtUse.clear();
    probe->Buff = -1;
    tank->Energy = c.energy;
    lm->ApplyPowerUp(PowerUpTypes::AirStrike, c.buff, c.cost);
    ASSERT_EQ(probe->buffAtUse.size(), 1u);
    EXPECT_EQ(probe->buffAtUse[0], c.buff) << "the buff is set before the use";
    ASSERT_EQ(probe->energyAtUse.size(), 1u);
    EXPECT_EQ(probe->energyAtUse[0], c.energy) << "the use runs before the energy is taken";
    EXPECT_EQ(tank->Energy, c.energyAfter);
    EXPECT_EQ(ui->EnergyText, std::to_string(static_cast<int>(c.energyAfter))) << "the HUD hears the new energy";
  }
  // Kinds without an instance in the scene, and numbers that are no kind, do nothing.
  lm->offenseAttack(PowerUpTypes::Plasma, 10);
  lm->offenseAttack(static_cast<PowerUpTypes>(42), 10);
}

}  // namespace
