// Synthesised sounds: notes, what a patch renders (pitch, glides, filters, repeats, loops), songs, the
// bank's refusals of bad data, and which source a clip name is loaded from.
#include <gmock/gmock.h>

#include <cmath>
#include <fstream>

#include "platform/audio/audio.h"
#include "platform/core/content.h"
#include "support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::ClipPatch;
using engine::FilterKind;
using engine::SynthLayer;
using engine::Wave;

// Left channel of a clip.
std::vector<float> Left(const AudioClip& c) {
  // Samples are interleaved stereo: frame i has its left value at 2 * i and its right one at 2 * i
  // + 1, so the result holds one value per frame.
  std::vector<float> out(c.frames());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = c.samples[i * 2];
  return out;
}

// Upward zero crossings of samples [from, to): the pitch of a plain wave, in cycles.
int Crossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
  int n = 0;
  // Starts at 1 at the earliest, because each sample is compared with the one before it. Only
  // steps from below zero to zero or above count, which gives one per cycle; a wave that begins at
  // zero has no crossing for its first rise.
  for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, s.size()); ++i) n += s[i - 1] < 0 && s[i] >= 0;
  return n;
}

// Energy of the sample-to-sample differences: high where the sound is bright.
double Brightness(const std::vector<float>& s) {
  double e = 0;
  for (std::size_t i = 1; i < s.size(); ++i) e += (s[i] - s[i - 1]) * (s[i] - s[i - 1]);
  return e / static_cast<double>(s.size());
}

double Energy(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double e = 0;
  // A plain sum, not a mean, so two results compare fairly only over windows of equal length.
  // Halving the level quarters it.
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) e += s[i] * s[i];
  return e;
}

ClipPatch One(SynthLayer l) {
  // The patch's own length and loop flag keep their defaults, so the clip lasts as long as its
  // layer sounds.
  ClipPatch p;
  p.layers.push_back(l);
  return p;
}

