// Particle systems: playing and stopping, one cycle ending by itself, child effects, light, and the
// collision reports the game makes for its particles.
#include <gmock/gmock.h>

#include "platform/render/render.h"
#include "support/engine_fixture.h"

namespace {

using engine::ParticleSystem;

// Records the particle hits a component receives.
class HitProbe : public engine::Component {
 public:
  std::vector<std::string> hits;
  std::vector<std::string>* record = nullptr;  // outlives the probe
  // Makes the handler destroy the object it was called with, in the middle of the report.
  bool destroyOther = false;
  // The name is recorded before the destruction, because other is no longer valid after it.
  void OnParticleCollision(engine::SceneObject& other) override {
    hits.push_back(other.name);
    if (record) record->push_back(other.name);
    if (destroyOther) engine().DestroyImmediate(&other);
  }
};

class ParticlesTest : public testsupport::EngineTest {
 protected:
  // The system stays idle until a test calls Play(). A parent makes it a child effect.
  ParticleSystem* MakeSystem(const std::string& name, engine::SceneObject* parent = nullptr) {
    auto* o = engine().CreateObject(name, parent);
    return o->AddComponent<ParticleSystem>();
  }
};

TEST_F(ParticlesTest, OneCycleStopsEmittingAtItsDurationAndPlayingWithItsLastParticle) {
  ParticleSystem* ps = MakeSystem("Sparks");
  // Emission ends at 1.0 s and a particle lives 0.5 s, so the last one is gone by 1.5 s. The
  // checks fall at 0.9, 1.1 and 1.55 s, one in each phase.
  ps->loop = false;
  ps->duration = 1.0f;
  ps->startLifetime = 0.5f;
  ps->emissionRate = 30;
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  StepSeconds(0.9f);
  EXPECT_TRUE(ps->isEmitting());
  EXPECT_GT(ps->particleCount(), 0);
  StepSeconds(0.2f);
  EXPECT_FALSE(ps->isEmitting()) << "past the cycle";
  EXPECT_TRUE(ps->isPlaying()) << "its particles still live";
  StepSeconds(0.45f);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticlesTest, EmissionFollowsTheRateAndBursts) {
  struct Case {
    float rate;
    int burst;
    int expected;  // particles alive after 0.5 s with lifetime 10
  } cases[] = {{0, 0, 0}, {20, 0, 10}, {0, 7, 7}, {20, 7, 17}};
  // The lifetime of 10 s outlasts the test, so the count is rate * 0.5 + burst: 20 * 0.5 + 7 = 17.
  // The tolerance of 1 allows for emission falling on frame boundaries.
  for (const auto& c : cases) {
    ParticleSystem* ps = MakeSystem("Flames");
    ps->startLifetime = 10;
    ps->emissionRate = c.rate;
    if (c.burst) ps->bursts.push_back({0, c.burst});
    ps->Play();
    StepSeconds(0.5f);
    EXPECT_NEAR(ps->particleCount(), c.expected, 1) << "rate " << c.rate << " burst " << c.burst;
    engine().DestroyImmediate(&ps->object());
  }
}

// A ring flies out flat round the object's up axis, every way round; a cone keeps to its forward.
TEST_F(ParticlesTest, ARingFliesOutFlatEveryWayRoundAndAConeAlongItsForward) {
  for (bool ring : {true, false}) {
    ParticleSystem* ps = MakeSystem(ring ? "Wave" : "Jet");
    ps->ring = ring;
    // Three degrees off the plane gives a height of sin 3° = 0.052 on a unit vector, just under
    // the limit of 0.06.
    ps->spreadAngle = 3;
    ps->emissionRate = 0;
    // A burst at time 0 is emitted within Play() itself, so the particles can be inspected without
    // a Step.
    ps->bursts.push_back({0, 200});
    ps->Play();
    ASSERT_EQ(ps->particleCount(), 200);
    int behind = 0;
    for (const auto& p : ps->particles()) {
      const engine::Vec3 d = engine::math::Normalized(p.velocity);
      EXPECT_LT(std::abs(d.y), 0.06f) << "off the plane";
      if (d.z < 0) ++behind;
    }
    // An even ring sends about 100 of the 200 particles backward, so 60 leaves room for chance.
    if (ring)
      EXPECT_GT(behind, 60) << "a ring goes every way round";
    else
      EXPECT_EQ(behind, 0) << "a cone of 3 degrees keeps to its forward";
    engine().DestroyImmediate(&ps->object());
  }
}

TEST_F(ParticlesTest, LoopingSystemPlaysUntilStoppedAndStopLetsParticlesDie) {
  ParticleSystem* ps = MakeSystem("Exhaust");
  ps->duration = 0.5f;
  ps->startLifetime = 0.3f;
  ps->bursts.push_back({0.25f, 4});
  ps->emissionRate = 0;
  ps->Play();
  StepSeconds(2.0f);  // four cycles; the last burst, at 1.75 s, still lives
  EXPECT_TRUE(ps->isPlaying());

  // Stop() ends isPlaying() at once, though particles remain. A cycle that runs out by itself
  // keeps it true until the last particle dies.
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->IsAlive()) << "emitted particles fade out on their own";
  StepSeconds(0.35f);
  EXPECT_FALSE(ps->IsAlive());

