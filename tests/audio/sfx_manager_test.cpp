// The sound managers over the silent back end: the rings of sources, looping and stopping, the stored
// "SFX" and "Music" settings, and the music fades.
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/GameSFXManager.h"
#include "audio/RandomClip.h"
#include "audio/SFXManager.h"
#include "platform/audio/audio.h"
#include "platform/core/settings.h"
#include "support/engine_fixture.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::Vec3;
using ironrace::GameSFXManager;
using ironrace::SFXManager;

// Records plays on a silent back end instead of sounding them. A usual test makes a manager, steps
// once so that it starts, clears the record, then calls the manager and reads the events. The
// stored settings are shared, so tests that depend on them set them before that first step.
class SoundManagers : public testsupport::EngineTest {
 protected:
  // The silent back end is in place before any manager or source is made; the fixture keeps a
  // reference and does not own it.
  SoundManagers() : played_(engine::AudioSystem::Of(engine()).UseSilent(64)) {}

  // A manager of kind M with `ring` 2D sources (and as many positioned ones for the battle's), the
  // music, the ambient source and the rows "Click" (volume 0.5) and "Boom" (volume 0.8).
  template <class M>
  M* Make(int ring = 3) {
    auto* root = engine().CreateObject("Sound");
    M* m = root->template AddComponent<M>();
    auto source = [&](const char* name) { return engine().CreateObject(name, root)->AddComponent<AudioSource>(); };
    for (int i = 0; i < ring; ++i) m->Sources.push_back(source("Source"));
    // Compiled only for the battle's manager, which has the positioned ring and the variant rows.
    // "empty" is a known code without clips, a different miss from an unknown code.
    if constexpr (std::is_same_v<M, GameSFXManager>) {
      for (int i = 0; i < ring; ++i) m->Sources3D.push_back(source("Source3D"));
      m->MultiSoundEffects = {{"bullet", {Clip("bullet1"), Clip("bullet2")}, 0.3f}, {"empty", {}, 1}};
    }
    m->Music = source("Music");
    m->Ambient = source("Ambient");
    m->SoundEffects = {{"Click", Clip("click"), 0.5f}, {"Boom", Clip("boom"), 0.8f}};
    return m;
  }
  static std::shared_ptr<const AudioClip> Clip(const std::string& name) { return AudioClip::Silent(name, 2); }
  static engine::Settings& Stored() { return engine::Settings::Shared(); }
  // Returns a copy, so a list taken earlier does not grow with later plays.
  std::vector<engine::PlayEvent> Played() { return played_.events(); }

  engine::SilentAudioBackend& played_;
};

// One way to play through a ring. The calls differ in their arguments, hence the functions; `ring`
// returns a reference so that the test can tell by address which ring it has.
struct RingCase {
  const char* what;
  std::function<void(GameSFXManager&, const Vec3&)> play;
  std::function<std::vector<AudioSource*>&(GameSFXManager&)> ring;
  float volume;
};

TEST_F(SoundManagers, RingsReuseTheirFirstSourceForTheFourthSound) {
  const RingCase cases[] = {
      {"2D", [](GameSFXManager& m, const Vec3&) { m.PlayClip("Boom"); },
       [](GameSFXManager& m) -> std::vector<AudioSource*>& { return m.Sources; }, 0.8f},
      {"positioned", [](GameSFXManager& m, const Vec3& p) { m.Play3DClip("Boom", p); },
       [](GameSFXManager& m) -> std::vector<AudioSource*>& { return m.Sources3D; }, 0.8f},
      {"positioned, random variant", [](GameSFXManager& m, const Vec3& p) { m.Play3DClipRandom("bullet", p); },
       [](GameSFXManager& m) -> std::vector<AudioSource*>& { return m.Sources3D; }, 0.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* m = Make<GameSFXManager>();
    Step();
    // Drops anything recorded while the manager started, so that the counts below hold just this
    // test's sounds.
    played_.Clear();
    auto& ring = c.ring(*m);
    for (int i = 0; i < 4; ++i) {
      // These misses come before each real sound. If one of them moved a ring, the sources would
      // no longer follow in the order 0, 1, 2, 0.
      m->PlayClip("NoSuchCode");  // plays nothing and leaves the rings where they are
      m->Play3DClip("NoSuchCode", Vec3{});
      m->Play3DClipRandom("empty", Vec3{});
      c.play(*m, Vec3{static_cast<float>(i), 0, 0});
    }
    const auto ev = Played();
    ASSERT_EQ(ev.size(), 4u);
    // Three sources and four sounds: the fourth wraps to source 0, even though the first may still
    // be playing there.
    const uint64_t expected[] = {ring[0]->id(), ring[1]->id(), ring[2]->id(), ring[0]->id()};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(ev[i].sourceId, expected[i]) << "sound " << i;
      EXPECT_FLOAT_EQ(ev[i].volume, c.volume);
      // Compares addresses, not contents: positions are checked for the positioned ring alone.
      if (&ring == &m->Sources3D) {
        EXPECT_EQ(ev[i].position, Vec3(static_cast<float>(i), 0, 0)) << "the source moved to the sound";
      }
    }
    EXPECT_TRUE(ev[0].clip == "boom" || ev[0].clip == "bullet1" || ev[0].clip == "bullet2") << ev[0].clip;
    // The manager goes before the next case makes its own, and the step lets the destruction
    // finish.
    engine().Destroy(&m->object());
    Step();
  }
}