TEST(Notes, NamesGiveTheirEqualTemperedFrequency) {
  // A note is a capital A to G, an optional # or b, and a single octave digit. The refused rows
  // each break one part: an unknown letter, no octave, two digits, a small letter. Pitch is
  // counted from A4 = 440 Hz, twelve equal steps to the octave: C4 lies nine steps lower, 440 *
  // 2^(-9/12) = 261.63.
  struct Case {
    const char* note;
    float hz;  // 0: no note
  } cases[] = {
      {"A4", 440}, {"A3", 220}, {"C4", 261.63f}, {"F#3", 185.0f}, {"Bb2", 116.54f}, {"E1", 41.2f}, {"G#3", 207.65f},
      {"H4", 0},   {"C", 0},    {"C44", 0},      {"c4", 0},       {"", 0},          {"A#", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    const auto f = engine::NoteFrequency(c.note);
    if (c.hz == 0) {
      EXPECT_FALSE(f.has_value());
    } else {
      ASSERT_TRUE(f.has_value());
      EXPECT_NEAR(*f, c.hz, 0.05f);
    }
  }
}

TEST(Patches, RenderWhatTheyDescribe) {
  const std::size_t rate = engine::kSynthRate;
  // The base that the glide, limiter and loop checks copy and alter, so a change here shifts their
  // expected numbers too.
  SynthLayer tone{.wave = Wave::Sine, .freq = 440, .length = 1, .attack = 0.001f, .curve = 1};
  {
    SCOPED_TRACE("a 440 Hz sine crosses zero 440 times a second");
    const auto s = Left(*engine::RenderPatch("tone", One(tone)));
    EXPECT_EQ(s.size(), rate);
    EXPECT_NEAR(Crossings(s, 0, rate), 440, 2);
  }
  {
    SCOPED_TRACE("a glide from 200 to 800 Hz ends two octaves up");
    SynthLayer glide = tone;
    glide.freq = 200;
    glide.to = 800;
    const auto s = Left(*engine::RenderPatch("glide", One(glide)));
    // The counts are the rate summed over each window: 200 * (4^0.1 - 1) / ln 4 is about 21.5, and
    // 200 * (4 - 4^0.9) / ln 4 about 75. A glide rising by equal Hz per second would give 77 in
    // the last tenth, outside the tolerance.
    const int first = Crossings(s, 0, rate / 10), last = Crossings(s, rate - rate / 10, rate);
    // f(t) = 200 * 4^t: about 21 cycles in the first tenth of a second, 75 in the last.
    EXPECT_NEAR(first, 21.5, 1.5);
    EXPECT_NEAR(last, 75, 1.5);
  }
  {
    SCOPED_TRACE("a lowpass darkens noise, a highpass brightens it");
    SynthLayer noise{.wave = Wave::Noise, .length = 0.5f, .attack = 0, .hold = 0.5f, .seed = 4};
    // Both copies keep the seed, so all three clips start from the same noise and differ only by
    // their filter.
    SynthLayer low = noise, high = noise;
    low.filter = FilterKind::Lowpass;
    low.cutoff = 500;
    high.filter = FilterKind::Highpass;
    high.cutoff = 6000;
    const auto plain = Left(*engine::RenderPatch("n", One(noise)));
    const auto dark = Left(*engine::RenderPatch("l", One(low)));
    const auto bright = Left(*engine::RenderPatch("h", One(high)));
    // Compare the shape, not the level: each is normalised by its own energy.
    auto shape = [&](const std::vector<float>& s) { return Brightness(s) / Energy(s, 0, s.size()) * s.size(); };
    // shape() divides the squared differences by the squared samples. Scaling a clip by g
    // multiplies both by g * g, which cancels, so a filter cannot pass merely by making the noise
    // quieter or louder.
    EXPECT_LT(shape(dark), shape(plain) / 10);
    EXPECT_GT(shape(bright), shape(plain));
  }
  {
    SCOPED_TRACE("repeats sound apart, each quieter by fadeEach");
    SynthLayer shot{.wave = Wave::Noise, .length = 0.05f, .attack = 0.0005f, .curve = 2, .repeat = 3, .every = 0.1f,
                    .fadeEach = 0.5f};
    const auto s = Left(*engine::RenderPatch("burst", One(shot)));
    // The shots start at 0, 0.1 and 0.2 s, and the last one rings for 0.05 s, hence 0.25 s in all.
    // The energy windows below cover exactly those three stretches.
    EXPECT_NEAR(static_cast<double>(s.size()) / rate, 0.25, 0.001);
    const double e0 = Energy(s, 0, rate / 20), e1 = Energy(s, rate / 10, rate / 10 + rate / 20),
                 e2 = Energy(s, rate / 5, rate / 5 + rate / 20);
    EXPECT_GT(e2, 0);
    EXPECT_NEAR(e1 / e0, 0.25, 0.08);  // half the level is a quarter of the energy
    EXPECT_NEAR(e2 / e1, 0.25, 0.08);
    // The ten samples left out at either end allow for rounding where a shot stops and the next
    // begins.
    EXPECT_EQ(Energy(s, rate / 20 + 10, rate / 10 - 10), 0) << "silence between the shots";
  }
  {
    SCOPED_TRACE("the same patch renders the same samples; loud layers are limited");
    SynthLayer loud = tone;
    // A square wave at four times full level would go far past 1. The peak has to come out at 0.98
    // or less, yet above 0.9, so limiting may not simply make the sound quiet.
    loud.gain = 4;
    loud.wave = Wave::Square;
    const auto a = engine::RenderPatch("a", One(loud)), b = engine::RenderPatch("b", One(loud));
    EXPECT_EQ(a->samples, b->samples);
    float peak = 0;
    for (float v : a->samples) peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, 0.98f + 1e-6f);
    EXPECT_GT(peak, 0.9f);
  }
  {
    SCOPED_TRACE("a loop is exactly its length and what rings past its end sounds at its start");
    SynthLayer ring = tone;
    ring.start = 0.4f;
    ring.length = 0.3f;  // ends at 0.7 s, past the loop's 0.5 s
    ClipPatch loop = One(ring);
    loop.length = 0.5f;
    loop.loop = true;
    // The layer sounds from 0.4 to 0.7 s. The 0.2 s beyond the loop's end are added at its start,
    // so 0 to 0.2 s is heard and 0.2 to 0.4 s stays silent; the checks look at the first tenth and
    // at 0.2 to 0.3 s.
    const auto s = Left(*engine::RenderPatch("loop", loop));
    EXPECT_EQ(s.size(), rate / 2);
    EXPECT_GT(Energy(s, 0, rate / 10), 0) << "the tail was folded onto the start";
    EXPECT_EQ(Energy(s, rate / 5, rate / 5 + rate / 10), 0);
  }
}

