// Where sound goes: the interface of the audio back ends, and the silent one that records what was
// played. AudioSystem talks to exactly one back end at a time; everything happens on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/math.h"

namespace engine {

using VoiceId = uint64_t;

// How a voice sounds; sent when it starts and again each frame while it plays.
struct VoiceParams {
  float volume = 1;  // 0..1, the one-shot's scale included
  float pitch = 1;   // playback rate, >= 0
  bool loop = false;
  bool muted = false;
  Vec3 position{0, 0, 0};  // world position of the source
  float spatialBlend = 0;  // 0 a 2D sound, 1 a positioned one
  // What the listener's distance and side make of it (AudioSource::Params): a gain of 0..1 on top of
  // `volume`, and -1 (left) .. 1 (right). 1 and 0 for a 2D sound or when no listener hears the scene.
  float attenuation = 1;
  float pan = 0;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::string_view name() const = 0;
  // A voice of source `sourceId` starts `clip` from its beginning.
  virtual void Start(VoiceId voice, uint64_t sourceId, std::shared_ptr<const AudioClip> clip,
                     const VoiceParams& params, bool oneShot) = 0;
  virtual void Update(VoiceId voice, const VoiceParams& params) = 0;
  virtual void SetPaused(VoiceId voice, bool paused) = 0;
  // Ends a voice; unknown voices are ignored.
  virtual void Stop(VoiceId voice) = 0;
};

// One start of a sound, as the silent back end remembers it.
struct PlayEvent {
  std::string clip;
  float volume = 1;
  float pitch = 1;
  Vec3 position{0, 0, 0};
  bool oneShot = false;
  bool loop = false;
  bool muted = false;
  float attenuation = 1;
  float pan = 0;
  uint64_t sourceId = 0;
  VoiceId voice = 0;
};

// Plays nothing and keeps the last `capacity` play events, oldest first.
class SilentAudioBackend : public AudioBackend {
 public:
  explicit SilentAudioBackend(std::size_t capacity = 64);
  static constexpr std::size_t kClipNameRoom = 48;  // characters kept ready per remembered event
  std::string_view name() const override { return "silent"; }
  void Start(VoiceId voice, uint64_t sourceId, std::shared_ptr<const AudioClip> clip,
             const VoiceParams& params, bool oneShot) override;
  void Update(VoiceId, const VoiceParams&) override {}
  void SetPaused(VoiceId, bool) override {}
  void Stop(VoiceId) override {}

  std::size_t capacity() const { return ring_.size(); }
  // The remembered events, oldest first (at most capacity()).
  std::vector<PlayEvent> events() const;
  // The newest event; null when nothing was played since the last Clear.
  const PlayEvent* last() const;
  // Every play since the last Clear, also those that fell out of the ring.
  uint64_t playCount() const { return total_; }
  void Clear();

 private:
  std::vector<PlayEvent> ring_;
  std::size_t next_ = 0;
  uint64_t total_ = 0;
};

}  // namespace engine