TEST_F(SoundManagers, RandomVariantsDrawEveryClipOfTheirRow) {
  auto* m = Make<GameSFXManager>();
  Step();
  played_.Clear();
  int first = 0, second = 0;
  for (int i = 0; i < 60; ++i) {
    m->Play3DClipRandom("bullet", Vec3{});
    first += played_.last()->clip == "bullet1";
    second += played_.last()->clip == "bullet2";
  }
  // Together they must make 60, so no call stayed silent or played another clip.
  EXPECT_EQ(first + second, 60);
  // With two equally likely clips about 30 of each are expected; more than 10 leaves wide room for
  // chance and still catches a clip that is hardly ever drawn.
  EXPECT_GT(first, 10);
  EXPECT_GT(second, 10);
}

TEST_F(SoundManagers, OneShotsLayOverTheNextSourceWithoutMovingTheRing) {
  auto* m = Make<SFXManager>();
  Step();
  played_.Clear();
  // The one-shot uses source 0 and leaves the index at 0, so the next PlayClip gets source 0 as
  // well and only then moves the index to 1.
  m->PlayClipOneShot("Click");
  m->PlayClip("Boom");
  const auto ev = Played();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_TRUE(ev[0].oneShot);
  EXPECT_FLOAT_EQ(ev[0].volume, 0.5f);
  EXPECT_EQ(ev[0].sourceId, m->Sources[0]->id());
  EXPECT_EQ(ev[1].sourceId, m->Sources[0]->id()) << "the ring did not advance";
  EXPECT_EQ(m->curAS, 1);
}

TEST_F(SoundManagers, DelayedPlayWaitsItsSeconds) {
  auto* m = Make<SFXManager>();
  Step();
  played_.Clear();
  m->PlayClip("Click", 0.5f);
  // Checked at 0.45 s and again at 0.55 s, on either side of the 0.5 s delay, so the length of a
  // frame does not decide the result.
  StepSeconds(0.45f);
  EXPECT_EQ(played_.playCount(), 0u);
  StepSeconds(0.1f);
  ASSERT_EQ(played_.playCount(), 1u);
  EXPECT_EQ(played_.last()->clip, "click");
}

