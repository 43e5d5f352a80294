// A sound source: a component that plays clips at its object's world position.
//
// Play starts the clip from its beginning and cuts off what the source was playing; PlayOneShot lays a
// clip over it without touching the main clip. Pause and UnPause hold and resume everything the source
// plays; Stop ends it all. A muted source plays on in silence. Playback runs in real time (sound does not
// freeze with the time scale) and is advanced once per frame at the drawing moment. A source whose
// object is deactivated stops; with `playOnAwake` it plays again on activation.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/engine.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  std::shared_ptr<const AudioClip> clip;
  float volume = 1.0f;  // 0..1
  float pitch = 1.0f;   // playback rate; below 0 counts as 0
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;
  float spatialBlend = 0;  // 0 a 2D sound, 1 positioned in the world
  // A positioned sound is at full level up to `minDistance` from the listener and falls as
  // minDistance / distance beyond it, no further than at `maxDistance` (units).
  float minDistance = 1;
  float maxDistance = 500;

  void Play();
  void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1.0f);
  void Pause();
  void UnPause();
  void Stop();

  // Something of this source sounds (or would, unmuted) and is not paused.
  bool isPlaying() const;
  // The gain and pan the listener gives this source now (see VoiceParams).
  float attenuation() const;
  float pan() const;
  bool isPaused() const { return paused_ && hasVoices(); }
  // Seconds into the main clip.
  float time() const { return main_ ? main_->time : 0.0f; }
  Vec3 worldPosition() const { return object().position(); }
  uint64_t id() const { return id_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;
  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    float time = 0;
    float volumeScale = 1;
    bool oneShot = false;
    uint64_t startFrame = 0;
  };
  bool hasVoices() const { return main_.has_value() || !shots_.empty(); }
  VoiceParams Params(const Voice& v) const;
  void Spatialise(VoiceParams& p) const;
  VoiceParams Heard() const;  // position, blend and what the listener makes of them
  AudioSystem* System();
  void StartVoice(Voice v);
  // Moves playback on by `seconds` of real time; ends voices that ran out.
  void Advance(float seconds);

  uint64_t id_;
  std::optional<Voice> main_;
  std::vector<Voice> shots_;
  bool paused_ = false;
  AudioSystem* system_ = nullptr;  // the system tracking it, while it has voices
};

}  // namespace engine
