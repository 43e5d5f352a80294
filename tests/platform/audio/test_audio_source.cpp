// Sound sources over the silent back end: what was played, how long it sounds, pause, stop and mute.
#include <gmock/gmock.h>

#include "platform/audio/audio.h"
#include "support/engine_fixture.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::AudioSystem;

class AudioSourceTest : public testsupport::EngineTest {
 protected:
  // engine() is already usable here because the base class is built before this initialiser runs.
  // ring_ stays bound to the back end installed at this point, so a test that installs another one
  // reads its plays from that one and leaves ring_ alone.
  AudioSourceTest() : ring_(AudioSystem::Of(engine()).UseSilent(8)) {}

  AudioSource* MakeSource(const std::string& name, engine::Vec3 position = {0, 0, 0}) {
    auto* o = engine().CreateObject(name);
    o->SetPosition(position);
    return o->AddComponent<AudioSource>();
  }
  static std::shared_ptr<const AudioClip> Clip(const std::string& name, float seconds) {
    return AudioClip::Silent(name, seconds);
  }

  engine::SilentAudioBackend& ring_;
};

TEST_F(AudioSourceTest, PlaysAreRecordedWithTheirSettings) {
  AudioSource* s = MakeSource("Sources3D", {4, 0, -2});
  s->clip = Clip("explosion", 1);
  s->volume = 0.6f;
  s->pitch = 1.5f;
  s->Play();
  // Changed only after the first play: event 0 must still report muted as false, since an event
  // holds the settings as they were when its sound started. The one-shot below takes up mute but
  // not loop, and its volume comes to 0.5 * 0.6 = 0.3.
  s->mute = true;
  s->loop = true;
  s->PlayOneShot(Clip("bullet", 0.2f), 0.5f);

  auto events = ring_.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].clip, "explosion");
  EXPECT_FLOAT_EQ(events[0].volume, 0.6f);
  EXPECT_FLOAT_EQ(events[0].pitch, 1.5f);
  EXPECT_EQ(events[0].position, engine::Vec3(4, 0, -2));
  EXPECT_FALSE(events[0].oneShot);
  EXPECT_FALSE(events[0].muted);
  EXPECT_EQ(events[0].sourceId, s->id());

  EXPECT_EQ(events[1].clip, "bullet");
  EXPECT_TRUE(events[1].oneShot);
  EXPECT_FLOAT_EQ(events[1].volume, 0.3f) << "the one-shot's scale times the source's volume";
  EXPECT_TRUE(events[1].muted) << "a muted source still plays, in silence";
  EXPECT_FALSE(events[1].loop) << "one-shots never loop";
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioSourceTest, ClipsEndAfterTheirLengthUnlessLooping) {
  // A clip sounds for its length divided by the pitch: 0.5 s at pitch 2 lasts 0.25 s, so it is
  // heard at 0.2 s and over at 0.3 s. The looping row is in its second pass at 0.45 s. The empty
  // clip loops as well, yet must end: a loop of no length may not count as playing for ever. A
  // playingAt of -1 skips the first check.
  struct Case {
    const char* name;
    float length, pitch;
    bool loop;
    float playingAt, silentAt;  // seconds after the start; silentAt < 0: still playing at 3 s
  } cases[] = {
      {"once", 0.5f, 1, false, 0.45f, 0.55f},
      {"double speed", 0.5f, 2, false, 0.2f, 0.3f},
      {"looping", 0.3f, 1, true, 0.45f, -1},
      {"empty clip", 0, 1, true, -1, 0.05f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioSource* s = MakeSource("Source");
    s->clip = Clip("c", c.length);
    s->pitch = c.pitch;
    s->loop = c.loop;
    s->Play();
    const double start = engine().time().unscaledTime;
    // Steps whole frames until t seconds after the start, so a second call runs only the
    // remainder: 0.45 and then 0.55 adds 0.1 s. The 1e-4 keeps rounding in the summed frame times
    // from costing an extra frame.
    auto runTo = [&](float t) {
      while (engine().time().unscaledTime - start < t - 1e-4) Step();
    };
    if (c.playingAt >= 0) {
      runTo(c.playingAt);
      EXPECT_TRUE(s->isPlaying());
    }
    runTo(c.silentAt >= 0 ? c.silentAt : 3.0f);
    EXPECT_EQ(s->isPlaying(), c.silentAt < 0);
    // Removed at once, so that a source still looping is not carried into the next case.
    engine().DestroyImmediate(&s->object());
  }
}

TEST_F(AudioSourceTest, PlayRestartsAndOneShotsOverlay) {
  AudioSource* s = MakeSource("Music");
  s->clip = Clip("track", 10);
  s->Play();
  StepSeconds(1);
  EXPECT_NEAR(s->time(), 1, 0.05f);
  s->PlayOneShot(Clip("Click", 0.1f));
  EXPECT_NEAR(s->time(), 1, 0.05f) << "a one-shot leaves the main clip alone";
  s->Play();
  EXPECT_EQ(s->time(), 0) << "a new play cuts the old one off";
  s->clip = nullptr;
  s->Play();
  s->PlayOneShot(nullptr);
  // The three are the track, the click and the restarted track. Neither Play without a clip nor a
  // null one-shot may add to the count.
  EXPECT_EQ(ring_.playCount(), 3u) << "nothing to play, nothing played";
}

TEST_F(AudioSourceTest, PauseHoldsEverythingAndStopEndsIt) {
  AudioSource* s = MakeSource("Engine");
  s->clip = Clip("loop", 0.5f);
  s->loop = true;
  s->Play();
  s->PlayOneShot(Clip("shot", 2));
  // With 0.2 s before the pause and 0.1 s after it the position stays near 0.3 s, inside the 0.5 s
  // clip. The later comparison with held therefore never depends on what time() gives once the
  // loop has wrapped.
  StepSeconds(0.2f);
  s->Pause();
  const float held = s->time();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->isPaused());
  StepSeconds(3);
  EXPECT_EQ(s->time(), held);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  StepSeconds(0.1f);
  EXPECT_GT(s->time(), held);

  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  // A paused source reports isPaused and not isPlaying; Stop clears both, so a stopped source
  // cannot be mistaken for one waiting to be resumed.
  EXPECT_FALSE(s->isPaused());
  // The one-shot is 2 s long and has sounded for about 0.3 s, so it would still be heard here if
  // Stop ended only the main clip.
  StepSeconds(0.1f);
  EXPECT_FALSE(s->isPlaying()) << "the one-shot stopped too";
}