TEST_F(SoundManagers, StopEndsOnlyLoopingSoundsAndClearsTheirLoop) {
  struct Case {
    const char* what;
    bool battle;
  } cases[] = {{"menu", false}, {"battle", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cast gives both branches the same pointer type, which the conditional needs.
    SFXManager* m = c.battle ? static_cast<SFXManager*>(Make<GameSFXManager>()) : Make<SFXManager>();
    // Null for the menu's manager, which has no positioned ring; the later checks of Sources3D
    // depend on it.
    auto* game = dynamic_cast<GameSFXManager*>(m);
    Step();
    // A bool as second argument means looping, while a float is a delay: PlayClip("Click", 0.5f)
    // waits half a second.
    m->PlayClip("Boom", true);   // source 0, looping
    m->PlayClip("Click", false); // source 1
    if (game) game->Play3DClip("Boom", true, {5, 0, 0});
    EXPECT_TRUE(m->Sources[0]->loop);
    EXPECT_FALSE(m->Sources[1]->loop);
    m->Stop();
    EXPECT_FALSE(m->Sources[0]->isPlaying());
    EXPECT_FALSE(m->Sources[0]->loop);
    // The sound that does not loop is left to play to its end.
    EXPECT_TRUE(m->Sources[1]->isPlaying());
    if (game) {
      EXPECT_FALSE(game->Sources3D[0]->isPlaying());
      EXPECT_FALSE(game->Sources3D[0]->loop);
    }
    engine().Destroy(&m->object());
    Step();
  }
}

TEST_F(SoundManagers, PauseHoldsTheEffectsButNotTheMusic) {
  auto* m = Make<GameSFXManager>();
  Step();
  // Make gives the music source no clip, so the test sets one and starts it by hand.
  m->Music->clip = Clip("track");
  m->Music->Play();
  m->PlayClip("Boom");
  m->Play3DClip("Boom", {1, 0, 0});
  m->PauseAllAudio();
  EXPECT_TRUE(m->Sources[0]->isPaused());
  EXPECT_TRUE(m->Sources3D[0]->isPaused());
  EXPECT_TRUE(m->Music->isPlaying());
  m->UnPauseAllAudio();
  EXPECT_TRUE(m->Sources[0]->isPlaying());
  EXPECT_TRUE(m->Sources3D[0]->isPlaying());
}

TEST_F(SoundManagers, StartMutesByTheStoredSettings) {
  struct Case {
    const char* what;
    int sfx, music;  // -1: never stored
    bool effectsMuted, musicMuted;
  } cases[] = {
      {"nothing stored: both on", -1, -1, false, false},
      {"effects off", 0, 1, true, false},
      {"music off", 1, 0, false, true},
      {"both off", 0, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the values of the case before would remain, and the case with nothing stored
    // would not test the defaults.
    Stored().DeleteAll();
    if (c.sfx >= 0) Stored().SetInt("SFX", c.sfx);
    if (c.music >= 0) Stored().SetInt("Music", c.music);
    auto* m = Make<GameSFXManager>();
    Step();
    // A copy, so adding the other sources here leaves the manager's own ring as it was.
    std::vector<AudioSource*> effects = m->Sources;
    effects.insert(effects.end(), m->Sources3D.begin(), m->Sources3D.end());
    effects.push_back(m->Ambient);
    for (auto* s : effects) EXPECT_EQ(s->mute, c.effectsMuted) << s->object().name;
    EXPECT_EQ(m->Music->mute, c.musicMuted);
    EXPECT_EQ(m->Muted(), c.effectsMuted);
    engine().Destroy(&m->object());
    Step();
  }
}

TEST_F(SoundManagers, TogglesFlipTheStoredSettingsForThisAndTheNextScene) {
  auto* menu = Make<SFXManager>();
  Step();
  std::vector<bool> heard;
  menu->OnSFXToggled.push_back([&](bool on) { heard.push_back(on); });

  menu->ToggleSFX();
  // The default of -1 tells a stored 0 from a setting that was not written.
  EXPECT_EQ(Stored().GetInt("SFX", -1), 0);
  EXPECT_TRUE(menu->Sources[0]->mute);
  EXPECT_TRUE(menu->Ambient->mute);
  EXPECT_FALSE(menu->Music->mute) << "the music has its own setting";
  menu->ToggleMusic();
  EXPECT_EQ(Stored().GetInt("Music", -1), 0);
  EXPECT_TRUE(menu->Music->mute);
  // One entry after two toggles: switching the music does not call the effects' listeners.
  EXPECT_EQ(heard, std::vector<bool>{false});

  // The battle scene's manager starts with what the menu stored, and toggles its positioned sounds too.
  auto* battle = Make<GameSFXManager>();
  Step();
  EXPECT_TRUE(battle->Sources3D[0]->mute);
  EXPECT_TRUE(battle->Music->mute);
  // The stored value was 0 from the menu's toggle, so this flip writes 1 and unmutes both rings.
  battle->ToggleSFX();
  EXPECT_EQ(Stored().GetInt("SFX", -1), 1);
  EXPECT_FALSE(battle->Sources3D[0]->mute);
  EXPECT_FALSE(battle->Sources[0]->mute);
  EXPECT_FALSE(battle->Ambient->mute);

  // The toggle flips the stored value, not the menu's own state. Its sources are still muted from
  // the first toggle, yet it reports off again, because the battle's manager had set the value to
  // 1.
  menu->ToggleSFX();  // SFX was 1 again: now off
  EXPECT_EQ(heard, (std::vector<bool>{false, false}));
  menu->MuteMusic(true);
  EXPECT_FALSE(menu->Music->mute) << "MuteMusic takes whether music is on";
}

TEST_F(SoundManagers, TheBattleManagerKeepsTheMenuInstanceSlot) {
  auto* menu = Make<SFXManager>();
  auto* battle = Make<GameSFXManager>();
  // Checked without a step, so both slots are filled as soon as the components are added.
  EXPECT_EQ(SFXManager::Instance(), menu);
  EXPECT_EQ(GameSFXManager::Instance(), battle);
  engine().Destroy(&battle->object());
  Step();
  // Destroying the battle's manager empties its own slot and leaves the menu's alone.
  EXPECT_EQ(GameSFXManager::Instance(), nullptr);
  EXPECT_EQ(SFXManager::Instance(), menu);
}

TEST_F(SoundManagers, MusicFadesInToAFifthAndOutToSilenceInAboutAFifthOfASecond) {
  // At 1 per second a fifth takes 0.2 s, so by 0.3 s both fades are over. Fading in may overshoot
  // slightly, while fading out must stop at exactly 0.
  struct Case {
    const char* what;
    float from;
    bool fadeIn;
    float low, high;  // volume range after 0.3 s
  } cases[] = {
      {"in from silence", 0, true, 0.2f, 0.2f + 0.021f},  // may end one physics step above 0.2
      {"out from a fifth", 0.2f, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* m = Make<SFXManager>();
    Step();
    m->Music->volume = c.from;
    c.fadeIn ? m->FadeInMusic() : m->FadeMusic();
    StepSeconds(0.1f);
    // Both fades pass the middle at this time, 0 rising to 0.1 and 0.2 falling to 0.1, so one
    // check serves both.
    EXPECT_NEAR(m->Music->volume, 0.1f, 0.025f) << "1 per second of physics steps";
    StepSeconds(0.2f);
    EXPECT_GE(m->Music->volume, c.low);
    EXPECT_LE(m->Music->volume, c.high);
    // Half a second more must not change the volume at all; a fade still running would show here.
    const float settled = m->Music->volume;
    StepSeconds(0.5f);
    EXPECT_EQ(m->Music->volume, settled) << "the fade has ended";
    engine().Destroy(&m->object());
    Step();
  }
}

TEST_F(SoundManagers, AManagerWithoutSourcesPlaysNothing) {
  // With both rings empty there is no valid index, so a call that wrapped or read its index
  // without checking the size would fail here.
  auto* m = Make<GameSFXManager>(0);
  Step();
  played_.Clear();
  m->PlayClip("Boom");
  m->PlayClip("Boom", true);
  m->PlayClipOneShot("Boom");
  m->Play3DClip("Boom", {0, 0, 0});
  m->Play3DClip("Boom", true, {0, 0, 0});
  m->Play3DClipRandom("bullet", {0, 0, 0});
  m->Stop();
  EXPECT_EQ(played_.playCount(), 0u);
}

TEST_F(SoundManagers, ARandomClipStartedWithEffectsOffStaysSilentForItsScene) {
  struct Case {
    const char* what;
    int sfx;
    std::vector<std::shared_ptr<const AudioClip>> clips;
    bool plays;
  } cases[] = {
      {"effects on", 1, {Clip("gun1"), Clip("gun2")}, true},
      {"effects off when it started", 0, {Clip("gun1"), Clip("gun2")}, false},
      {"no clips", 1, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Stored before the step that starts the components, since the case is about the setting at
    // that moment.
    Stored().SetInt("SFX", c.sfx);
    auto* menu = Make<SFXManager>();
    auto* gun = engine().CreateObject("Gun");
    gun->AddComponent<AudioSource>();
    auto* random = gun->AddComponent<ironrace::RandomClip>();
    random->Clips = c.clips;
    Step();
    // Flips the stored 0 to 1. The gun must stay silent even so, which shows that it keeps what it
    // found when it started.
    if (c.sfx == 0) menu->ToggleSFX();  // switched back on: the gun's own source is not the manager's
    played_.Clear();
    random->Play();
    // ASSERT, because the next line reads the last event, which exists only if something was
    // played.
    ASSERT_EQ(played_.playCount(), c.plays ? 1u : 0u);
    if (c.plays) EXPECT_THAT(played_.last()->clip, testing::AnyOf("gun1", "gun2"));
    engine().Destroy(gun);
    engine().Destroy(&menu->object());
    Step();
  }
}

}  // namespace
