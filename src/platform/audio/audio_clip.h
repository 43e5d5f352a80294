// Sound clips: a name, a length and the samples to play (32-bit float, interleaved stereo).
//
// A clip is loaded from <content directory>/sounds/<name>.wav (any format SDL reads); when that file is
// missing or unreadable it is a silent clip of a given length, so a game without its sound files plays
// on with the same timings.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AudioClip {
  static constexpr int kChannels = 2;

  std::string name;
  float duration = 0;        // seconds
  int sampleRate = 48000;    // frames per second
  std::vector<float> samples;  // kChannels values per frame; empty for a silent clip

  bool silent() const { return samples.empty(); }
  std::size_t frames() const { return samples.size() / kChannels; }

  // A silent clip of `seconds` (negative or not a number: 0).
  static std::shared_ptr<const AudioClip> Silent(std::string name, float seconds);
  // A clip of the given interleaved samples with 1 or 2 channels.
  static std::shared_ptr<const AudioClip> FromSamples(std::string name, int sampleRate, int channels,
                                                      const std::vector<float>& samples);
  // Reads sounds/<name>.wav of the content directory; a silent clip of `silentSeconds` when it cannot,
  // with a warning when the file exists but is unreadable or the name would leave the directory.
  static std::shared_ptr<const AudioClip> Load(std::string_view name, float silentSeconds);
};

}  // namespace engine
