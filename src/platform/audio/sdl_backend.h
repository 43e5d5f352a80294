// Sound through SDL2: one output device, opened when the first sound starts, and a mixer on SDL's audio
// thread. When no device can be opened it logs a warning once and stays silent; the game plays on.
// SDL_AUDIODRIVER=dummy gives a device without sound hardware.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/audio/audio_backend.h"

namespace engine {

class SdlAudioBackend : public AudioBackend {
 public:
  struct Options {
    int sampleRate = 48000;
    int bufferFrames = 1024;  // frames per device callback
  };
  SdlAudioBackend() : SdlAudioBackend(Options{}) {}
  explicit SdlAudioBackend(Options options);
  ~SdlAudioBackend() override;
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  std::string_view name() const override { return "sdl"; }
  void Start(VoiceId voice, uint64_t sourceId, std::shared_ptr<const AudioClip> clip,
             const VoiceParams& params, bool oneShot) override;
  void Update(VoiceId voice, const VoiceParams& params) override;
  void SetPaused(VoiceId voice, bool paused) override;
  void Stop(VoiceId voice) override;

  // Opens the device now, if not tried yet; whether it is open.
  bool Open();
  bool isOpen() const { return device_ != 0; }
  bool openFailed() const { return failed_; }
  std::string driver() const { return driver_; }
  int deviceRate() const { return rate_; }
  // Frames the device has taken from the mixer so far (any thread).
  uint64_t framesMixed() const { return frames_mixed_.load(); }
  // Voices the mixer still holds.
  std::size_t voiceCount() const;

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    VoiceParams params;
    double frame = 0;  // read position in clip frames
    bool paused = false;
  };
  static void Callback(void* self, uint8_t* stream, int len);
  void Mix(float* out, int frames);

  Options options_;
  uint32_t device_ = 0;
  bool tried_ = false;
  bool failed_ = false;
  bool subsystem_ = false;
  int rate_ = 0;
  std::string driver_;
  mutable std::mutex mu_;  // the voices, shared with SDL's audio thread
  std::unordered_map<VoiceId, Voice> voices_;
  std::atomic<uint64_t> frames_mixed_{0};
};

}  // namespace engine
