#include <gmock/gmock.h>

#include "physics_fixture.h"
#include "platform/physics/bullet_memory.h"

using namespace physicstest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr float kDt = 0.02f;

class Bodies : public PhysicsTest {
 protected:
  RigidBody* Ball(const std::string& name, Vec3 pos, float mass = 1.0f, bool gravity = true) {
    SceneObject* o = Object(name, pos);
    auto* rb = o->AddComponent<RigidBody>(mass);
    rb->useGravity = gravity;
    Sphere(o, 0.25f);
    return rb;
  }
};

TEST_F(Bodies, GravityOnFallsGravityOffStays) {
  RigidBody* falling = Ball("Falling", {0, 100, 0});
  RigidBody* floating = Ball("Floating", {5, 100, 0}, 1.0f, false);
  PhysicsSteps(50);
  // One second of steps: v = g t, and semi-implicit Euler drops g dt^2 n(n+1)/2.
  EXPECT_NEAR(falling->velocity().y, -9.81f, 1e-3f);
  EXPECT_NEAR(falling->object().position().y, 100.0f - 9.81f * kDt * kDt * 50 * 51 / 2, 1e-2f);
  EXPECT_EQ(floating->velocity(), Vec3(0));
  EXPECT_EQ(floating->object().position(), Vec3(5, 100, 0));
  // Switched on later, gravity pulls from then on.
  floating->SetUseGravity(true);
  PhysicsSteps(1);
  EXPECT_NEAR(floating->velocity().y, -9.81f * kDt, 1e-4f);
}

struct PushCase {
  const char* name;
  ForceMode mode;
  float atOnce;     // x velocity right after AddForce
  float afterStep;  // after the next step
  float afterTwo;   // after one more step without a push
};

class Pushes : public Bodies, public ::testing::WithParamInterface<PushCase> {};

