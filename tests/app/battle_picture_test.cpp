// A battle drawn in a hidden window under Xvfb: the picture shows the player's tank in its team colour
// where the camera projects it, the opponent in the other colour where it projects that one, and the
// machine gun's bullets once the attack key is pressed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "battle/LevelManager.h"
#include "hud/UIManager.h"
#include "platform/render/camera.h"
#include "scenes/BattleRunner.h"
#include "support/engine_fixture.h"
#include "support/gl_picture.h"
#include "tanks/PlayerTank.h"
#include "weapons/MachineBullet.h"
#include "weapons/WeaponsPool.h"

namespace {

using testsupport::Picture;
using testsupport::Rgb;

constexpr int kW = 640, kH = 360;

// The player's shots: a saturated yellow that neither the sand nor the road has.
bool BulletYellow(const Rgb& c) { return c.r > 0.8f && c.g > 0.6f && c.b < 0.45f * c.g; }

class BattlePictureTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(rig_.Open(engine(), kW, kH, error)) << error;
    ironrace::BattleRunOptions o;
    o.route = 1;
    o.seed = 3;
    o.pilot = false;  // the tests press the keys themselves
    runner_ = std::make_unique<ironrace::BattleRunner>(engine(), o);
    ASSERT_TRUE(runner_->Start(error)) << error;
    // Until the opening sequence is over and the tanks drive.
    for (int i = 0; i < 60 * 30 && Level()->currentState != ironrace::GameState::Started; ++i) runner_->Step();
    ASSERT_EQ(Level()->currentState, ironrace::GameState::Started);
  }
  void TearDown() override {
    if (HasFailure()) rig_.Save(testing::TempDir() + "battle_picture_failure.png");
  }

  ironrace::LevelManager* Level() const { return ironrace::LevelManager::Instance(); }
  // Where the main camera puts a world point, in picture pixels from the top-left; false when behind.
  bool Project(const engine::Vec3& world, int& x, int& y) const {
    const engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(world);
    x = static_cast<int>(s.x);
    y = kH - static_cast<int>(s.y);
    return s.z > 0 && x >= 0 && y >= 0 && x < kW && y < kH;
  }
  engine::Vec3 Body(const engine::SceneObject& tank) const { return tank.position() + engine::Vec3(0, 0.9f, 0); }

  testsupport::GlPictureRig rig_;
  std::unique_ptr<ironrace::BattleRunner> runner_;
};

TEST_F(BattlePictureTest, EachTankShowsInItsTeamColourWhereTheCameraProjectsIt) {
  // Drive on until both tanks are on the picture and apart, so each one's patch is its own.
  int px = 0, py = 0, ox = 0, oy = 0;
  bool apart = false;
  for (int i = 0; i < 60 * 40 && !apart; ++i) {
    runner_->Step();
    apart = Project(Body(Level()->PlayerTank->object()), px, py) && Project(Body(Level()->OtherTank->object()), ox, oy) &&
            std::abs(px - ox) + std::abs(py - oy) > 70;
  }
  ASSERT_TRUE(apart) << "the tanks never stood apart on the picture";
  const Picture p = rig_.Read();
  EXPECT_GT(p.ShareNear(px, py, 8, testsupport::Bluish), 0.4f) << "player at " << px << "," << py;
  EXPECT_LT(p.ShareNear(px, py, 8, testsupport::Reddish), 0.1f);
  EXPECT_GT(p.ShareNear(ox, oy, 8, testsupport::Reddish), 0.4f) << "opponent at " << ox << "," << oy;
  EXPECT_LT(p.ShareNear(ox, oy, 8, testsupport::Bluish), 0.1f);
  // Sand all around them: a corner of the picture far from the road.
  EXPECT_GT(p.Count(testsupport::Sandy), kW * kH / 4);
}

TEST_F(BattlePictureTest, PressingAttackPutsBulletsOnThePictureWhereTheyFly) {
  runner_->Step();
  EXPECT_EQ(rig_.Read().Count(BulletYellow), 0) << "no shots before the key";

  engine().input().scripted()->Press("a");
  int onPicture = 0, drawn = 0;
  for (int frame = 0; frame < 40 && drawn == 0; ++frame) {
    runner_->Step();
    const Picture p = rig_.Read();
    onPicture = drawn = 0;
    for (ironrace::MachineBullet* b : ironrace::WeaponsPool::Instance()->tanksBullets) {
      int x = 0, y = 0;
      if (!b->used || !b->object().activeInHierarchy() || !Project(b->object().position(), x, y)) continue;
      ++onPicture;
      if (p.ShareNear(x, y, 3, BulletYellow) > 0) ++drawn;
    }
  }
  EXPECT_GT(onPicture, 0) << "the gun fired nothing on screen";
  EXPECT_GT(drawn, 0) << "bullets fly where nothing yellow is drawn";
  EXPECT_GT(rig_.Read().Count(BulletYellow), 0);
}

// The keyboard of a person at the window (no picture needed): the arrow keys work the stick, letting go
// centres it, and Left Control holds the speed-up while it is down.
class BattleKeysTest : public testsupport::EngineTest {};

TEST_F(BattleKeysTest, ArrowKeysWorkTheStickAndLeftControlTheSpeed) {
  ironrace::BattleRunOptions o;
  o.route = 1;
  o.pilot = false;
  ironrace::BattleRunner runner(engine(), o);
  std::string error;
  ASSERT_TRUE(runner.Start(error)) << error;
  auto* level = ironrace::LevelManager::Instance();
  for (int i = 0; i < 60 * 30 && level->currentState != ironrace::GameState::Started; ++i) runner.Step();
  ASSERT_EQ(level->currentState, ironrace::GameState::Started);
  auto* ui = ironrace::UIManager::Instance();
  auto& keys = *engine().input().scripted();

  struct Case {
    std::vector<const char*> held;
    engine::Vec2 stick;
  } cases[] = {
      {{"right"}, {1, 0}},
      {{"up"}, {0, 1}},
      {{"left", "down"}, {-0.70710678f, -0.70710678f}},
      {{"left", "right"}, {0, 0}},  // opposite keys cancel
      {{}, {0, 0}},                  // let go: centred
  };
  for (const Case& c : cases) {
    for (const char* k : {"left", "right", "up", "down"}) keys.Release(k);
    for (const char* k : c.held) keys.Press(k);
    runner.Step();
    EXPECT_NEAR(ui->Joystick.direction.x, c.stick.x, 1e-5f) << c.held.size();
    EXPECT_NEAR(ui->Joystick.direction.y, c.stick.y, 1e-5f) << c.held.size();
  }

  keys.Press("lctrl");
  runner.Step();
  EXPECT_EQ(level->PlayerTank->SpeedFactor(), 2.0f);
  keys.Release("lctrl");
  runner.Step();
  EXPECT_EQ(level->PlayerTank->SpeedFactor(), 1.0f);
}

}  // namespace