TEST(Songs, PlayTheirPatternsOverExactlyTheirBars) {
  engine::Song song;
  song.bpm = 120;
  song.stepsPerBeat = 2;
  song.beatsPerBar = 4;
  song.bars = 2;  // 16 steps of 0.25 s: 4 s
  // A layer length of 0 leaves the duration to the note: one step for a plain note, longer where
  // "-" holds it. The pitch also comes from the note, so the same 440 Hz layer plays A5 at 880 Hz.
  song.instruments["beep"].layers.push_back({.wave = Wave::Sine, .freq = 440, .length = 0, .attack = 0.001f, .curve = 1});
  // One bar, repeated.
  song.tracks.push_back({.instrument = "beep", .notes = "A4 . . . A5 - . .", .gain = 1, .pan = -1});
  const auto clip = engine::RenderSong("song", song);
  ASSERT_EQ(clip->frames(), static_cast<std::size_t>(4 * engine::kSynthRate));
  // 60 / 120 s per beat over 2 steps is 0.25 s, a quarter of the sample rate. A4 then makes 440 *
  // 0.25 = 110 cycles in a step, and A5 held for two steps 880 * 0.5 = 440.
  const std::size_t step = engine::kSynthRate / 4;
  const auto left = Left(*clip);
  double right = 0;
  for (std::size_t i = 0; i < clip->frames(); ++i) right += std::abs(clip->samples[i * 2 + 1]);
  EXPECT_EQ(right, 0) << "panned wholly left";
  EXPECT_NEAR(Crossings(left, 0, step), 110, 2) << "A4 for a step";
  EXPECT_EQ(Energy(left, step + 10, 4 * step), 0) << "rests";
  EXPECT_NEAR(Crossings(left, 4 * step, 6 * step), 440, 2) << "A5 an octave up, held a second step";
  EXPECT_EQ(Energy(left, 6 * step + 10, 8 * step), 0);
  EXPECT_NEAR(Crossings(left, 8 * step, 9 * step), 110, 2) << "the bar repeats";

  // A note that rings past the song's end sounds at its start, so the loop has no seam.
  song.instruments["beep"].layers[0].length = 0.5f;
  // The pattern fills one bar of eight steps, so the note falls on steps 7 and 15. At 0.5 s it
  // rings for two steps: the one on step 15 runs from 3.75 to 4.25 s, and its last 0.25 s lands on
  // step 0. Steps 1 to 6 stay silent.
  song.tracks[0].notes = ". . . . . . . A4";
  const auto wrapped = Left(*engine::RenderSong("wrapped", song));
  EXPECT_GT(Energy(wrapped, 0, step - 10), 0);
  EXPECT_EQ(Energy(wrapped, step + 10, 7 * step), 0);
}

