#include <gmock/gmock.h>

#include "physics_fixture.h"

using namespace physicstest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class Triggers : public PhysicsTest {
 protected:
  // A trigger box spanning x 4..6 and a "tank" sphere (no rigid body) at x 0, both listening.
  void SetUp() override {
    zone = Object("Zone", {5, 0, 0});
    Box(zone, {2, 2, 2}, true);
    zoneLog = Log(zone);
    tank = Object("Tank", {0, 0, 0});
    Sphere(tank, 0.5f);
    tankLog = Log(tank);
  }
  // Puts the tank inside the zone and lets one step report the enter.
  void TankInside() {
    tank->SetPosition({5, 0, 0});
    PhysicsSteps(1);
    ASSERT_EQ(zoneLog->Count("enter"), 1);
    zoneLog->calls.clear();
    tankLog->calls.clear();
  }
  SceneObject* zone = nullptr;
  SceneObject* tank = nullptr;
  CallLog* zoneLog = nullptr;
  CallLog* tankLog = nullptr;
};

TEST_F(Triggers, CodeMovedObjectEntersStaysEveryStepAndExits) {
  tank->AddComponent<Mover>()->step = {0.4f, 0, 0};
  PhysicsSteps(20);
  // The sphere (radius 0.5) at x = 0.4 k first reaches x 4 at step 9 (3.6 + 0.5) and leaves x 6 at
  // step 17 (6.8 - 0.5): it is moved in FixedUpdate, so it meets the trigger in the same step.
  std::vector<std::string> expected{"enter:Zone@9"};
  for (int s = 9; s <= 16; ++s) expected.push_back("stay:Zone@" + std::to_string(s));
  expected.push_back("exit:Zone@17");
  EXPECT_EQ(tankLog->calls, expected);
  ASSERT_EQ(zoneLog->calls.size(), expected.size());
  EXPECT_EQ(zoneLog->calls.front(), "enter:Tank@9");
  EXPECT_EQ(zoneLog->calls.back(), "exit:Tank@17");
}

TEST_F(Triggers, ResolvesPairsThatOverlapFromTheStart) {
  // Neither moves: a trigger placed over a resting collider still reports it.
  SceneObject* crate = Object("Crate", {5.5f, 0, 0});
  Box(crate, {1, 1, 1});
  PhysicsSteps(2);
  EXPECT_THAT(zoneLog->Names(), ElementsAre("enter:Crate", "stay:Crate", "stay:Crate"));
}

TEST_F(Triggers, SmallColliderDeepInsideLargeTriggerStaysInside) {
  SceneObject* big = Object("Big", {0, 0, 30});
  Box(big, {40, 40, 40}, true);
  tank->SetPosition({0, 0, 30});
  PhysicsSteps(3);
  EXPECT_THAT(tankLog->Names(), ElementsAre("enter:Big", "stay:Big", "stay:Big", "stay:Big"));
}

TEST_F(Triggers, CollidersOfOneObjectNeverTouch) {
  Box(tank, {3, 3, 3}, true);  // the tank's own sensor around its own sphere
  PhysicsSteps(2);
  EXPECT_THAT(tankLog->calls, IsEmpty());
}

// How the tank leaves the zone, and whether the tank's own components hear about it.
struct Leaving {
  const char* name;
  std::function<void(Engine&, SceneObject* tank)> leave;
  int tankExits;  // an object switched off hears nothing; one whose collider goes does
};

class TriggerLeaving : public Triggers, public ::testing::WithParamInterface<Leaving> {};

TEST_P(TriggerLeaving, ExitIsReportedAtOnceAndNoStayFollows) {
  TankInside();
  GetParam().leave(engine(), tank);
  // The exit comes before the next step, from the call that removed the tank.
  EXPECT_THAT(zoneLog->Names(), ElementsAre("exit:Tank"));
  PhysicsSteps(3);
  EXPECT_THAT(zoneLog->Names(), ElementsAre("exit:Tank"));
}

