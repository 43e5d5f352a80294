// The SDL back end on SDL's dummy driver: it opens, mixes and ends voices without sound hardware, and a
// driver that cannot start leaves the game silent but playing.
#include <gmock/gmock.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/audio/audio.h"
#include "support/engine_fixture.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::AudioSystem;
using engine::SdlAudioBackend;

std::shared_ptr<const AudioClip> Tone(float seconds) {
  const int rate = 8000;
  std::vector<float> s(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(static_cast<float>(i) * 0.2f);
  return AudioClip::FromSamples("tone", rate, 1, s);
}

// Waits (without asserting on speed) until `done` holds or a generous limit passes.
template <class F>
bool WaitFor(F done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

class SdlBackendTest : public testsupport::EngineTest {
 protected:
  void UseDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
  ~SdlBackendTest() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(SdlBackendTest, DummyDriverOpensOnFirstSoundAndMixes) {
  UseDriver("dummy");
  SdlAudioBackend& sdl = AudioSystem::Of(engine()).UseSdl();
  EXPECT_FALSE(sdl.isOpen()) << "opened lazily";

  auto* source = engine().CreateObject("Music")->AddComponent<AudioSource>();
  source->clip = Tone(0.2f);
  source->Play();
  ASSERT_TRUE(sdl.isOpen());
  EXPECT_EQ(sdl.driver(), "dummy");
  EXPECT_EQ(sdl.voiceCount(), 1u);
  EXPECT_TRUE(WaitFor([&] { return sdl.framesMixed() > 0; }));

  // The mixer drops a finished voice by itself; the source ends it by frame time.
  EXPECT_TRUE(WaitFor([&] { return sdl.voiceCount() == 0; }));
  StepSeconds(0.25f);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SdlBackendTest, StoppedAndLoopingVoices) {
  UseDriver("dummy");
  SdlAudioBackend& sdl = AudioSystem::Of(engine()).UseSdl();
  auto* source = engine().CreateObject("Engine")->AddComponent<AudioSource>();
  source->clip = Tone(0.05f);
  source->loop = true;
  source->Play();
  source->PlayOneShot(Tone(5));
  EXPECT_EQ(sdl.voiceCount(), 2u);
  const uint64_t before = sdl.framesMixed();
  ASSERT_TRUE(WaitFor([&] { return sdl.framesMixed() > before + 8000; }));
  EXPECT_EQ(sdl.voiceCount(), 2u) << "a looping voice outlasts its clip";
  source->Stop();
  EXPECT_EQ(sdl.voiceCount(), 0u);
}

TEST_F(SdlBackendTest, ADriverThatCannotStartFallsBackToSilence) {
  UseDriver("no-such-driver");
  SdlAudioBackend& sdl = AudioSystem::Of(engine()).UseSdl();
  auto* source = engine().CreateObject("Music")->AddComponent<AudioSource>();
  source->clip = Tone(1);
  source->Play();
  source->Play();
  EXPECT_FALSE(sdl.isOpen());
  EXPECT_TRUE(sdl.openFailed());
  EXPECT_TRUE(source->isPlaying()) << "the game plays on";
  EXPECT_EQ(log_.Count("sound is off"), 1) << "warned once";
}

}  // namespace