  // Playing again starts the cycle from 0: after 0.3 s the burst at 0.25 s has fired exactly once.
  ps->Play();
  StepSeconds(0.3f);
  EXPECT_EQ(ps->particleCount(), 4);
  ps->Stop(true, engine::StopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticlesTest, PlayAndStopCarryChildEffects) {
  ParticleSystem* root = MakeSystem("Explosion");
  ParticleSystem* child = MakeSystem("Smoke", &root->object());
  ParticleSystem* grandchild = MakeSystem("Debris", &child->object());
  ParticleSystem* hidden = MakeSystem("Unused", &root->object());
  hidden->object().SetActive(false);

  // Play() reaches down the whole tree, here to the grandchild, but passes over the inactive
  // child.
  root->Play();
  EXPECT_TRUE(child->isPlaying());
  EXPECT_TRUE(grandchild->isPlaying());
  EXPECT_FALSE(hidden->isPlaying()) << "an inactive child cannot play";

  root->Stop();
  EXPECT_FALSE(root->isPlaying());
  EXPECT_FALSE(child->isPlaying());
  EXPECT_FALSE(grandchild->isPlaying());

  // With false, the call stays with this system and leaves the children stopped.
  root->Play(false);
  EXPECT_TRUE(root->isPlaying());
  EXPECT_FALSE(child->isPlaying());
}

TEST_F(ParticlesTest, LightShinesWhilePlaying) {
  ParticleSystem* ps = MakeSystem("Blast");
  ps->loop = false;
  ps->duration = 0.2f;
  // With no particles to wait for, playing ends with the cycle at 0.2 s.
  ps->emissionRate = 0;
  auto* light = ps->object().AddComponent<engine::Light>();
  // Starts off, so that finding it on proves Play() did it.
  light->SetEnabled(false);
  ps->light = light;

  ps->Play();
  EXPECT_TRUE(light->enabled());
  StepSeconds(0.25f);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(light->enabled()) << "off when the cycle ends by itself";
  ps->Play();
  // The light has to go out on this path too, not just when the cycle runs out.
  ps->Stop();
  EXPECT_FALSE(light->enabled());
}

TEST_F(ParticlesTest, DeactivationStopsAndPlayOnAwakeRestarts) {
  ParticleSystem* ps = MakeSystem("Shield");
  ps->playOnAwake = true;
  // The flag is set after the component was added, so a round of deactivation and activation is
  // needed for it to take effect.
  ps->object().SetActive(false);
  ps->object().SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  StepSeconds(0.5f);
  // Unlike a plain Stop(), deactivation also removes the living particles at once.
  ps->object().SetActive(false);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();
  EXPECT_FALSE(ps->isPlaying()) << "an inactive system does not play";
  ps->object().SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
}

// EmitCollision() hands each object's enabled components the other object, and returns false
// without calling them if the system has no life in it.
TEST_F(ParticlesTest, CollisionReachesBothObjectsWhileTheSystemLives) {
  ParticleSystem* ps = MakeSystem("NapalmFlames");
  auto* own = ps->object().AddComponent<HitProbe>();
  auto* target = engine().CreateObject("Tank");
  auto* hit = target->AddComponent<HitProbe>();
  auto* off = target->AddComponent<HitProbe>();
  off->SetEnabled(false);

  EXPECT_FALSE(ps->EmitCollision(*target)) << "a system that never played has no particles";
  EXPECT_TRUE(hit->hits.empty());

  ps->Play();
  EXPECT_TRUE(ps->EmitCollision(*target));
  EXPECT_THAT(hit->hits, testing::ElementsAre("NapalmFlames"));
  EXPECT_THAT(own->hits, testing::ElementsAre("Tank"));
  EXPECT_TRUE(off->hits.empty()) << "disabled components get no calls";
}

TEST_F(ParticlesTest, CollisionHandlersMayDestroyEitherObject) {
  // Which side's handler destroys the other side at once; the other handler must then not run.
  for (bool targetDestroysSystem : {true, false}) {
    SCOPED_TRACE(targetDestroysSystem ? "target destroys the system" : "system destroys the target");
    std::vector<std::string> calls;
    ParticleSystem* ps = MakeSystem("Fire");
    auto* own = ps->object().AddComponent<HitProbe>();
    auto* target = engine().CreateObject("Enemy");
    auto* hit = target->AddComponent<HitProbe>();
    // Both probes write to one list, which shows the order of the calls and survives the
    // destruction of either probe.
    own->record = &calls;
    hit->record = &calls;
    (targetDestroysSystem ? hit : own)->destroyOther = true;
    ps->Play();
    // The result must be true even when a handler has just destroyed the system that is reporting.
    EXPECT_TRUE(ps->EmitCollision(*target));
    // The target's handler runs first and records the system's name, so "Fire" leads in both
    // rounds. The system's own handler follows only if the system still exists.
    if (targetDestroysSystem) EXPECT_THAT(calls, testing::ElementsAre("Fire")) << "the system's handler is gone";
    else EXPECT_THAT(calls, testing::ElementsAre("Fire", "Enemy"));
    // Runs a frame with one side gone, to show that nothing still refers to it.
    Step();
    // Removes the survivor, the one pointer still valid here. Its probe points to calls, which
    // ends with this round.
    if (!targetDestroysSystem) engine().DestroyImmediate(&ps->object());
    else engine().DestroyImmediate(target);
  }
}

}  // namespace
