// Sounds made from numbers: the game ships no recordings, so every clip is synthesised when it is first
// loaded from a patch kept as data (content/audio/clips.json), and the music from a song of note
// patterns played by such patches (content/audio/music.json).
//
// A patch is a sum of layers. A layer is one oscillator (sine, square, saw, triangle or noise) whose
// pitch glides exponentially from `freq` to `to` over its length, shaped by an attack-hold-decay envelope,
// optionally through a resonant filter whose cutoff glides too, with vibrato, tremolo, soft-clip drive,
// and repeats (a machine gun's burst, a counter's ticks). Rendering is deterministic: noise comes from the
// layer's own seed, never from the engine's random source.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace engine {

enum class Wave { Sine, Square, Saw, Triangle, Noise };
enum class FilterKind { None, Lowpass, Highpass, Bandpass };

std::optional<Wave> ParseWave(std::string_view name);
std::string_view WaveName(Wave w);
std::optional<FilterKind> ParseFilter(std::string_view name);
std::string_view FilterName(FilterKind f);

struct SynthLayer {
  Wave wave = Wave::Sine;
  // Hz at the start and the end of the layer (exponential glide); `to` 0 keeps `freq`. Noise has no
  // pitch: it ignores both.
  float freq = 440;
  float to = 0;
  float start = 0;    // seconds after the clip's start
  // Seconds. In a song, 0 means "as long as the note".
  float length = 0.2f;
  float attack = 0.005f;  // seconds of linear rise
  float hold = 0;         // seconds at full level after the attack
  float curve = 2;        // shape of the decay to silence: 1 linear, larger falls faster at first
  float gain = 1;
  float pulseWidth = 0.5f;  // share of a square's period spent high
  float grain = 0;          // noise only: Hz at which a new random value is drawn; 0 every sample (white)
  FilterKind filter = FilterKind::None;
  float cutoff = 2000;    // Hz at the start; `cutoffTo` at the end (0 keeps `cutoff`)
  float cutoffTo = 0;
  float resonance = 0.7f; // the filter's Q: 0.5 soft, 5 ringing
  float vibratoRate = 0, vibratoDepth = 0;  // Hz, and semitones of pitch swing
  float tremoloRate = 0, tremoloDepth = 0;  // Hz, and share of the level that wobbles (0..1)
  float drive = 0;        // soft clipping: 0 clean, 10 crushed
  int repeat = 1;         // plays this many times...
  float every = 0.1f;     // ...this many seconds apart...
  float fadeEach = 1;     // ...each at this share of the previous one's level...
  float jitter = 0;       // ...each at a pitch off by up to this share (0.05 = 5 %)
  int seed = 1;           // of the noise and the jitter
};

struct ClipPatch {
  std::vector<SynthLayer> layers;
  float gain = 1;
  // Seconds; 0 takes the end of the last layer. A looping clip wraps what sounds past its end back
  // onto its start, so the loop has no seam.
  float length = 0;
  bool loop = false;
};

// One line of a song: an instrument and its notes, one token per step, separated by spaces ("|" may
// mark bars): a note such as C4, F#3 or Bb2 (several joined by "+" make a chord), "x" the instrument at
// its own pitch (drums), "-" holds the previous note one more step, "." is a rest. A pattern shorter
// than the song repeats; the song's step count must be a whole number of patterns.
struct SongTrack {
  std::string instrument;
  std::string notes;
  float gain = 1;
  float pan = 0;  // -1 left .. 1 right
};

// In an instrument a layer's `freq` and `to` are for the note A4: a note plays them scaled by its
// frequency / 440 Hz, so a layer at 880 sounds an octave above every note.
struct Song {
  float bpm = 100;
  int stepsPerBeat = 4;
  int beatsPerBar = 4;
  int bars = 8;
  float gain = 1;
  std::map<std::string, ClipPatch> instruments;
  std::vector<SongTrack> tracks;
};

// Every patch and song of the content, by clip name.
struct SoundBank {
  std::map<std::string, ClipPatch> clips;
  std::map<std::string, Song> songs;

  bool Has(std::string_view name) const;
  // The clip of `name`, synthesised now; null when the bank has no such name.
  std::shared_ptr<const AudioClip> Synthesize(std::string_view name) const;
};

inline constexpr int kSynthRate = 44100;

// Renders a patch to a mono clip (stored as stereo like every clip).
std::shared_ptr<const AudioClip> RenderPatch(std::string name, const ClipPatch& patch, int sampleRate = kSynthRate);
// Renders a song to a stereo clip of exactly its bars, looping seamlessly.
std::shared_ptr<const AudioClip> RenderSong(std::string name, const Song& song, int sampleRate = kSynthRate);
// Seconds a patch lasts.
float PatchLength(const ClipPatch& patch);

// The frequency of a note name ("A4" 440 Hz, "C#3", "Bb2"); nothing when it is none.
std::optional<float> NoteFrequency(std::string_view note);

// Reads the bank from JSON texts; each file may hold "clips" and "songs". On a refused value, nothing and
// `error` = "<file name>: <field path> <what it must hold>". A name given twice is refused too.
struct BankFile {
  std::string name;  // for messages, e.g. "audio/clips.json"
  std::string text;
};
std::optional<SoundBank> ParseSoundBank(const std::vector<BankFile>& files, std::string& error);
// Reads <content>/audio/clips.json and <content>/audio/music.json (either may be missing).
std::optional<SoundBank> LoadSoundBank(const std::filesystem::path& contentDir, std::string& error);

}  // namespace engine
