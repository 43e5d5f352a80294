// Street fire and the floating power-up token.
#include <gmock/gmock.h>

#include "battle/core/Layers.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "powerups/PowerUps.h"
#include "powerups/StreetFire.h"
#include "support/engine_fixture.h"
#include "tanks/Tank.h"

namespace {

using engine::Vec3;

// Builds a street fire and bare tanks by hand on the battle's collision layers, so the tests need
// no level around them.
class HazardTest : public testsupport::EngineTest {
 protected:
  HazardTest() { ironrace::layers::ConfigureBattlePhysics(engine::PhysicsWorld::Of(engine())); }

  ironrace::StreetFire* Fire(Vec3 at) {
    auto* o = engine().CreateObject("StreetFire");
    // Kept inactive while it is put together: the effect pointers are filled in only after
    // AddComponent, and switching the object on comes last, so the fire starts with all of them
    // set.
    o->SetActive(false);
    o->layer = ironrace::layers::Trigger;
    o->SetPosition(at);
    // Centred on the patch, the box reaches 3 units each way in x and z: a tank at (1, 0, 1)
    // stands in it, one at (20, 0, 0) is far outside.
    auto* box = o->AddComponent<engine::BoxCollider>(Vec3{6, 2, 6});
    box->isTrigger = true;
    auto* fire = o->AddComponent<ironrace::StreetFire>();
    fire->Fire = engine().CreateObject("Flames", o)->AddComponent<engine::ParticleSystem>();
    fire->Explosion = engine().CreateObject("Explosion", o)->AddComponent<engine::ParticleSystem>();
    fire->FireBall = engine().CreateObject("FireBall", o);
    fire->FireBall->SetLocalPosition({0, 25, 0});
    o->SetActive(true);
    return fire;
  }
  ironrace::Tank* TankAt(Vec3 at) {
    auto* o = engine().CreateObject("Tank");
    o->tag = "Tank";
    o->layer = ironrace::layers::PlayerTank;
    o->SetPosition(at);
    o->AddComponent<engine::BoxCollider>(Vec3{2.5f, 1.6f, 3.6f});
    auto* t = o->AddComponent<ironrace::Tank>();
    t->Health = 100;
    return t;
  }
};

TEST_F(HazardTest, StreetFireLightsWhenItsFireballLandsAndBurnsTanksStandingInIt) {
  auto* fire = Fire({0, 0, 0});
  auto* inside = TankAt({1, 0, 1});
  auto* outside = TankAt({20, 0, 0});
  Step();
  EXPECT_TRUE(fire->firing);
  EXPECT_FALSE(fire->Fire->isPlaying());
  StepSeconds(0.55f);  // 25 units at 50 per second
  EXPECT_FALSE(fire->firing);
  EXPECT_TRUE(fire->Fire->isPlaying());
  EXPECT_TRUE(fire->Explosion->isPlaying());
  // 5 at once, then every 0.5 s: 2.02 s in the fire are 5 hits.
  const float before = inside->Health;
  StepSeconds(0.5f);
  StepSeconds(1.52f);
  // The tolerance is one hit of 5 either way, so 20 to 30 damage passes: the window opens shortly
  // after the landing, and a hit may fall on either side of its edges.
  EXPECT_NEAR(before - inside->Health, 25, 5.01f);
  EXPECT_EQ(outside->Health, 100);
  EXPECT_FALSE(fire->FireBall->activeSelf()) << "the fireball is hidden 0.5 s after it landed";
  // After 10 s the flames stop, but the patch keeps hurting.
  StepSeconds(8);
  // About 10.07 s after the landing (0.05 + 2.02 + 8), just past the 10 s of flames. It asks for
  // emission because particles already out may still be alive.
  EXPECT_FALSE(fire->Fire->isEmitting());
  const float later = inside->Health;
  StepSeconds(1);
  EXPECT_LT(inside->Health, later);
}

TEST_F(HazardTest, ATokenShrinksAfterASecondAndIsGoneAfterTwo) {
  auto* o = engine().CreateObject("Token");
  auto* token = o->AddComponent<ironrace::PowerUps>();
  token->type = 4;
  // The raw pointer may not be used once the token is destroyed; this handle turns false instead.
  // The steps stop at 0.9, 1.5 and 2.1 s.
  engine::Ref<engine::SceneObject> ref(o);
  StepSeconds(0.9f);
  EXPECT_EQ(o->localScale(), (Vec3{1, 1, 1}));
  StepSeconds(0.6f);
  EXPECT_LT(o->localScale().x, 1);
  StepSeconds(0.6f);
  EXPECT_FALSE(ref) << "destroyed";
}

}  // namespace
