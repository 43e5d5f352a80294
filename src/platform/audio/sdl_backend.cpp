/*
 * Plays voices through one SDL output device, which the first Start with a clip that is not silent
 * opens. Start, Update, SetPaused and Stop change voices_ under mu_, while SDL's audio thread
 * enters through Callback and Mix, which takes the same lock, sums the voices into the device's
 * buffer and drops those that ran out. After a failed open Start stores nothing, so the other
 * calls find no voice and do nothing.
 */
#include "platform/audio/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/log.h"

namespace engine {

SdlAudioBackend::SdlAudioBackend(Options options) : options_(options) {}

SdlAudioBackend::~SdlAudioBackend() {
  // Closing waits for a running callback, so the voices may go afterwards.
  if (device_) SDL_CloseAudioDevice(device_);
  // Set only while a device opened by Open is in use; on failure Open has given the subsystem back
  // itself.
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioBackend::Open() {
  if (tried_) return isOpen();
  tried_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Warning(std::string("Audio could not start (") + SDL_GetError() + "); sound is off");
    failed_ = true;
    return false;
  }
  subsystem_ = true;

  SDL_AudioSpec want{};
  want.freq = options_.sampleRate > 0 ? options_.sampleRate : 48000;
  want.format = AUDIO_F32SYS;
  want.channels = AudioClip::kChannels;
  // SDL wants a power of two.
  int frames = 1;
  while (frames < std::clamp(options_.bufferFrames, 64, 16384)) frames <<= 1;
  // Rounding up after the clamp keeps this within 64 to 16384, which fits 16 bits; 1000 becomes
  // 1024.
  want.samples = static_cast<Uint16>(frames);
  want.callback = &SdlAudioBackend::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the rate may differ from the request. SDL converts format and channel count itself, so
  // Mix can count on interleaved floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device_) {
    log::Warning(std::string("Audio device could not be opened (") + SDL_GetError() + "); sound is off");
    failed_ = true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return false;
  }
  rate_ = have.freq;
  const char* drv = SDL_GetCurrentAudioDriver();
  driver_ = drv ? drv : "";
  log::Info("Audio on the '" + driver_ + "' driver at " + std::to_string(rate_) + " Hz");
  // SDL opens a device paused, so no callback runs before this and rate_ is set by the time Mix
  // divides by it.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioBackend::Start(VoiceId voice, uint64_t, std::shared_ptr<const AudioClip> clip,
                            const VoiceParams& params, bool) {
  if (!clip || clip->silent() || !Open()) return;
  std::lock_guard lock(mu_);
  voices_[voice] = Voice{std::move(clip), params, 0, false};
}

void SdlAudioBackend::Update(VoiceId voice, const VoiceParams& params) {
  std::lock_guard lock(mu_);
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.params = params;
}

void SdlAudioBackend::SetPaused(VoiceId voice, bool paused) {
  std::lock_guard lock(mu_);
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.paused = paused;
}

void SdlAudioBackend::Stop(VoiceId voice) {
  std::lock_guard lock(mu_);
  voices_.erase(voice);
}

std::size_t SdlAudioBackend::voiceCount() const {
  std::lock_guard lock(mu_);
  return voices_.size();
}

void SdlAudioBackend::Callback(void* self, uint8_t* stream, int len) {
  auto* backend = static_cast<SdlAudioBackend*>(self);
  backend->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * AudioClip::kChannels));
}

void SdlAudioBackend::Mix(float* out, int frames) {
  // SDL2 does not clear the buffer, and the voices below are added to it.
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * AudioClip::kChannels, 0.0f);
  {
    std::lock_guard lock(mu_);
    for (auto it = voices_.begin(); it != voices_.end();) {
      Voice& v = it->second;
      const AudioClip& clip = *v.clip;
      const double length = static_cast<double>(clip.frames());
      if (v.paused) { ++it; continue; }
      // Clip frames per output frame: a 24000 Hz clip on a 48000 Hz device at pitch 1 moves 0.5 at
      // a time.
      const double step = static_cast<double>(clip.sampleRate) / rate_ * v.params.pitch;
      // A muted voice only gets a gain of 0; its position still moves on.
      const float gain = v.params.muted ? 0.0f : v.params.volume * v.params.attenuation;
      // A balance rather than a constant-power pan: a sound straight ahead keeps its full level.
      const float side[AudioClip::kChannels] = {std::min(1.0f, 1 - v.params.pan), std::min(1.0f, 1 + v.params.pan)};
      bool done = false;
      for (int i = 0; i < frames; ++i) {
        if (v.frame >= length) {
          if (!v.params.loop) { done = true; break; }
          // Keeps the overshoot, so the loop stays in time: position 100.5 in a clip of 100 frames
          // becomes 0.5.
          v.frame = std::fmod(v.frame, length);
        }
        // Linear between the two nearest frames.
        const auto a = static_cast<std::size_t>(v.frame);
        // The last frame blends into the first when looping, else into itself, so nothing past the
        // end is read.
        const std::size_t b = a + 1 < clip.frames() ? a + 1 : (v.params.loop ? 0 : a);
        const float t = static_cast<float>(v.frame - static_cast<double>(a));
        for (int ch = 0; ch < AudioClip::kChannels; ++ch) {
          const float sa = clip.samples[a * AudioClip::kChannels + ch];
          const float sb = clip.samples[b * AudioClip::kChannels + ch];
          out[i * AudioClip::kChannels + ch] += (sa + (sb - sa) * t) * gain * side[ch];
        }
        v.frame += step;
      }
      it = done ? voices_.erase(it) : std::next(it);
    }
  }
  for (int i = 0; i < frames * AudioClip::kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  frames_mixed_ += static_cast<uint64_t>(frames);
}

}  // namespace engine