TEST_F(AudioSourceTest, SoundRunsInRealTimeAtTimeScaleZero) {
  AudioSource* s = MakeSource("Ambient");
  s->clip = Clip("wind", 0.5f);
  s->Play();
  engine().time().timeScale = 0;
  // 40 frames of 1/60 s are about 0.67 s, past the clip's 0.5 s. Game time stands still meanwhile,
  // so only a voice timed by the unscaled clock can end.
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, DeactivationStopsAndPlayOnAwakeRestarts) {
  AudioSource* s = MakeSource("FireSound");
  s->clip = Clip("fire", 5);
  // Set when the component has already been added to an active object, so it starts nothing by
  // itself, as the count of 0 shows. It takes effect when the object is next activated.
  s->playOnAwake = true;
  s->object().SetActive(false);
  EXPECT_EQ(ring_.playCount(), 0u);
  s->object().SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  s->object().SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  // Refused without a trace: the back end gets no event, and the count stays at the one play that
  // the activation started.
  s->Play();
  EXPECT_FALSE(s->isPlaying()) << "an inactive source does not play";
  EXPECT_EQ(ring_.playCount(), 1u);
}

TEST_F(AudioSourceTest, RingKeepsTheNewestEventsOldestFirst) {
  // Takes the place of the fixture's ring of eight. Five plays go into three slots: "a" and "b"
  // are dropped from events(), while playCount() goes on counting all five.
  auto& small = AudioSystem::Of(engine()).UseSilent(3);
  AudioSource* s = MakeSource("Sources");
  for (const char* code : {"a", "b", "c", "d", "e"}) s->PlayOneShot(Clip(code, 0.1f));
  EXPECT_EQ(small.playCount(), 5u);
  std::vector<std::string> names;
  for (const auto& e : small.events()) names.push_back(e.clip);
  EXPECT_THAT(names, testing::ElementsAre("c", "d", "e"));
  EXPECT_EQ(small.last()->clip, "e");
  small.Clear();
  EXPECT_TRUE(small.events().empty());
  EXPECT_EQ(small.last(), nullptr);
}

// What reached a back end, in order; it lives outside the back end so a test can read it after the
// engine (and with it the back end) is gone.
class LoggingBackend : public engine::AudioBackend {
 public:
  explicit LoggingBackend(std::vector<std::string>& log) : log_(log) {}
  ~LoggingBackend() override { log_.push_back("gone"); }
  std::string_view name() const override { return "logging"; }
  void Start(engine::VoiceId voice, uint64_t, std::shared_ptr<const AudioClip> clip, const engine::VoiceParams&,
             bool) override {
    // Only the name is kept. The clip pointer is released on return, so this back end cannot be
    // what holds a clip when the test checks that it has expired.
    log_.push_back("start " + std::to_string(voice) + " " + clip->name);
  }
  // Parameter updates and pauses leave no entry, so the exact list the test compares does not
  // depend on how often the engine sends them.
  void Update(engine::VoiceId, const engine::VoiceParams&) override {}
  void SetPaused(engine::VoiceId, bool) override {}
  void Stop(engine::VoiceId voice) override { log_.push_back("stop " + std::to_string(voice)); }

 private:
  std::vector<std::string>& log_;
};

TEST_F(AudioSourceTest, DestroyingTheEngineWithPlayingSourcesIsClean) {
  // A local of the test body, while the engine belongs to the fixture and would outlive it. The
  // back end writes here even from its destructor, so the engine has to be reset before this goes
  // out of scope.
  std::vector<std::string> log;
  AudioSystem::Of(engine()).SetBackend(std::make_unique<LoggingBackend>(log));
  AudioSource* s = MakeSource("Music");
  s->clip = Clip("track", 10);
  // Watches the clip without owning it; a shared_ptr here would keep the clip alive and defeat the
  // last check.
  std::weak_ptr<const AudioClip> track = s->clip;
  s->Play();
  s->PlayOneShot(Clip("horn", 5));
  engine_.reset();  // objects and the service go in the engine's own order
  // A real back end would go on mixing a voice nobody stops; every one ends before the back end does.
  EXPECT_THAT(log, testing::ElementsAre("start 1 track", "start 2 horn", "stop 1", "stop 2", "gone"));
  EXPECT_TRUE(track.expired()) << "nothing keeps a clip alive once its engine is gone";
}

}  // namespace