TEST(SoundBank, RefusesBadDataNamingTheFileAndField) {
  const std::string good = R"({"clips": {"beep": {"layers": [{"wave": "sine"}]}}})";
  // Each row gives its texts and how the message must begin: the file, then the path to the field,
  // then what was wrong. In the pattern row one bar has 16 steps by default, and "C4 . ." makes 3,
  // which do not divide 16.
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    const char* error;
  } cases[] = {
      {"not JSON", {"{"}, "a.json: not valid JSON"},
      {"an unknown wave", {R"({"clips": {"beep": {"layers": [{"wave": "organ"}]}}})"},
       "a.json: clips.beep.layers[0].wave must be one of sine, square, saw, triangle, noise (found \"organ\")"},
      {"a frequency out of range", {R"({"clips": {"beep": {"layers": [{"freq": -5}]}}})"},
       "a.json: clips.beep.layers[0].freq must be a number from 0 to 20000 (found -5)"},
      {"a patch without layers", {R"({"clips": {"beep": {"layers": []}}})"},
       "a.json: clips.beep.layers must hold at least 1 entry (found 0)"},
      {"a repeat that is no whole number", {R"({"clips": {"beep": {"layers": [{"repeat": 2.5}]}}})"},
       "a.json: clips.beep.layers[0].repeat must be a whole number from 1 to 256 (found 2.5)"},
      {"a track naming no instrument",
       {R"({"songs": {"s": {"bpm": 90, "instruments": {}, "tracks": [{"instrument": "piano", "notes": "C4"}]}}})"},
       "a.json: songs.s.tracks[0].instrument names no instrument of the song (found \"piano\")"},
      {"a bad note",
       {R"({"songs": {"s": {"bpm": 90, "instruments": {"p": {"layers": [{}]}}, "tracks": [{"instrument": "p", "notes": "C4 H4"}]}}})"},
       "a.json: songs.s.tracks[0].notes holds \"H4\", which is no step"},
      {"a pattern that does not fit the song",
       {R"({"songs": {"s": {"bpm": 90, "bars": 1, "instruments": {"p": {"layers": [{}]}}, "tracks": [{"instrument": "p", "notes": "C4 . ."}]}}})"},
       "a.json: songs.s.tracks[0].notes has 3 steps, which do not divide the song's 16"},
      {"a name given twice", {good, good}, "b.json: the sound \"beep\" is already given in a.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<engine::BankFile> files;
    // Only the row with a name given twice has a second text, so b.json appears there alone. The
    // order of the files matters: the later one is blamed and the earlier one named as the holder.
    for (std::size_t i = 0; i < c.texts.size(); ++i) files.push_back({i == 0 ? "a.json" : "b.json", c.texts[i]});
    std::string error;
    EXPECT_FALSE(engine::ParseSoundBank(files, error).has_value());
    // Compares the beginning only, leaving open whatever follows it, such as a JSON parser's own
    // account of the mistake.
    EXPECT_THAT(error, testing::StartsWith(c.error));
  }
  std::string error;
  // The text used twice above parses when given once, so its refusal there came from the repeated
  // name and not from the data.
  const auto bank = engine::ParseSoundBank({{"a.json", good}}, error);
  ASSERT_TRUE(bank) << error;
  EXPECT_TRUE(bank->Has("beep"));
}

class ClipSources : public testsupport::EngineTest {
 protected:
  ClipSources() {
    fs::create_directories(content_.path() / "sounds");
    engine::SetContentDirectory(content_.path());
  }
  // The content directory is not part of the engine, so it must be reset by hand or later tests
  // would look in a removed folder. This body runs before content_ is destroyed, so the setting
  // never points at a deleted directory.
  ~ClipSources() override { engine::SetContentDirectory({}); }
  testsupport::TempDir content_;
};

TEST_F(ClipSources, ARecordingWinsOverAPatchAndAnUnknownNameIsSilent) {
  std::string error;
  auto bank = engine::ParseSoundBank(
      {{"a.json", R"({"clips": {"beep": {"layers": [{"length": 0.3}]}, "boom": {"layers": [{"length": 0.7}]}}})"}}, error);
  ASSERT_TRUE(bank) << error;
  // A recording of "boom", written by the game's own WAV writer.
  const auto recorded = AudioClip::FromSamples("boom", 22050, 1, std::vector<float>(22050, 0.25f));
  // The recording is 22050 samples at 22050 Hz, or 1 s, while the bank's patch of the same name
  // lasts 0.7 s. The duration alone therefore tells which of the two was loaded.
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
    // The 0.5 is the length of the silent clip given for an unknown name. The two known sounds
    // keep their own 0.3 s and 1 s. The repeated call leaves it out and must still return the same
    // clip object.
    const auto clip = audio.LoadClip(c.name, 0.5f);
    EXPECT_NEAR(clip->duration, c.seconds, 0.001f);
    EXPECT_EQ(clip->silent(), c.silent);
    EXPECT_EQ(audio.LoadClip(c.name).get(), clip.get()) << "loaded once";
  }
  EXPECT_NEAR(audio.LoadClip("boom")->samples[0], 0.25f, 0.001f) << "the recording round-trips";
  // Nothing creates the missing folder: the writer returns false and puts the reason in error.
  EXPECT_FALSE(engine::WriteWav(*recorded, content_.path() / "no-such-dir" / "x.wav", error));
  EXPECT_THAT(error, testing::HasSubstr("cannot be written"));
}

}  // namespace
