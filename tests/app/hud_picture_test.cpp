// The battle HUD drawn in a hidden window under Xvfb: its widgets show on the picture where the widget
// tree says they are, on the versus screen and in the race.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "battle/LevelManager.h"
#include "hud/UIManager.h"
#include "hud/WidgetTree.h"
#include "platform/render/canvas/canvas_pass.h"
#include "scenes/BattleRunner.h"
#include "support/engine_fixture.h"
#include "support/gl_picture.h"
#include "support/widget_tree_find.h"

namespace {

using testsupport::Picture;
using testsupport::Rgb;

constexpr int kW = 960, kH = 540;

bool Orange(const Rgb& c) { return c.r > 0.7f && c.g > 0.35f && c.g < 0.8f && c.b < 0.35f; }

class HudPictureTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(rig_.Open(engine(), kW, kH, error)) << error;
    canvas_ = engine::canvas::CanvasPass::Create(engine(), error);
    ASSERT_TRUE(canvas_) << error;
    rig_.renderer().SetCanvasDrawer(canvas_.get());
    ironrace::BattleRunOptions o;
    o.route = 2;
    o.seed = 3;
    runner_ = std::make_unique<ironrace::BattleRunner>(engine(), o);
    ASSERT_TRUE(runner_->Start(error)) << error;
  }
  void TearDown() override {
    if (HasFailure()) rig_.Save(testing::TempDir() + "hud_picture_failure.png");
    // The canvas's GL objects go while the window's context is still there.
    rig_.renderer().SetCanvasDrawer(nullptr);
    canvas_.reset();
  }
  // The share of the pixels in the middle of a widget's rectangle, offset by (fx, fy) of its size,
  // that pass `test`; the rectangle is on the reference canvas, the picture from its top-left.
  template <class Test>
  float ShareIn(const Picture& p, const nlohmann::ordered_json& widget, float fx, float fy, Test test) {
    const auto& r = widget["rect"];
    const float cx = (r[0].get<float>() + r[2].get<float>() * (0.5f + fx)) * kW / 1920;
    const float cy = (r[1].get<float>() + r[3].get<float>() * (0.5f + fy)) * kH / 1080;
    return p.ShareNear(static_cast<int>(cx), kH - static_cast<int>(cy), 4, test);
  }
  void StepTo(uint64_t frame) {
    while (runner_->Outcome().frames < frame && runner_->Step()) {
    }
  }

  testsupport::GlPictureRig rig_;
  std::unique_ptr<engine::canvas::CanvasPass> canvas_;
  std::unique_ptr<ironrace::BattleRunner> runner_;
};

TEST_F(HudPictureTest, TheVersusScreenShowsBothTanksWhereTheTreePutsThem) {
  StepTo(200);  // 3.3 s: the versus screen
  const auto tree = ironrace::WidgetTree(ironrace::UIManager::Instance()->object());
  const Picture p = rig_.Read();
  const auto* versus = testsupport::FindWidget(tree, {"VSScreen"});
  ASSERT_NE(versus, nullptr);
  ASSERT_TRUE((*versus)["active"].get<bool>());
  const auto* player = testsupport::FindWidget(tree, {"VSScreen", "Player", "Tank"});
  const auto* enemy = testsupport::FindWidget(tree, {"VSScreen", "Enemy", "Tank"});
  ASSERT_TRUE(player && enemy);
  // The tank pictures' bodies sit a little below their middles.
  EXPECT_GT(ShareIn(p, *player, -0.1f, 0.05f, testsupport::Bluish), 0.3f);
  EXPECT_GT(ShareIn(p, *enemy, -0.1f, 0.05f, testsupport::Reddish), 0.3f);
  EXPECT_LT(ShareIn(p, *player, -0.1f, 0.05f, testsupport::Reddish), 0.05f);
}

TEST_F(HudPictureTest, InTheRaceTheFireControlsAreDrawnWhereTheTreePutsThem) {
  StepTo(430);  // 7.2 s: the HUD is up and the tanks drive
  const auto tree = ironrace::WidgetTree(ironrace::UIManager::Instance()->object());
  const Picture p = rig_.Read();
  const auto* attack = testsupport::FindWidget(tree, {"HUD", "AttackBtn"});
  const auto* charged = testsupport::FindWidget(tree, {"HUD", "ChargedBtn"});
  const auto* faster = testsupport::FindWidget(tree, {"HUD", "FasterBtn"});
  ASSERT_TRUE(attack && charged && faster);
  ASSERT_TRUE((*attack)["active"].get<bool>());
  // Each disc in its colour, sampled on its ring, between its icon and its rim.
  EXPECT_GT(ShareIn(p, *attack, 0.38f, 0, testsupport::Reddish), 0.5f);
  EXPECT_GT(ShareIn(p, *faster, 0.38f, 0, testsupport::Bluish), 0.5f);
  EXPECT_GT(ShareIn(p, *charged, -0.38f, 0, Orange), 0.5f);
  // And nothing of them where the tree puts none: the sky-less sand to the attack button's left.
  EXPECT_LT(ShareIn(p, *attack, -1.6f, 0.8f, testsupport::Reddish), 0.2f);
}

}  // namespace
