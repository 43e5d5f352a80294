// The race bar: icon positions along the bar, health fills, and each tank's status markers.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "hud/ProgressBarScript.h"
#include "platform/ui/graphic.h"
#include "support/engine_fixture.h"

namespace {

using engine::SceneObject;
using ironrace::ProgressBarScript;
using ironrace::ProgressTank;

// Builds a bar of width 400 with two tank icons and two status widgets. In these tests index 0
// answers the player's calls and index 1 the enemy's.
class RaceBar : public testsupport::EngineTest {
 protected:
  RaceBar() {
    auto* root = engine().CreateObject("ProgressBar");
    bar = root->AddComponent<ProgressBarScript>();
    // With this width an icon's x is (progress - 0.5) * 400, so 0.25 gives -100 and 0.9 gives 160.
    bar->width = 400;
    for (std::size_t i = 0; i < 2; ++i) {
      bar->Tanks[i] = engine().CreateObject("Tank" + std::to_string(i), root);
      auto* w = engine().CreateObject("Status" + std::to_string(i), root)->AddComponent<ProgressTank>();
      w->ZapEffect = Marker("Zap", w);
      w->SlowDown = Marker("SlowDown", w);
      w->Block = Marker("Block", w);
      bar->ProgressTank[i] = w;
    }
    Step();
  }
  // The marker hangs under the widget's own object and starts inactive, so a marker found active
  // later was switched on by a call under test.
  SceneObject* Marker(const char* name, ProgressTank* w) {
    auto* o = engine().CreateObject(name, &w->object());
    o->SetActive(false);
    return o;
  }
  // The index must be 0 or 1; nothing here checks it.
  ProgressTank& W(int i) { return *bar->ProgressTank[static_cast<std::size_t>(i)]; }