TEST_P(TriggerLeaving, OwnSideHearsOnlyWhileActive) {
  TankInside();
  // The log must outlive a destroyed tank: count through the zone's partner calls instead.
  int tankExits = 0;
  tankLog->onCall = [&](const std::string& call, Collider&) { tankExits += call == "exit"; };
  GetParam().leave(engine(), tank);
  EXPECT_EQ(tankExits, GetParam().tankExits);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TriggerLeaving,
    ::testing::Values(
        Leaving{"Deactivated", [](Engine&, SceneObject* t) { t->SetActive(false); }, 0},
        Leaving{"ParentDeactivated",
                [](Engine& e, SceneObject* t) {
                  SceneObject* p = e.CreateObject("Parent");
                  t->SetParent(p);
                  p->SetActive(false);
                },
                0},
        Leaving{"Destroyed", [](Engine& e, SceneObject* t) { e.Destroy(t); }, 0},
        Leaving{"DestroyedImmediately", [](Engine& e, SceneObject* t) { e.DestroyImmediate(t); }, 0},
        Leaving{"ColliderSwitchedOff", [](Engine&, SceneObject* t) { t->GetComponent<Collider>()->SetColliderEnabled(false); }, 1},
        Leaving{"ColliderDisabled", [](Engine&, SceneObject* t) { t->GetComponent<Collider>()->SetEnabled(false); }, 1},
        Leaving{"ColliderDestroyed", [](Engine& e, SceneObject* t) { e.Destroy(t->GetComponent<Collider>()); }, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Triggers, ReactivatedInsideEntersAgain) {
  TankInside();
  tank->SetActive(false);
  PhysicsSteps(2);
  tank->SetActive(true);
  PhysicsSteps(1);
  EXPECT_THAT(zoneLog->Names(), ElementsAre("exit:Tank", "enter:Tank", "stay:Tank"));
}

TEST_F(Triggers, TriggerSwitchedOffAroundTankTellsTheTank) {
  TankInside();
  zone->SetActive(false);
  EXPECT_THAT(tankLog->Names(), ElementsAre("exit:Zone"));
  EXPECT_THAT(zoneLog->calls, IsEmpty());
}

TEST_F(Triggers, CallsMayDestroyAndCreateWhileTheyAreDelivered) {
  // The tank is the trigger now, among three crates on one spot. Zone's enter destroys Second and builds
  // a fourth crate; Third's enter switches the tank off. Nothing may be heard out of order, nor by
  // anything already gone.
  zone->GetComponent<Collider>()->isTrigger = false;
  tank->GetComponent<Collider>()->isTrigger = true;
  SceneObject* second = Object("Second", {5, 0, 0});
  Box(second, {2, 2, 2});
  SceneObject* third = Object("Third", {5, 0, 0});
  Box(third, {2, 2, 2});
  CallLog* thirdLog = Log(third);
  SceneObject* fourth = nullptr;
  zoneLog->onCall = [&](const std::string& call, Collider&) {
    if (call != "enter" || fourth) return;
    engine().DestroyImmediate(second);
    fourth = Object("Fourth", {5, 0, 0});
    Box(fourth, {2, 2, 2});
  };
  bool switchedOff = false;
  thirdLog->onCall = [&](const std::string& call, Collider&) {
    if (call != "enter" || switchedOff) return;
    switchedOff = true;
    tank->SetActive(false);
  };
  tank->SetPosition({5, 0, 0});
  PhysicsSteps(1);
  EXPECT_THAT(tankLog->Names(), ElementsAre("enter:Zone", "enter:Third"));
  EXPECT_THAT(zoneLog->Names(), ElementsAre("enter:Tank", "exit:Tank"));
  EXPECT_THAT(thirdLog->Names(), ElementsAre("enter:Tank", "exit:Tank"));
  // The crate built during the calls meets the tank once the tank is back.
  ASSERT_NE(fourth, nullptr);
  CallLog* fourthLog = Log(fourth);
  tank->SetActive(true);
  PhysicsSteps(1);
  EXPECT_THAT(fourthLog->Names(), ElementsAre("enter:Tank", "stay:Tank"));
}

TEST_F(Triggers, PooledBulletThatRetiresOnHitGetsOneEnterAndOneExit) {
  // A pooled projectile: body + trigger, launched at the tank, deactivates itself on the first hit.
  SceneObject* bullet = Object("Bullet", {0, 0, -3.1f});
  auto* rb = bullet->AddComponent<RigidBody>(0.1f);
  rb->useGravity = false;
  Sphere(bullet, 0.1f, true);
  CallLog* bulletLog = Log(bullet);
  bulletLog->onCall = [&](const std::string& call, Collider&) {
    if (call == "enter") bullet->SetActive(false);
  };
  rb->SetVelocity({0, 0, 20});
  PhysicsSteps(20);
  EXPECT_THAT(tankLog->Names(), ElementsAre("enter:Bullet", "exit:Bullet"));
  EXPECT_THAT(bulletLog->Names(), ElementsAre("enter:Tank"));
}

TEST_F(Triggers, ChildColliderOfABodyReportsToTheBodyObjectToo) {
  SceneObject* car = Object("Car", {0, 0, 10});
  car->AddComponent<RigidBody>()->isKinematic = true;
  CallLog* carLog = Log(car);
  SceneObject* bumper = engine().CreateObject("Bumper", car);
  bumper->SetLocalPosition({0, 0, 0});
  Sphere(bumper, 0.5f);
  car->SetPosition({5, 0, 0});
  PhysicsSteps(1);
  EXPECT_THAT(carLog->Names(), ElementsAre("enter:Zone", "stay:Zone"));
  EXPECT_EQ(zoneLog->Count("enter"), 1);
  EXPECT_EQ(zoneLog->calls.front(), "enter:Bumper@1");
  // The bumper goes, the car stays: the car hears the bumper leave.
  bumper->SetActive(false);
  EXPECT_THAT(carLog->Names(), ElementsAre("enter:Zone", "stay:Zone", "exit:Zone"));
}

}  // namespace
