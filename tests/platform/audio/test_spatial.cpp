// Positioned sounds heard from the listener: quieter with distance, panned to their side, and unchanged
// for flat sounds or a scene without a listener.
#include <gmock/gmock.h>

#include "platform/audio/audio.h"
#include "support/engine_fixture.h"

namespace {

using engine::AudioSource;
using engine::Vec3;

// Puts an active listener at the default position and a silent back end under each test. Each
// PlayFrom call makes a new source, so settings never carry over from one sound to the next.
class SpatialSound : public testsupport::EngineTest {
 protected:
  SpatialSound() : played_(engine::AudioSystem::Of(engine()).UseSilent(8)) {
    listenerObj_ = engine().CreateObject("Camera");
    listener_ = listenerObj_->AddComponent<engine::AudioListener>();
  }
  // Plays a clip from `at`; the event the back end was given.
  engine::PlayEvent PlayFrom(Vec3 at, float blend = 1) {
    auto* s = engine().CreateObject("Source")->AddComponent<AudioSource>();
    s->object().SetPosition(at);
    s->spatialBlend = blend;
    s->minDistance = 10;
    s->maxDistance = 100;
    s->clip = engine::AudioClip::Silent("boom", 1);
    s->Play();
    // Copied out, since the ring holds eight events and later plays push the older ones out.
    return *played_.last();
  }
  engine::SilentAudioBackend& played_;
  engine::SceneObject* listenerObj_;
  engine::AudioListener* listener_;
};

TEST_F(SpatialSound, FallsOffWithDistanceBeyondItsNearRange) {
  // The expected values follow minDistance / distance, with the distance held between 10 and 100:
  // 10 / 20 = 0.5, 10 / 50 = 0.2 for (0, 30, 40), and 10 / 100 = 0.1 at 400. The blend mixes that
  // with full level: half of 1 plus half of 0.5 gives 0.75.
  struct Case {
    const char* what;
    Vec3 at;
    float blend;
    float attenuation;
  } cases[] = {
      {"at the listener", {0, 0, 0}, 1, 1},
      {"inside the near range", {0, 0, 9}, 1, 1},
      {"twice the near range", {0, 0, 20}, 1, 0.5f},
      {"five times", {0, 30, 40}, 1, 0.2f},
      {"beyond the far range it falls no further", {0, 0, 400}, 1, 0.1f},
      {"half positioned", {0, 0, 20}, 0.5f, 0.75f},
      {"a flat sound", {0, 0, 400}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(PlayFrom(c.at, c.blend).attenuation, c.attenuation, 1e-4f);
  }
}

TEST_F(SpatialSound, IsPannedToTheListenersSide) {
  // The listener faces +z, so +x is its right; turned around, the sides swap.
  EXPECT_GT(PlayFrom({20, 0, 0}).pan, 0.5f);
  EXPECT_LT(PlayFrom({-20, 0, 0}).pan, -0.5f);
  EXPECT_NEAR(PlayFrom({0, 0, 20}).pan, 0, 1e-5f);
  listenerObj_->SetEulerAngles({0, 180, 0});
  EXPECT_LT(PlayFrom({20, 0, 0}).pan, -0.5f);
}

TEST_F(SpatialSound, FollowsTheListenerWhilePlaying) {
  auto* s = engine().CreateObject("Source")->AddComponent<AudioSource>();
  s->spatialBlend = 1;
  s->minDistance = 10;
  s->clip = engine::AudioClip::Silent("engine", 5);
  s->object().SetPosition({0, 0, 10});
  s->Play();
  EXPECT_FLOAT_EQ(s->attenuation(), 1);
  // The distance grows from 10 to 40, so the level falls to 10 / 40 = 0.25. No frame runs in
  // between: attenuation() must answer from where the listener is now, not from where it was when
  // the sound started.
  listenerObj_->SetPosition({0, 0, -30});
  EXPECT_FLOAT_EQ(s->attenuation(), 0.25f);
}

TEST_F(SpatialSound, WithoutAListenerPositionedSoundsKeepTheirLevel) {
  // An inactive listener counts as none, so a sound 400 units away keeps level 1. Once the
  // listener is active again the same sound drops to 0.1.
  listenerObj_->SetActive(false);
  EXPECT_EQ(engine::AudioSystem::Of(engine()).listener(), nullptr);
  EXPECT_FLOAT_EQ(PlayFrom({0, 0, 400}).attenuation, 1);
  listenerObj_->SetActive(true);
  EXPECT_FLOAT_EQ(PlayFrom({0, 0, 400}).attenuation, 0.1f);
  engine().Destroy(listenerObj_);
  Step();
  EXPECT_EQ(engine::AudioSystem::Of(engine()).listener(), nullptr) << "a destroyed listener hears nothing";
  EXPECT_FLOAT_EQ(PlayFrom({0, 0, 400}).attenuation, 1);
}

}  // namespace