TEST_P(Pushes, ModeDecidesHowMassAndTimeCount) {
  RigidBody* rb = Ball("Ball", {0, 0, 0}, 2.0f, false);
  PhysicsSteps(1);  // built and in the world
  rb->AddForce({10, 0, 0}, GetParam().mode);
  EXPECT_NEAR(rb->velocity().x, GetParam().atOnce, 1e-5f);
  PhysicsSteps(1);
  EXPECT_NEAR(rb->velocity().x, GetParam().afterStep, 1e-5f);
  PhysicsSteps(1);
  EXPECT_NEAR(rb->velocity().x, GetParam().afterTwo, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Modes, Pushes,
                         ::testing::Values(PushCase{"Force", ForceMode::Force, 0, 10 * kDt / 2, 10 * kDt / 2},
                                           PushCase{"Impulse", ForceMode::Impulse, 5, 5, 5},
                                           PushCase{"VelocityChange", ForceMode::VelocityChange, 10, 10, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bodies, PushesGivenBeforeTheFirstStepCount) {
  // A projectile spawned and launched in one go, before the world has built it.
  RigidBody* force = Ball("Force", {0, 0, 0}, 0.5f, false);
  force->AddForce({0, 0, 100});
  RigidBody* impulse = Ball("Impulse", {5, 0, 0}, 0.5f, false);
  impulse->AddForce({0, 0, 1}, ForceMode::Impulse);
  EXPECT_NEAR(impulse->velocity().z, 2.0f, 1e-5f);
  PhysicsSteps(1);
  EXPECT_NEAR(force->velocity().z, 100 * kDt / 0.5f, 1e-4f);
  EXPECT_NEAR(impulse->velocity().z, 2.0f, 1e-5f);
  EXPECT_NEAR(impulse->object().position().z, 2.0f * kDt, 1e-5f);
}

TEST_F(Bodies, FreezesWhileInactiveAndResumesWhereItWasSet) {
  RigidBody* rb = Ball("Ball", {0, 0, 0}, 1.0f, false);
  rb->SetVelocity({1, 0, 0});
  PhysicsSteps(10);
  const float x = rb->object().position().x;
  EXPECT_NEAR(x, 10 * kDt, 1e-4f);
  rb->object().SetActive(false);
  PhysicsSteps(25);
  EXPECT_EQ(rb->object().position().x, x);
  EXPECT_EQ(rb->velocity(), Vec3(1, 0, 0));
  rb->AddForce({100, 0, 0}, ForceMode::VelocityChange);  // inactive: no effect
  rb->object().SetPosition({0, 5, 0});
  rb->object().SetActive(true);
  PhysicsSteps(10);
  EXPECT_NEAR(rb->object().position().x, 10 * kDt, 1e-4f);
  EXPECT_NEAR(rb->object().position().y, 5.0f, 1e-5f);
}

TEST_F(Bodies, KinematicBodyFollowsItsObject) {
  RigidBody* rb = Ball("Lift", {0, 0, 0});
  rb->isKinematic = true;
  rb->AddForce({0, 100, 0}, ForceMode::VelocityChange);
  PhysicsSteps(5);
  EXPECT_EQ(rb->object().position(), Vec3(0));
  rb->object().SetPosition({0, 3, 0});
  PhysicsSteps(5);
  EXPECT_EQ(rb->object().position(), Vec3(0, 3, 0));
}

TEST_F(Bodies, LandingOnTheGroundCallsOnCollisionEnterOnBothOnce) {
  SceneObject* ground = Object("Ground", {0, -0.5f, 0});
  Box(ground, {20, 1, 20});
  CallLog* groundLog = Log(ground);
  SceneObject* crate = Object("Crate", {0, 2, 0});
  crate->AddComponent<RigidBody>(5.0f);
  Box(crate, {1, 1, 1});
  CallLog* crateLog = Log(crate);
  PhysicsSteps(150);  // falls, lands, settles
  EXPECT_THAT(crateLog->Names(), ElementsAre("hit:Ground"));
  EXPECT_THAT(groundLog->Names(), ElementsAre("hit:Crate"));
  EXPECT_NEAR(crate->position().y, 0.5f, 0.03f);
}

TEST_F(Bodies, ShapeCanComeAndGoWhileTheBodyKeepsMoving) {
  SceneObject* o = Object("Drifter", {0, 0, 0});
  auto* rb = o->AddComponent<RigidBody>();
  rb->useGravity = false;
  rb->SetVelocity({1, 0, 0});
  PhysicsSteps(5);  // no collider yet: it moves and touches nothing
  EXPECT_NEAR(o->position().x, 5 * kDt, 1e-5f);
  EXPECT_TRUE(world().OverlapSphere(o->position(), 1.0f).empty());
  auto* shape = Sphere(o, 0.5f);
  PhysicsSteps(5);
  EXPECT_NEAR(o->position().x, 10 * kDt, 1e-5f);
  EXPECT_EQ(world().OverlapSphere(o->position(), 0.1f).size(), 1u);
  shape->SetColliderEnabled(false);
  PhysicsSteps(5);
  EXPECT_NEAR(o->position().x, 15 * kDt, 1e-5f);
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
}

class Resting : public Bodies {
 protected:
  // A crate dropped onto the ground inside a trigger zone, left until it sleeps.
  void SetUp() override {
    Box(Object("Ground", {0, -0.5f, 0}), {40, 1, 40});
    zone = Object("Zone", {0, 1, 0});
    Box(zone, {3, 2, 3}, true);
    zoneLog = Log(zone);
    crate = Object("Crate", {0, 1, 0});
    crate->AddComponent<RigidBody>(2.0f);
    Box(crate, {1, 1, 1});
    crateLog = Log(crate);
    PhysicsSteps(200);
  }
  SceneObject* zone = nullptr;
  SceneObject* crate = nullptr;
  CallLog* zoneLog = nullptr;
  CallLog* crateLog = nullptr;
};

TEST_F(Resting, ASleepingBodyStaysInsideItsTrigger) {
  EXPECT_EQ(crate->GetComponent<RigidBody>()->velocity(), Vec3(0));  // asleep
  const int stays = zoneLog->Count("stay:Crate");
  PhysicsSteps(10);
  EXPECT_EQ(zoneLog->Count("stay:Crate"), stays + 10);
  EXPECT_EQ(zoneLog->Count("exit"), 0);
}

TEST_F(Resting, ACodeMovedColliderWakesAndPushesIt) {
  SceneObject* plough = Object("Plough", {-3, 0.5f, 0});
  Box(plough, {1, 1, 3});
  plough->AddComponent<Mover>()->step = {0.05f, 0, 0};
  PhysicsSteps(60);
  EXPECT_THAT(crateLog->Names(), testing::Contains("hit:Plough"));
  EXPECT_GT(crate->position().x, 0.5f);
}

TEST_F(Bodies, ABodyMovedByCodeJumpsThereAndKeepsItsVelocity) {
  RigidBody* rb = Ball("Ball", {0, 0, 0}, 1.0f, false);
  rb->SetVelocity({0, 0, 2});
  PhysicsSteps(1);
  rb->object().SetPosition({50, 0, 0});
  PhysicsSteps(1);
  EXPECT_NEAR(rb->object().position().x, 50.0f, 1e-5f);
  EXPECT_NEAR(rb->object().position().z, 2 * kDt, 1e-5f);
  EXPECT_NEAR(rb->velocity().z, 2.0f, 1e-5f);
}

TEST_F(Bodies, BadValuesAreRefusedWithAnError) {
  RigidBody* rb = Ball("Ball", {0, 10, 0}, 0.0f, false);
  PhysicsSteps(1);
  EXPECT_TRUE(log_.Contains("mass must be positive"));
  rb->AddForce({1, 0, 0}, ForceMode::Impulse);  // the body works, with a mass of 1
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
  rb->SetVelocity({std::nanf(""), 0, 0});
  rb->AddForce({0, std::nanf(""), 0});
  EXPECT_TRUE(log_.Contains("velocity must be finite"));
  EXPECT_TRUE(log_.Contains("force must be finite"));
  PhysicsSteps(1);
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
  EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-5f);
  // A shape size that is not a number is reported once, not at every step.
  rb->object().GetComponent<SphereCollider>()->radius = std::nanf("");
  PhysicsSteps(3);
  EXPECT_EQ(log_.Count("not a finite number"), 1);
  EXPECT_EQ(log_.Count("mass must be positive"), 1);
}

// Colliders kept far above the scene: pooled projectiles wait at (0, 100000, 0).
class Parked : public Bodies {
 protected:
  void SetUp() override {
    zone = Object("Zone", {0, 0, 0});
    Box(zone, {4, 4, 4}, true);
    zoneLog = Log(zone);
    Box(Object("Wall", {0, 0, 10}), {10, 10, 1});
  }
  SceneObject* Projectile(const std::string& name) {
    RigidBody* rb = Ball(name, {0, 100000, 0}, 0.1f, false);
    rb->object().GetComponent<Collider>()->isTrigger = true;
    return &rb->object();
  }
  SceneObject* zone = nullptr;
  CallLog* zoneLog = nullptr;
};

TEST_F(Parked, InactivePoolCostsNothing) {
  for (int i = 0; i < 50; ++i) Projectile("Bullet")->SetActive(false);
  PhysicsSteps(2);
  const PhysicsStats s = world().stats();
  EXPECT_EQ(s.inWorld, 2u);  // the zone and the wall
  EXPECT_EQ(s.broadphasePairs, 0u);
}

TEST_F(Parked, ActiveParkedObjectIsFarFromEverything) {
  SceneObject* p = Projectile("Parked");
  CallLog* parkedLog = Log(p);
  PhysicsSteps(5);
  EXPECT_EQ(world().stats().broadphasePairs, 0u);
  EXPECT_THAT(parkedLog->calls, IsEmpty());
  EXPECT_THAT(zoneLog->calls, IsEmpty());
  EXPECT_FALSE(world().Raycast(Ray{{0, 50, 0}, {0, 1, 0}}, 1000.0f));
  // Fired from the pool into the zone, and back.
  p->SetPosition({0, 0, 0});
  PhysicsSteps(1);
  EXPECT_THAT(zoneLog->Names(), ElementsAre("enter:Parked", "stay:Parked"));
  p->SetPosition({0, 100000, 0});
  PhysicsSteps(1);
  EXPECT_THAT(zoneLog->Names(), ElementsAre("enter:Parked", "stay:Parked", "exit:Parked"));
}

TEST_F(Parked, ReusedProjectileStartsFresh) {
  // The pool's cycle: activate, place, zero the velocity, push; on a hit, park and deactivate.
  SceneObject* p = Projectile("Bullet");
  p->SetActive(false);
  auto* rb = p->GetComponent<RigidBody>();
  for (int shot = 0; shot < 3; ++shot) {
    p->SetActive(true);
    p->SetPosition({0, 0, -3});
    rb->SetVelocity(Vec3(0));
    rb->AddForce({0, 0, 50});
    PhysicsSteps(1);
    EXPECT_NEAR(rb->velocity().z, 50 * kDt / 0.1f, 1e-3f) << "shot " << shot;
    PhysicsSteps(5);
    p->SetPosition({0, 100000, 0});
    rb->SetVelocity(Vec3(0));
    p->SetActive(false);
  }
  EXPECT_EQ(zoneLog->Count("enter"), 3);
  EXPECT_EQ(zoneLog->Count("exit"), 3);
}

// A pool parked at build and emptied into the scene mid-run: its shapes, bodies and broadphase entries,
// Bullet's object lists and its pair cache were made at build, so joining the world asks the system heap
// for nothing. More objects than earlier tests can have left in the allocator's recycler, so only room
// made ahead serves them. (The step after has one array of Bullet's own that grows to the most bodies
// awake.)
TEST_F(Parked, PoolJoiningMidRunAsksTheHeapForNothing) {
  constexpr int kPool = 300;
  constexpr int kShellLayer = 5;
  world().SetLayerCollision(kShellLayer, kShellLayer, false);
  std::vector<SceneObject*> shells, mines;
  for (int i = 0; i < kPool; ++i) {
    shells.push_back(Projectile("Shell"));
    shells.back()->layer = kShellLayer;
    mines.push_back(Object("Mine", {0, 100000, 0}));
    Sphere(mines.back(), 0.5f, true);
  }
  for (SceneObject* o : shells) o->SetActive(false);
  for (SceneObject* o : mines) o->SetActive(false);
  PhysicsSteps(2);

  // The shells all into the zone (a pair each), the mines apart from everything.
  for (int i = 0; i < kPool; ++i) {
    shells[i]->SetActive(true);
    shells[i]->SetPosition({static_cast<float>(i % 10) * 0.3f - 1.5f, 0, static_cast<float>(i / 10) * 0.1f - 1.5f});
    mines[i]->SetActive(true);
    mines[i]->SetPosition({static_cast<float>(i % 25) * 10, 5000, static_cast<float>(i / 25) * 10});
  }
  const uint64_t fresh = bullet_memory::Read().fresh;
  EXPECT_FALSE(world().Raycast(Ray{{0, 50, 0}, {0, 1, 0}}, 10.0f));  // a query puts them in, as a step would
  EXPECT_EQ(world().stats().inWorld, 2u + 2 * kPool);
  EXPECT_EQ(world().stats().broadphasePairs, static_cast<std::size_t>(kPool));
  EXPECT_EQ(bullet_memory::Read().fresh, fresh);
  // And they behave as objects made in the scene do.
  PhysicsSteps(1);
  EXPECT_EQ(zoneLog->Count("enter"), kPool);
  auto* rb = shells[0]->GetComponent<RigidBody>();
  rb->AddForce({0, 0, 50});
  PhysicsSteps(1);
  EXPECT_NEAR(rb->velocity().z, 50 * kDt / 0.1f, 1e-3f);
}

}  // namespace
