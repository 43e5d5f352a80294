/*
 * Turns JSON descriptions of sounds into sampled clips. LoadSoundBank reads the files,
 * ParseSoundBank checks them against the field tables and joins them into one bank, and Synthesize
 * later renders a named entry through RenderPatch or RenderSong. Both use RenderLayers and
 * RenderOnce to add layers into a float buffer, which is scaled down at the end if it is too loud.
 * A song renders each distinct note once, then mixes it in wherever it is struck. Noise depends on
 * seeds alone, so an entry renders the same way each time.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <tuple>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/core/content.h"
#include "platform/core/json_fields.h"

namespace engine {

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// --- names ---

constexpr std::string_view kWaveNames[] = {"sine", "square", "saw", "triangle", "noise"};
constexpr std::string_view kFilterNames[] = {"none", "lowpass", "highpass", "bandpass"};

// The index found becomes the enum value, so each name table must follow the order of its
// enumerators, counted from 0. WaveName and FilterName index the same tables the other way.
template <class E, std::size_t N>
std::optional<E> Parse(std::string_view name, const std::string_view (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

// --- a small deterministic noise source (xorshift32) ---

struct Noise {
  uint32_t state;
  // The multiplication spreads neighbouring seeds apart. Xorshift never leaves state 0, and Next
  // would then return -1 forever, so 0 is replaced.
  explicit Noise(int seed) : state(static_cast<uint32_t>(seed) * 2654435761u + 0x9E3779B9u) {
    if (state == 0) state = 1;
  }
  float Next() {  // -1..1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

// The resonant state-variable filter (trapezoidal form: stable for every cutoff below Nyquist).
struct Svf {
  FilterKind kind;
  // The filter's memory from sample to sample. Tune leaves it alone, so a cutoff sweep runs on
  // without a restart.
  float ic1 = 0, ic2 = 0;
  float a1 = 0, a2 = 0, a3 = 0, k = 1;
  void Tune(float cutoff, float q, float rate) {
    // The tangent below grows without bound towards half the sample rate, so the cutoff stops at
    // 0.45 of the rate: 21600 Hz at 48000.
    const float fc = std::clamp(cutoff, 10.0f, rate * 0.45f);
    const float g = std::tan(std::numbers::pi_v<float> * fc / rate);
    // The damping: a higher `q` gives a smaller k and a stronger resonance. The floor prevents a
    // division by zero.
    k = 1.0f / std::max(q, 0.05f);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  float Process(float v0) {
    const float v3 = v0 - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    // v2 is the low part and v1 the band around the cutoff; the high part is what remains of the
    // input without them.
    switch (kind) {
      case FilterKind::Lowpass: return v2;
      case FilterKind::Highpass: return v0 - k * v1 - v2;
      case FilterKind::Bandpass: return v1;
      case FilterKind::None: break;
    }
    return v0;
  }
};

// Level at `t` seconds: a straight rise over `attack`, 1 during `hold`, then a fall that reaches 0
// at `length`, bent by `curve`. With attack 0.1, hold 0.1, length 1.2 and curve 2, t = 0.7 is
// halfway down the fall, so x is 0.5 and the level 0.25.
float Envelope(const SynthLayer& l, float length, float t) {
  if (t < 0 || t >= length) return 0;
  if (l.attack > 0 && t < l.attack) return t / l.attack;
  const float decayStart = l.attack + l.hold;
  if (t < decayStart) return 1;
  const float span = length - decayStart;
  if (span <= 0) return 1;
  const float x = 1 - (t - decayStart) / span;
  return l.curve == 1 ? x : std::pow(x, l.curve);
}

// sin(2 pi x) for any x, to about 0.1 %: a parabola per half turn with one correction step. The
// oscillators and modulators run once per sample, where std::sin would be most of the work.
float TurnSine(float x) {
  // floor rather than a cast, so that negative turns wrap too: -0.25 becomes 0.75.
  x -= std::floor(x);                        // 0..1
  const float t = x < 0.5f ? x * 4 - 1 : 3 - x * 4;  // -1..1 over each half turn
  const float y = (1 - t * t) * (x < 0.5f ? 1.0f : -1.0f);
  // The correction leaves 0 and 1 where they are and pulls in the values between: at x = 0.125 the
  // parabola gives 0.75 and the result is 0.708, against a true 0.707.
  return y * (0.775f + 0.225f * std::abs(y));
}

// tanh(x) to about 2 %, exactly bounded by 1 (Pade approximant, clamped where it turns).
float SoftClip(float x) {
  if (x > 3) return 1;
  if (x < -3) return -1;
  const float x2 = x * x;
  // At x = 3 this is 3 * 36 / 108 = 1, so it meets the clamp above without a step.
  return x * (27 + x2) / (27 + 9 * x2);
}

// Adds one play of `l` (pitch scaled by `ratio`, lasting `length` s, at `level`) into `out` from sample
// `offset`; what falls past the end is dropped. The envelope, vibrato and tremolo change slowly, so they
// are worked out once per block of samples and blended across it.
void RenderOnce(const SynthLayer& l, float ratio, float length, float level, uint32_t seed, std::vector<float>& out,
                std::size_t offset, float rate) {
  if (offset >= out.size()) return;
  // Cut to the room left in `out`, so the loops below need no bounds check.
  const auto samples = std::min(static_cast<std::size_t>(std::max(0.0f, length) * rate), out.size() - offset);
  if (samples == 0 || level == 0) return;
  constexpr std::size_t kBlock = 16;
  const float f0 = std::max(l.freq * ratio, 0.0f);
  const float f1 = l.to > 0 ? l.to * ratio : f0;
  // The sweeps are spread over the full length, not over the samples that fit, so a play cut off
  // by the buffer's end still moves at its proper speed.
  const auto whole = static_cast<float>(std::max<std::size_t>(static_cast<std::size_t>(length * rate), 1));
  // A constant factor per sample makes the sweep even in musical pitch: from 440 to 880 Hz it
  // passes 622 Hz, half an octave up, at the midpoint. With no start frequency there is no ratio,
  // and the pitch stays put.
  const float pitchStep = f0 > 0 && f1 > 0 ? std::pow(f1 / f0, 1.0f / whole) : 1.0f;
  const float c0 = l.cutoff;
  const float c1 = l.cutoffTo > 0 ? l.cutoffTo : c0;
  // The same kind of sweep for the cutoff, but per block of 16 samples, since each retuning costs
  // a tangent.
  const float cutoffBlockStep = std::pow(c1 / std::max(c0, 1.0f), static_cast<float>(kBlock) / whole);
  const bool filtered = l.filter != FilterKind::None;
  Svf filter{l.filter};
  float cutoff = c0;
  if (filtered) filter.Tune(cutoff, l.resonance, rate);
  const float drive = 1 + std::max(l.drive, 0.0f);
  // Brings a full-scale wave back to 1 after clipping. A drive of 1 doubles the input, SoftClip(2)
  // is 62/63, and the norm is 63/62.
  const float driveNorm = l.drive > 0 ? 1.0f / SoftClip(drive) : 1.0f;
  const bool vibrato = l.vibratoRate > 0 && l.vibratoDepth != 0;
  const bool tremolo = l.tremoloRate > 0 && l.tremoloDepth > 0;
  auto amplitude = [&](float t) {
    float a = Envelope(l, length, t) * level;
    // The quarter turn added makes the tremolo start at full level; half a period later it is down
    // to 1 - tremoloDepth.
    if (tremolo) a *= 1 - l.tremoloDepth * (0.5f - 0.5f * TurnSine(l.tremoloRate * t + 0.25f));
    return a;
  };
  Noise noise(static_cast<int>(seed));
  float held = noise.Next();
  float freq = f0, phase = 0, grainPhase = 0;
  // Held noise takes about `grain` new values a second: at 4800 and a rate of 48000 each value
  // lasts some ten samples.
  const float grainStep = l.grain / rate;
  float* dst = out.data() + offset;
  for (std::size_t b = 0; b < samples; b += kBlock) {
    const std::size_t n = std::min(kBlock, samples - b);
    const float t0 = static_cast<float>(b) / rate, t1 = static_cast<float>(b + n) / rate;
    const float a0 = amplitude(t0);
    const float da = (amplitude(t1) - a0) / static_cast<float>(n);
    // The depth is in semitones: 12 swings the pitch between half and double.
    const float bend = vibrato ? std::exp2(l.vibratoDepth / 12.0f * TurnSine(l.vibratoRate * t0)) : 1.0f;
    // The first block keeps the tuning made before the loop; stepping here as well would start the
    // sweep one block ahead.
    if (filtered && cutoffBlockStep != 1 && b > 0) {
      cutoff *= cutoffBlockStep;
      filter.Tune(cutoff, l.resonance, rate);
    }
    for (std::size_t i = 0; i < n; ++i) {
      float v = 0;
      switch (l.wave) {
        case Wave::Sine: v = TurnSine(phase); break;
        case Wave::Square: v = phase < l.pulseWidth ? 1.0f : -1.0f; break;
        case Wave::Saw: v = 2 * phase - 1; break;
        case Wave::Triangle: v = 4 * std::abs(phase - 0.5f) - 1; break;
        case Wave::Noise:
          if (l.grain <= 0) v = noise.Next();
          else {
            v = held;
            grainPhase += grainStep;
            if (grainPhase >= 1) grainPhase -= 1, held = noise.Next();
          }
          break;
      }
      // The bend changes only this step and not `freq`, so vibrato swings around the sweep without
      // pushing it off course.
      phase += freq * bend / rate;
      // floor rather than a plain subtraction, because a very high frequency can pass more than
      // one whole turn per sample.
      if (phase >= 1) phase -= std::floor(phase);
      freq *= pitchStep;
      if (filtered) v = filter.Process(v);
      // Drive comes before the level below, so a fading sound keeps the same distortion while it
      // gets quieter.
      if (l.drive > 0) v = SoftClip(v * drive) * driveNorm;
      // Added, not assigned: layers, repeats and overlapping plays share the buffer.
      dst[b + i] += v * (a0 + da * static_cast<float>(i));
    }
  }
}

// Time at which the last repeat ends. With start 0.1, repeat 3, every 0.2 and length 0.5 this is
// 0.1 + 0.4 + 0.5 = 1.0 s.
float LayerEnd(const SynthLayer& l, float length) {
  return l.start + static_cast<float>(std::max(l.repeat, 1) - 1) * l.every + length;
}

// Adds every play of every layer of `patch` at `ratio` into `out` from sample `offset`. `noteLength`
// stands in for layers of length 0 (in songs).
void RenderLayers(const ClipPatch& patch, float ratio, float noteLength, std::vector<float>& out, std::size_t offset,
                  float rate) {
  for (std::size_t li = 0; li < patch.layers.size(); ++li) {
    const SynthLayer& l = patch.layers[li];
    // RenderPatch passes a noteLength of 0, so outside songs a layer without a length adds
    // nothing.
    const float length = l.length > 0 ? l.length : noteLength;
    // One generator per layer, drawn once per repeat, so the pitch offsets depend only on the
    // layer's seed and the repeat's number.
    Noise jitter(l.seed * 7919 + 17);
    float level = l.gain * patch.gain;
    for (int r = 0; r < std::max(l.repeat, 1); ++r) {
      const float pitch = 1 + l.jitter * jitter.Next();
      const auto at = offset + static_cast<std::size_t>((l.start + static_cast<float>(r) * l.every) * rate);
      // Repeat and layer number go into the seed, so that repeated noise does not sound like
      // copies of one burst.
      RenderOnce(l, ratio * pitch, length, level, static_cast<uint32_t>(l.seed * 31 + r * 1013 + static_cast<int>(li)),
                 out, at, rate);
      // The fade builds up: with fadeEach 0.5 the repeats play at 1, 0.5 and 0.25 of the level.
      level *= l.fadeEach;
    }
  }
}

// Scales the clip down when it would clip; never up, so quiet patches stay quiet.
void Limit(std::vector<float>& samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  if (peak > 0.98f)
    for (float& s : samples) s *= 0.98f / peak;
}

// Folds what sounds past `frames` back onto the start (a looping clip), or cuts it with a short fade.
void Fold(std::vector<float>& mono, std::size_t frames, bool loop, float rate) {
  if (loop && frames > 0) {
    // A tail longer than the clip wraps more than once: with 100 frames, sample 250 lands on 50.
    // Targets lie below `frames` and sources at or above it, so nothing folded is read again.
    for (std::size_t i = frames; i < mono.size(); ++i) mono[i % frames] += mono[i];
  } else if (mono.size() > frames) {
    // Five milliseconds, about 240 samples at 48000 Hz, so the cut does not click. A shorter clip
    // fades over its whole length, which keeps the index below from going under 0.
    const auto fade = std::min<std::size_t>(frames, static_cast<std::size_t>(0.005f * rate));
    for (std::size_t i = 0; i < fade; ++i) mono[frames - fade + i] *= 1 - static_cast<float>(i) / fade;
  }
  mono.resize(frames);
}

// --- note patterns ---

struct Step {
  // Hold lengthens the Hit before it; after a Rest it adds no sound.
  enum Kind { Rest, Hold, Hit } kind = Rest;
  std::vector<float> ratios;  // note frequency / 440 Hz, one per note of a chord
};

// Splits a pattern into steps at blanks and bar lines, which carry no timing themselves. "C4+E4 -
// | ." gives a Hit with two ratios, a Hold and a Rest; x is a Hit at ratio 1, the layers' own
// pitch. On failure the result is empty and `error` holds a phrase that the caller completes with
// the place.
std::optional<std::vector<Step>> ParsePattern(std::string_view text, std::string& error) {
  std::vector<Step> steps;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '|') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' && text[end] != '|') ++end;
    const std::string_view token = text.substr(i, end - i);
    i = end;
    Step s;
    if (token == ".") s.kind = Step::Rest;
    else if (token == "-") s.kind = Step::Hold;
    else if (token == "x") s = {Step::Hit, {1.0f}};
    else {
      s.kind = Step::Hit;
      std::size_t p = 0;
      // The bound includes the end so that a trailing + leaves one more, empty piece: "C4+" is
      // then refused by NoteFrequency instead of passing as C4.
      while (p <= token.size()) {
        const std::size_t plus = std::min(token.find('+', p), token.size());
        const auto f = NoteFrequency(token.substr(p, plus - p));
        if (!f) {
          error = "holds \"" + std::string(token) + "\", which is no step (a note such as C4, F#3 or Bb2, notes joined by +, x, - or .)";
          return std::nullopt;
        }
        // Relative to A4, so a layer with freq 440 sounds at the written pitch: A5 gives 2.
        s.ratios.push_back(*f / 440.0f);
        p = plus + 1;
      }
    }
    steps.push_back(std::move(s));
  }
  if (steps.empty()) {
    error = "holds no steps";
    return std::nullopt;
  }
  // Since no pattern starts with a hold, a note held to the pattern's end does not run on into its
  // next round in RenderSong.
  if (steps.front().kind == Step::Hold) {
    error = "starts with -, which holds nothing";
    return std::nullopt;
  }
  return steps;
}

// Length in pattern steps: 4 bars of 4 beats with 4 steps each make 64.
int SongSteps(const Song& s) { return s.bars * s.beatsPerBar * s.stepsPerBeat; }

// --- JSON ---

using json_fields::Field;
using json_fields::FieldError;
using nlohmann::json;

const json_fields::ByName<Wave> kWaveCodec{ParseWave, WaveName, 5};
const json_fields::ByName<FilterKind> kFilterCodec{ParseFilter, FilterName, 4};

// A 0 is let in where the renderer gives it a meaning: no sweep for `to` and `cutoffTo`, the
// note's own length for `length` in songs. The limits on pulseWidth keep a square wave from
// turning into a constant.
const auto kLayerFields = std::tuple{
    Field{"wave", &SynthLayer::wave, kWaveCodec},
    Field{"freq", &SynthLayer::freq}.In(0, 20000),
    Field{"to", &SynthLayer::to}.In(0, 20000),
    Field{"start", &SynthLayer::start}.In(0, 60),
    Field{"length", &SynthLayer::length}.In(0, 60),
    Field{"attack", &SynthLayer::attack}.In(0, 10),
    Field{"hold", &SynthLayer::hold}.In(0, 60),
    Field{"curve", &SynthLayer::curve}.In(0.1, 20),
    Field{"gain", &SynthLayer::gain}.In(0, 4),
    Field{"pulseWidth", &SynthLayer::pulseWidth}.In(0.05, 0.95),
    Field{"grain", &SynthLayer::grain}.In(0, 20000),
    Field{"filter", &SynthLayer::filter, kFilterCodec},
    Field{"cutoff", &SynthLayer::cutoff}.In(10, 20000),
    Field{"cutoffTo", &SynthLayer::cutoffTo}.In(0, 20000),
    Field{"resonance", &SynthLayer::resonance}.In(0.1, 20),
    Field{"vibratoRate", &SynthLayer::vibratoRate}.In(0, 100),
    Field{"vibratoDepth", &SynthLayer::vibratoDepth}.In(0, 24),
    Field{"tremoloRate", &SynthLayer::tremoloRate}.In(0, 200),
    Field{"tremoloDepth", &SynthLayer::tremoloDepth}.In(0, 1),
    Field{"drive", &SynthLayer::drive}.In(0, 50),
    Field{"repeat", &SynthLayer::repeat}.In(1, 256),
    Field{"every", &SynthLayer::every}.In(0.001, 10),
    Field{"fadeEach", &SynthLayer::fadeEach}.In(0, 1),
    Field{"jitter", &SynthLayer::jitter}.In(0, 0.5),
    Field{"seed", &SynthLayer::seed}.In(0, 1000000),
};

// A length of 0 means that PatchLength works it out from the layers.
const auto kPatchFields = std::tuple{
    Field{"layers", &ClipPatch::layers, json_fields::ListOf{kLayerFields}}.MinItems(1).Required(),
    Field{"gain", &ClipPatch::gain}.In(0, 4),
    Field{"length", &ClipPatch::length}.In(0, 120),
    Field{"loop", &ClipPatch::loop},
};

const auto kTrackFields = std::tuple{
    Field{"instrument", &SongTrack::instrument}.Required(),
    Field{"notes", &SongTrack::notes}.Required(),
    Field{"gain", &SongTrack::gain}.In(0, 4),
    Field{"pan", &SongTrack::pan}.In(-1, 1),
};

// A text-keyed map of records ("what" names them in errors), each read through `fields` and then held
// to `check` (which throws FieldError), if any. Reading only: the bank is never written back.
template <class T, class Fields>
struct MapOf {
  Fields fields;
  const char* what;
  void (*check)(const T&) = nullptr;

  void Read(const json& j, std::map<std::string, T>& out, const json_fields::Check&) const {
    if (!j.is_object())
      throw FieldError("", std::string("must be a JSON object of ") + what + " by name" + json_fields::detail::Found(j));
    // Filled aside and moved over at the end, so a failed read leaves `out` as it was.
    std::map<std::string, T> items;
    for (const auto& [key, item] : j.items()) {
      try {
        json_fields::Read(item, items[key], fields);
        if (check) check(items[key]);
      } catch (const FieldError& e) {
        throw e.Within(key);
      }
    }
    out = std::move(items);
  }
  json Write(const std::map<std::string, T>&) const { return json::object(); }
};

// Used for a bank's clips and also for a song's instruments, so both take the same patch format.
const MapOf<ClipPatch, decltype(kPatchFields)> kPatchMap{kPatchFields, "patches"};

// RenderSong divides by bpm and stepsPerBeat and wraps notes at the song's length, so none of the
// counts may be given as 0.
const auto kSongFields = std::tuple{
    Field{"bpm", &Song::bpm}.In(20, 300).Required(),
    Field{"stepsPerBeat", &Song::stepsPerBeat}.In(1, 8),
    Field{"beatsPerBar", &Song::beatsPerBar}.In(1, 16),
    Field{"bars", &Song::bars}.In(1, 256),
    Field{"gain", &Song::gain}.In(0, 4),
    Field{"instruments", &Song::instruments, kPatchMap}.Required(),
    Field{"tracks", &Song::tracks, json_fields::ListOf{kTrackFields}}.MinItems(1).Required(),
};

// What a song's fields cannot say alone: every track names one of its instruments and fits its length.
void CheckSong(const Song& s) {
  for (std::size_t i = 0; i < s.tracks.size(); ++i) {
    const SongTrack& t = s.tracks[i];
    const std::string where = "tracks[" + std::to_string(i) + "]";
    if (!s.instruments.contains(t.instrument))
      throw FieldError(where + ".instrument", "names no instrument of the song (found \"" + t.instrument + "\")");
    std::string problem;
    const auto steps = ParsePattern(t.notes, problem);
    if (!steps) throw FieldError(where + ".notes", problem);
    // A pattern is repeated to fill the song and must come out even: 16 steps fit a song of 64
    // four times, 12 are refused.
    if (SongSteps(s) % static_cast<int>(steps->size()) != 0)
      throw FieldError(where + ".notes", "has " + std::to_string(steps->size()) + " steps, which do not divide the song's " +
                                             std::to_string(SongSteps(s)) + " (bars x beatsPerBar x stepsPerBeat)");
  }
}

const MapOf<Song, decltype(kSongFields)> kSongMap{kSongFields, "songs", CheckSong};

const auto kBankFields = std::tuple{
    Field{"clips", &SoundBank::clips, kPatchMap},
    Field{"songs", &SoundBank::songs, kSongMap},
};

}  // namespace

std::optional<Wave> ParseWave(std::string_view name) { return Parse<Wave>(name, kWaveNames); }
std::string_view WaveName(Wave w) { return kWaveNames[static_cast<int>(w)]; }
std::optional<FilterKind> ParseFilter(std::string_view name) { return Parse<FilterKind>(name, kFilterNames); }
std::string_view FilterName(FilterKind f) { return kFilterNames[static_cast<int>(f)]; }

// Frequency of a note written as a letter A to G, an optional # or b, and a one-digit octave that
// may be negative; anything else gives nothing. C4 lies 9 semitones below A4, so it is 440 *
// 2^(-9/12), about 261.6 Hz.
std::optional<float> NoteFrequency(std::string_view note) {
  if (note.size() < 2 || note.size() > 4) return std::nullopt;
  static constexpr int kOffsets[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G, semitones above C
  const char letter = note[0];
  if (letter < 'A' || letter > 'G') return std::nullopt;
  int semitone = kOffsets[letter - 'A'];
  std::size_t i = 1;
  if (note[i] == '#') semitone++, i++;
  else if (note[i] == 'b') semitone--, i++;
  // "C#" ends here: the accidental used up the last character and no octave is left to read.
  if (i >= note.size()) return std::nullopt;
  int octave = 0;
  bool negative = false;
  if (note[i] == '-') negative = true, i++;
  // The length is compared first, so "C-" is refused without reading past its end.
  if (i + 1 != note.size() || note[i] < '0' || note[i] > '9') return std::nullopt;
  octave = (note[i] - '0') * (negative ? -1 : 1);
  // The octave belongs to the letter, before the accidental: Cb4 comes out as -10, the pitch of
  // B3.
  const int fromA4 = (octave - 4) * 12 + semitone - 9;
  return 440.0f * std::exp2(static_cast<float>(fromA4) / 12.0f);
}

float PatchLength(const ClipPatch& patch) {
  if (patch.length > 0) return patch.length;
  float end = 0;
  for (const SynthLayer& l : patch.layers) end = std::max(end, LayerEnd(l, l.length));
  return end;
}

std::shared_ptr<const AudioClip> RenderPatch(std::string name, const ClipPatch& patch, int sampleRate) {
  const float rate = static_cast<float>(sampleRate);
  float extent = 0;
  for (const SynthLayer& l : patch.layers) extent = std::max(extent, LayerEnd(l, l.length));
  const auto frames = static_cast<std::size_t>(PatchLength(patch) * rate);
  // Long enough for both the clip and any layer that rings past it, so that Fold has the tail to
  // work on.
  std::vector<float> mono(std::max(frames, static_cast<std::size_t>(extent * rate)), 0.0f);
  RenderLayers(patch, 1.0f, 0.0f, mono, 0, rate);
  Fold(mono, frames, patch.loop, rate);
  // After Fold, because folding a tail onto the start can raise the peak.
  Limit(mono);
  return AudioClip::FromSamples(std::move(name), sampleRate, 1, mono);
}

std::shared_ptr<const AudioClip> RenderSong(std::string name, const Song& song, int sampleRate) {
  const float rate = static_cast<float>(sampleRate);
  const int totalSteps = SongSteps(song);
  // At 120 bpm with 4 steps per beat a step lasts 0.125 s.
  const float stepSeconds = 60.0f / song.bpm / static_cast<float>(song.stepsPerBeat);
  const auto frames = static_cast<std::size_t>(static_cast<float>(totalSteps) * stepSeconds * rate);
  std::vector<float> stereo(frames * 2, 0.0f);
  // A note of an instrument at one pitch and length sounds the same every time: render it once.
  std::unordered_map<std::string, std::vector<float>> rendered;
  std::string problem;
  for (const SongTrack& track : song.tracks) {
    const auto steps = ParsePattern(track.notes, problem);
    const auto inst = song.instruments.find(track.instrument);
    if (!steps || inst == song.instruments.end()) continue;  // refused when the bank was read
    const int n = static_cast<int>(steps->size());
    // A balance, as in the device mixer: pan 0.5 halves the left side and leaves the right at full
    // level.
    const float left = track.gain * song.gain * std::min(1.0f, 1 - track.pan);
    const float right = track.gain * song.gain * std::min(1.0f, 1 + track.pan);
    for (int s = 0; s < totalSteps; ++s) {
      const Step& step = (*steps)[static_cast<std::size_t>(s % n)];
      if (step.kind != Step::Hit) continue;
      // Counts the hit and the holds after it, so "C4 - - ." lasts three steps. It stops at the
      // song's end.
      int held = 1;
      while (s + held < totalSteps && (*steps)[static_cast<std::size_t>((s + held) % n)].kind == Step::Hold) ++held;
      const float noteLength = static_cast<float>(held) * stepSeconds;
      for (float ratio : step.ratios) {
        // Track gain and pan stay out of the key because they are applied while mixing, so tracks
        // that share an instrument also share its notes.
        const std::string key = track.instrument + "/" + std::to_string(ratio) + "/" + std::to_string(held);
        auto it = rendered.find(key);
        if (it == rendered.end()) {
          ClipPatch note = inst->second;
          float extent = 0;
          // A layer with a length of its own keeps it, so a short note can ring well past its
          // steps.
          for (const SynthLayer& l : note.layers) extent = std::max(extent, LayerEnd(l, l.length > 0 ? l.length : noteLength));
          std::vector<float> mono(static_cast<std::size_t>(extent * rate), 0.0f);
          RenderLayers(note, ratio, noteLength, mono, 0, rate);
          it = rendered.emplace(key, std::move(mono)).first;
        }
        // Worked out from the step number each time, not summed up, so rounding errors do not pile
        // up over a long song.
        const auto at = static_cast<std::size_t>(static_cast<float>(s) * stepSeconds * rate);
        const std::vector<float>& mono = it->second;
        // The tail of the last notes rings on at the loop's start.
        for (std::size_t i = 0, f = at % frames; i < mono.size(); ++i, ++f) {
          if (f == frames) f = 0;
          stereo[f * 2] += mono[i] * left;
          stereo[f * 2 + 1] += mono[i] * right;
        }
      }
    }
  }
  // Once over the finished mix, so the balance between tracks is kept.
  Limit(stereo);
  return AudioClip::FromSamples(std::move(name), sampleRate, 2, stereo);
}

bool SoundBank::Has(std::string_view name) const {
  const std::string key(name);
  return clips.contains(key) || songs.contains(key);
}

// Renders anew on each call, so callers should keep the result, as AudioSystem::LoadClip does. An
// unknown name gives null. Clips are looked up first, though ParseSoundBank lets no name stand for
// both a clip and a song.
std::shared_ptr<const AudioClip> SoundBank::Synthesize(std::string_view name) const {
  const std::string key(name);
  if (auto it = clips.find(key); it != clips.end()) return RenderPatch(key, it->second);
  if (auto it = songs.find(key); it != songs.end()) return RenderSong(key, it->second);
  return nullptr;
}

// Joins the files into one bank, or returns nothing and names the file at fault in `error`; the
// first problem ends it.
std::optional<SoundBank> ParseSoundBank(const std::vector<BankFile>& files, std::string& error) {
  SoundBank bank;
  std::map<std::string, std::string> origin;  // name -> the file that gave it
  for (const BankFile& file : files) {
    SoundBank part;
    try {
      json_fields::Read(json::parse(file.text), part, kBankFields);
    } catch (const json::parse_error& ex) {
      error = file.name + ": not valid JSON (" + ex.what() + ")";
      return std::nullopt;
    } catch (const std::exception& ex) {
      error = file.name + ": " + ex.what();
      return std::nullopt;
    }
    // Names are shared by clips and songs across all files, so a clip and a song of one name clash
    // even within a file. emplace keeps the earlier entry, which is how the message can name the
    // first file.
    auto claim = [&](const std::string& name) {
      auto [it, fresh] = origin.emplace(name, file.name);
      if (!fresh) error = file.name + ": the sound \"" + name + "\" is already given in " + it->second;
      return fresh;
    };
    for (auto& [name, patch] : part.clips) {
      if (!claim(name)) return std::nullopt;
      bank.clips.emplace(name, std::move(patch));
    }
    for (auto& [name, song] : part.songs) {
      if (!claim(name)) return std::nullopt;
      bank.songs.emplace(name, std::move(song));
    }
  }
  return bank;
}

// A file that does not exist is skipped, so a folder with neither gives an empty bank, not an
// error; one that exists but cannot be read fails the whole load.
std::optional<SoundBank> LoadSoundBank(const std::filesystem::path& contentDir, std::string& error) {
  std::vector<BankFile> files;
  for (const char* name : {"clips.json", "music.json"}) {
    const auto path = contentDir / "audio" / name;
    if (!std::filesystem::exists(path)) continue;
    BankFile f{std::string("audio/") + name, {}};
    if (!ReadTextFile(path, f.text, error)) return std::nullopt;
    files.push_back(std::move(f));
  }
  return ParseSoundBank(files, error);
}

}  // namespace engine
