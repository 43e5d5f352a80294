// Clips from the content's sounds/ folder or the synthesised bank, and the silent stand-ins when neither
// serves.
#include <gmock/gmock.h>

#include <cstring>
#include <fstream>

#include "platform/audio/audio.h"
#include "platform/render/sprite.h"
#include "support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioClip;

// A 16-bit PCM WAV file of `frames` frames.
std::vector<char> Wav(int rate, int channels, int frames) {
  // Two bytes for each sample: 11025 mono frames make 22050 bytes.
  const uint32_t data = static_cast<uint32_t>(frames * channels * 2);
  std::vector<char> b;
  b.reserve(44 + data);  // header + samples; reserving also spares GCC 12 a false -Wstringop-overflow
  // Copies exactly four characters, which is why the "fmt " tag needs its space.
  auto str = [&](const char* s) { b.insert(b.end(), s, s + 4); };
  // WAV numbers are stored with the lowest byte first, whatever the byte order of the machine.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  // The RIFF size leaves out its own tag and size field, 8 bytes, so the 44-byte header counts as
  // 36.
  str("RIFF"); u32(36 + data); str("WAVE");
  str("fmt "); u32(16); u16(1); u16(static_cast<uint16_t>(channels)); u32(static_cast<uint32_t>(rate));
  // Bytes per second, bytes per frame and bits per sample; they have to agree with the rate and
  // channels above.
  u32(static_cast<uint32_t>(rate * channels * 2)); u16(static_cast<uint16_t>(channels * 2)); u16(16);
  str("data"); u32(data);
  for (int i = 0; i < frames * channels; ++i) u16(static_cast<uint16_t>(i % 2 ? 8000 : -8000));
  return b;
}

class AudioClipTest : public testsupport::EngineTest {
 protected:
  AudioClipTest() {
    // Opening a file for writing does not create its folder, so the folder has to exist before
    // Write is called.
    fs::create_directories(content_.path() / "sounds");
    engine::SetContentDirectory(content_.path());
  }
  // The content directory is set for the whole program, so it is cleared for the tests that
  // follow. This body runs before content_ is destroyed.
  ~AudioClipTest() override { engine::SetContentDirectory({}); }
  void Write(const std::string& relative, const std::vector<char>& bytes) {
    // Binary mode keeps bytes that look like line ends unchanged. The stream is a temporary, so
    // the file is closed before the call returns.
    std::ofstream(content_.path() / relative, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  testsupport::TempDir content_;
};

// Length is frames over rate, not samples: 88200 stereo frames at 44100 last 2 s.
TEST_F(AudioClipTest, WavFilesLoadWithTheirLength) {
  Write("sounds/Click.wav", Wav(22050, 1, 11025));
  Write("sounds/explosion.wav", Wav(44100, 2, 88200));
  struct Case {
    const char* name;
    float seconds;
  } cases[] = {{"Click", 0.5f}, {"explosion", 2.0f}};
  for (const auto& c : cases) {
    auto clip = AudioClip::Load(c.name, 9);
    EXPECT_EQ(clip->name, c.name);
    EXPECT_NEAR(clip->duration, c.seconds, 1e-3f) << c.name;
    EXPECT_FALSE(clip->silent());
  }
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(AudioClipTest, WhatCannotBeReadIsSilenceOfTheGivenLength) {
  Write("sounds/Broken.wav", {'R', 'I', 'F', 'F', 0, 0});
  // A readable recording just outside sounds/, so "../secret" is turned down for its name and not
  // for want of a file.
  Write("secret.wav", Wav(8000, 1, 800));
  struct Case {
    const char* name;
    // A missing recording is normal and stays quiet, while a damaged file or a bad name gives
    // exactly one warning.
    bool warns;
  } cases[] = {{"NoSuchSound", false}, {"Broken", true}, {"../secret", true}, {"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    auto clip = AudioClip::Load(c.name, 1.25f);
    EXPECT_TRUE(clip->silent());
    EXPECT_FLOAT_EQ(clip->duration, 1.25f);
    int warnings = 0;
    for (const auto& l : log_.lines()) warnings += l.level == engine::LogLevel::Warning;
    EXPECT_EQ(warnings, c.warns ? 1 : 0);
  }
  // A negative length becomes 0.
  EXPECT_EQ(AudioClip::Silent("x", -3)->duration, 0);
}

TEST_F(AudioClipTest, TheServiceLoadsEachNameOnce) {
  Write("sounds/Coins.wav", Wav(8000, 1, 400));
  auto& audio = engine::AudioSystem::Of(engine());
  auto a = audio.LoadClip("Coins");
  auto b = audio.LoadClip("Coins");
  EXPECT_EQ(a, b);
  auto missing = audio.LoadClip("Nothing", 2);
  // Cleared after the first miss, so a line found below could come only from the second request.
  log_.Clear();
  EXPECT_EQ(audio.LoadClip("Nothing", 2), missing);
  EXPECT_TRUE(log_.lines().empty()) << "a missing file is reported once";
}

TEST_F(AudioClipTest, ARecordingWinsOverAPatchAndAnUnknownNameIsSilent) {
  std::string error;
  auto bank = engine::ParseSoundBank(
      {{"a.json", R"({"clips": {"beep": {"layers": [{"length": 0.3}]}, "boom": {"layers": [{"length": 0.7}]}}})"}}, error);
  ASSERT_TRUE(bank) << error;
  // A recording of "boom", written by the game's own WAV writer.
  const auto recorded = AudioClip::FromSamples("boom", 22050, 1, std::vector<float>(22050, 0.25f));
  ASSERT_TRUE(engine::WriteWav(*recorded, content_.path() / "sounds" / "boom.wav", error)) << error;

  auto& audio = engine::AudioSystem::Of(engine());
  audio.SetBank(std::make_shared<const engine::SoundBank>(std::move(*bank)));
  struct Case {
    const char* name;
    float seconds;
    bool silent;
  } cases[] = {{"beep", 0.3f, false}, {"boom", 1.0f, false}, {"missing", 0.5f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 0.5 is the length to fall back on; only "missing" may end up with it.
    const auto clip = audio.LoadClip(c.name, 0.5f);
    EXPECT_NEAR(clip->duration, c.seconds, 0.001f);
    EXPECT_EQ(clip->silent(), c.silent);
    // Asked again without a length, the service still returns the first clip, so the first request
    // settles it.
    EXPECT_EQ(audio.LoadClip(c.name).get(), clip.get()) << "loaded once";
  }
  EXPECT_NEAR(audio.LoadClip("boom")->samples[0], 0.25f, 0.001f) << "the recording round-trips";
  // The writer does not create a missing folder; it returns false and puts the reason in error.
  EXPECT_FALSE(engine::WriteWav(*recorded, content_.path() / "no-such-dir" / "x.wav", error));
  EXPECT_THAT(error, testing::HasSubstr("cannot be written"));
}

}  // namespace
