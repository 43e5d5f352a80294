/*
 * Builds clips in the one layout the player uses, interleaved stereo floats, from silence, from
 * raw samples or from a WAV file. Load checks the name, finds the file, lets SDL decode and
 * convert it, then copies the result into the clip. Each failure on that path returns a silent
 * clip of the caller's length, so callers get a clip to time against in every case.
 */
#include "platform/audio/audio_clip.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/core/content.h"

namespace engine {

namespace {
constexpr int kSilentRate = 48000;
}

std::shared_ptr<const AudioClip> AudioClip::Silent(std::string name, float seconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  // Infinity and NaN become 0 too, so a duration is finite and never negative.
  clip->duration = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
  clip->sampleRate = kSilentRate;
  return clip;
}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                        const std::vector<float>& samples) {
  if (channels != 1 && channels != 2) {
    log::Warning("Sound '" + name + "' has " + std::to_string(channels) + " channels; only 1 or 2 can play");
    return Silent(std::move(name), 0);
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = sampleRate > 0 ? sampleRate : kSilentRate;
  // Only whole frames count: five stereo samples make two frames, and the fifth is dropped.
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  clip->samples.resize(frames * kChannels);
  for (std::size_t f = 0; f < frames; ++f) {
    clip->samples[f * 2] = samples[f * channels];
    // For mono, channels - 1 is 0 and the same sample goes to both sides; for stereo it picks the
    // right one.
    clip->samples[f * 2 + 1] = samples[f * channels + channels - 1];
  }
  clip->duration = static_cast<float>(frames) / static_cast<float>(clip->sampleRate);
  return clip;
}

std::shared_ptr<const AudioClip> AudioClip::Load(std::string_view name, float silentSeconds) {
  const std::string key(name);
  const std::string relative = "sounds/" + key;
  // The name is checked before any file lookup, so it cannot lead outside the content directory.
  if (key.empty() || !IsSafeContentPath(relative)) {
    log::Warning("Sound name '" + key + "' is not a file name under sounds/; playing silence");
    return Silent(key, silentSeconds);
  }
  auto file = FindContentFile(relative, {".wav"});
  if (!file) {
    log::Info("Sound '" + key + "' has no file " + relative + ".wav; playing silence");
    return Silent(key, silentSeconds);
  }

  SDL_AudioSpec format{};
  Uint8* raw = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(file->string().c_str(), &format, &raw, &length)) {
    log::Warning("Sound '" + key + "' could not be read from " + file->string() + ": " + SDL_GetError() +
                 "; playing silence");
    return Silent(key, silentSeconds);
  }
  SDL_AudioCVT cvt;
  // The same rate is given for source and target, so only sample format and channel count change.
  // The clip keeps the file's own rate, which must be positive because the duration divides by it.
  if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_F32SYS, kChannels, format.freq) < 0 ||
      format.freq <= 0) {
    log::Warning("Sound '" + key + "' has a format that cannot be converted: " + std::string(SDL_GetError()) +
                 "; playing silence");
    SDL_FreeWAV(raw);
    return Silent(key, silentSeconds);
  }
  // SDL converts in place, so the buffer needs room for the largest intermediate size, len_mult
  // times the input.
  std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
  if (length > 0) std::memcpy(work.data(), raw, length);
  SDL_FreeWAV(raw);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    log::Warning("Sound '" + key + "' could not be converted: " + std::string(SDL_GetError()) + "; playing silence");
    return Silent(key, silentSeconds);
  }
  // len_cvt is the size after conversion; without one the input length still holds.
  const std::size_t bytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;

  auto clip = std::make_shared<AudioClip>();
  clip->name = key;
  clip->sampleRate = format.freq;
  // Rounds down to whole frames: 20 bytes are five floats, of which four are kept.
  clip->samples.resize(bytes / sizeof(float) / kChannels * kChannels);
  std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(float));
  clip->duration = static_cast<float>(clip->frames()) / static_cast<float>(clip->sampleRate);
  return clip;
}

}  // namespace engine
