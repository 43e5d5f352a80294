// The sniper's target mark over an enemy.
#include <gtest/gtest.h>

#include "enemies/Enemy.h"
#include "platform/render/camera.h"
#include "support/engine_fixture.h"
#include "tanks/TargetScript.h"

namespace {

// Checks that a mark bound to an enemy keeps to that enemy's place on the screen and removes
// itself once the enemy is gone. The fixture builds a camera, an enemy and a mark and binds them
// with Set() before the first step. Each test then changes the enemy, steps, and looks at the
// mark.
struct ProbeEnemy : ironrace::Enemy {
  void Die() override {}
};

class TargetMarkTest : public testsupport::EngineTest {
 protected:
  TargetMarkTest() {
    auto* cam = engine().CreateObject("MainCamera");
    cam->tag = "MainCamera";
    camera = cam->AddComponent<engine::Camera>();
    enemy = engine().CreateObject("Enemy")->AddComponent<ProbeEnemy>();
    enemy->object().SetPosition({0, 0, 20});
    mark = engine().CreateObject("Target")->AddComponent<ironrace::TargetScript>();
    mark->Set(enemy, 140);
  }
  engine::Camera* camera = nullptr;
  ProbeEnemy* enemy = nullptr;
  ironrace::TargetScript* mark = nullptr;
};

TEST_F(TargetMarkTest, StandsOverItsEnemyOnTheScreen) {
  Step();
  EXPECT_FLOAT_EQ(mark->damage, 140);
  const engine::Vec3 screen = camera->WorldToScreenPoint(enemy->object().position());
  EXPECT_NEAR(mark->object().position().x, screen.x, 1e-3f);
  // The mark's own position is in screen coordinates, so the offset is added after the projection.
  EXPECT_NEAR(mark->object().position().y, screen.y + ironrace::TargetScript::kHeightOffset, 1e-3f);
  enemy->object().SetPosition({3, 1, 25});
  Step();
  const engine::Vec3 moved = camera->WorldToScreenPoint(enemy->object().position());
  EXPECT_NEAR(mark->object().position().x, moved.x, 1e-3f) << "it follows the enemy";
}

TEST_F(TargetMarkTest, GoesWhenItsEnemyIsSwitchedOffOrDestroyed) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy);
    // The reference turns false when its object is destroyed, which a plain pointer could not
    // show.
    engine::Ref<engine::SceneObject> markObj(&mark->object());
    Step();
    ASSERT_TRUE(markObj);
    if (destroy)
      engine().Destroy(&enemy->object());
    else
      enemy->object().SetActive(false);
    Step(2);
    EXPECT_FALSE(markObj) << "the mark destroyed itself";
    // A fresh pair for the next case.
    enemy = engine().CreateObject("Enemy")->AddComponent<ProbeEnemy>();
    // The old mark is gone by now, so the members must point at new objects before the loop uses
    // them again.
    mark = engine().CreateObject("Target")->AddComponent<ironrace::TargetScript>();
    mark->Set(enemy, 100);
  }
}

}  // namespace