  ProgressBarScript* bar = nullptr;
};

TEST_F(RaceBar, IconsRunFromTheLeftEndToTheRightEnd) {
  struct Case {
    float progress;
    int index;
    float x;
  } cases[] = {{0, 0, -200}, {0.5f, 0, 0}, {1, 0, 200}, {0.25f, 1, -100}, {0.9f, 1, 160}};
  for (const auto& c : cases) {
    bar->SetTankPos(c.progress, c.index);
    const auto* icon = bar->Tanks[static_cast<std::size_t>(c.index)];
    EXPECT_NEAR(icon->localPosition().x, c.x, 1e-3f) << c.progress << " on bar " << c.index;
    // Compared exactly, because setting the progress may move an icon along the bar but not off
    // its line.
    EXPECT_EQ(icon->localPosition().y, 0);
    // Position gives back the progress that was set, not the pixel offset: 0.25 goes in, the icon
    // stands at -100, and 0.25 comes out.
    EXPECT_FLOAT_EQ(bar->Position(c.index), c.progress);
  }
  // An index that is no tank moves nothing.
  const auto before0 = bar->Tanks[0]->localPosition(), before1 = bar->Tanks[1]->localPosition();
  // Index 2 is one past the last tank, and -1 would turn into a huge number if it were cast to an
  // unsigned index, so both ends of the range are tried.
  bar->SetTankPos(0.3f, 2);
  bar->SetTankPos(0.3f, -1);
  bar->SetHealth(0.3f, 2);
  EXPECT_EQ(bar->Tanks[0]->localPosition(), before0);
  EXPECT_EQ(bar->Tanks[1]->localPosition(), before1);
}

TEST_F(RaceBar, HealthFillsPerTankStayWithinTheBar) {
  bar->SetHealth(0.4f, 0);
  bar->SetHealth(0.9f, 1);
  EXPECT_FLOAT_EQ(bar->Fill[0], 0.4f);
  EXPECT_FLOAT_EQ(bar->Fill[1], 0.9f);
  bar->SetHealth(-0.2f, 0);  // a health a hit took below zero
  bar->SetHealth(1.3f, 1);   // healed past the maximum
  // The limits are compared exactly: -0.2 must become 0 itself and 1.3 must become 1 itself, not
  // something close.
  EXPECT_EQ(bar->Fill[0], 0);
  EXPECT_EQ(bar->Fill[1], 1);
}

// Each row pairs a call with a test for its mark. The same test runs on both tanks, so it must
// hold for the row's own tank and fail for the other.
TEST_F(RaceBar, EachCallMarksOnlyItsOwnTank) {
  struct Case {
    const char* what;
    int index;
    std::function<void()> show;
    std::function<bool(ProgressTank&)> marked;
  } cases[] = {
      {"player fire", 0, [&] { bar->ShowPlayerFire(); }, [](ProgressTank& w) { return w.fireBursts == 1; }},
      {"enemy fire", 1, [&] { bar->ShowEnemyFire(); }, [](ProgressTank& w) { return w.fireBursts == 1; }},
      {"player zapped", 0, [&] { bar->ShowPlayerZapped(); }, [](ProgressTank& w) { return w.ZapEffect->activeSelf(); }},
      {"enemy zapped", 1, [&] { bar->ShowEnemyZapped(); }, [](ProgressTank& w) { return w.ZapEffect->activeSelf(); }},
      {"player slowed", 0, [&] { bar->ShowPlayerSlowDown(3); }, [](ProgressTank& w) { return w.SlowDown->activeSelf(); }},
      {"enemy slowed", 1, [&] { bar->ShowEnemySlowDown(3); }, [](ProgressTank& w) { return w.SlowDown->activeSelf(); }},
      {"player blocked", 0, [&] { bar->ShowPlayerBlock(); }, [](ProgressTank& w) { return w.Block->activeSelf(); }},
      {"enemy blocked", 1, [&] { bar->ShowEnemyBlock(); }, [](ProgressTank& w) { return w.Block->activeSelf(); }},
      {"player destroyed", 0, [&] { bar->ShowPlayerDamaged(); }, [](ProgressTank& w) { return w.damaged; }},
      {"enemy destroyed", 1, [&] { bar->ShowEnemyDamaged(); }, [](ProgressTank& w) { return w.damaged; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 2; ++i) {
      // Marks outlive a row, so they are wiped first; otherwise the player's zap would still be
      // showing when the enemy's row checks that the player is untouched. No frame runs inside the
      // loop, so a timer begun by an earlier row cannot end in the middle of a later one.
      W(i).fireBursts = 0;
      W(i).damaged = false;
      for (auto* m : {W(i).ZapEffect, W(i).SlowDown, W(i).Block}) m->SetActive(false);
    }
    c.show();
    EXPECT_TRUE(c.marked(W(c.index)));
    // 1 - index turns 0 into 1 and 1 into 0, which is the other tank.
    EXPECT_FALSE(c.marked(W(1 - c.index))) << "the other tank is untouched";
  }
  // Hiding a block that is not up must do no harm, and the enemy's hide that follows must leave
  // the player's block standing.
  bar->HidePlayerBlock();
  bar->ShowPlayerBlock();
  bar->HideEnemyBlock();
  EXPECT_TRUE(W(0).Block->activeSelf());
  EXPECT_FALSE(W(1).Block->activeSelf());
}

// Repeated slow-downs and destructions do not extend each other. The first slow-down runs from 0
// to 2 s and the first destruction from 0 to 4 s, though both are repeated at 1 s.
TEST_F(RaceBar, TimedMarkersEndByTheirFirstTimer) {
  bar->ShowPlayerSlowDown(2);
  bar->ShowPlayerDamaged();
  StepSeconds(1);
  bar->ShowPlayerSlowDown(2);  // a second slow-down before the first ends
  bar->ShowPlayerDamaged();    // destroyed again: the earlier return still comes first
  // This brings the clock to 1.95 s, just before the first slow-down ends; the next step, to 2.05
  // s, is just past it.
  StepSeconds(0.95f);
  EXPECT_TRUE(W(0).SlowDown->activeSelf());
  StepSeconds(0.1f);
  EXPECT_FALSE(W(0).SlowDown->activeSelf()) << "the first slow-down's end hides the marker";
  // At 3.05 s the second slow-down's own time is over as well, and the marker must not have come
  // back.
  StepSeconds(1);
  EXPECT_FALSE(W(0).SlowDown->activeSelf());
  EXPECT_TRUE(W(0).damaged);
  // The clock now reads 4.05 s. Counted from the second destruction, the mark would have stayed
  // until 5 s.
  StepSeconds(1);  // 4 s after the first destruction
  EXPECT_FALSE(W(0).damaged);
}

TEST_F(RaceBar, TheIconsShowTheDestroyedPictureAndTheFireBurstForTheirTime) {
  for (std::size_t i = 0; i < 2; ++i) {
    auto* icon = engine().CreateObject("Icon", &W(static_cast<int>(i)).object())->AddComponent<engine::Image>();
    icon->sprite = {i == 0 ? "Sprites/TankPlayer" : "Sprites/TankEnemy"};
    W(static_cast<int>(i)).TankImage = icon;
    W(static_cast<int>(i)).FireEffect = Marker("Fire", bar->ProgressTank[i]);
  }
  Step();  // each widget reads its normal icon when it starts
  bar->ShowEnemyDamaged();
  bar->ShowPlayerFire();
  EXPECT_EQ(W(1).TankImage->sprite.path, "Sprites/TankDestroyed");
  EXPECT_EQ(W(0).TankImage->sprite.path, "Sprites/TankPlayer");
  EXPECT_TRUE(W(0).FireEffect->activeSelf());
  EXPECT_FALSE(W(1).FireEffect->activeSelf());
  StepSeconds(ProgressTank::kFireSeconds + 0.05f);
  EXPECT_FALSE(W(0).FireEffect->activeSelf()) << "the burst goes out";
  // The time since the destruction is now kFireSeconds + 2.95 s and has to be under 4 s, while the
  // next step has to pass 4 s. Both hold only while kFireSeconds is close to 1, so changing that
  // constant means changing these steps.
  StepSeconds(2.9f);
  EXPECT_EQ(W(1).TankImage->sprite.path, "Sprites/TankDestroyed");
  StepSeconds(0.1f);
  EXPECT_EQ(W(1).TankImage->sprite.path, "Sprites/TankEnemy") << "the normal icon is back after 4 s";
}

TEST_F(RaceBar, TheZapMarkerGoesByItselfAndANewZapKeepsItLonger) {
  bar->ShowEnemyZapped();
  StepSeconds(ProgressTank::kZapSeconds * 0.75f);
  bar->ShowEnemyZapped();
  StepSeconds(ProgressTank::kZapSeconds * 0.5f);
  EXPECT_TRUE(W(1).ZapEffect->activeSelf()) << "the second zap shows for its whole time";
  StepSeconds(ProgressTank::kZapSeconds * 0.6f);
  EXPECT_FALSE(W(1).ZapEffect->activeSelf());
  EXPECT_FALSE(W(1).zapped);
}

TEST_F(RaceBar, TheFillImagesShowTheHealth) {
  engine::Image* fills[2];
  for (std::size_t i = 0; i < 2; ++i) {
    fills[i] = engine().CreateObject("Fill", &bar->object())->AddComponent<engine::Image>();
    bar->FillImages[i] = fills[i];
  }
  bar->SetHealth(0.25f, 0);
  // NaN fails every ordered comparison, so a plain limit to 0..1 could let it through to the
  // image.
  bar->SetHealth(std::numeric_limits<float>::quiet_NaN(), 1);
  EXPECT_FLOAT_EQ(fills[0]->fillAmount, 0.25f);
  EXPECT_EQ(fills[1]->fillAmount, 0) << "a health that is no number reads as none";
}

// None of the icons, fills or status widgets are set here, so the calls must cope with their
// absence.
TEST_F(RaceBar, ABarWithoutItsWidgetsIgnoresTheCalls) {
  auto* bare = engine().CreateObject("Bare")->AddComponent<ProgressBarScript>();
  bare->SetTankPos(0.5f, 0);
  bare->SetHealth(0.5f, 1);
  bare->ShowPlayerFire();
  bare->ShowEnemyZapped();
  bare->ShowPlayerSlowDown(1);
  bare->ShowEnemyBlock();
  bare->ShowEnemyDamaged();
  // The values are kept even with nothing to draw them, so they can still be read back.
  EXPECT_FLOAT_EQ(bare->Position(0), 0.5f);
  EXPECT_FLOAT_EQ(bare->Fill[1], 0.5f);
}

}  // namespace
