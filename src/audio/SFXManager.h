// The sound manager of a scene: sound effects by code on a ring of sources, the music source with its
// fades, an ambient source, and the two player settings "SFX" and "Music" (1 on, 0 off, missing = on).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/core/object.h"

namespace engine {
class AudioSource;
}

namespace ironrace {

using ClipRef = std::shared_ptr<const engine::AudioClip>;

// One row of the code table.
struct SoundEffect {
  std::string Code;
  ClipRef Clip;
  float Volume = 1;  // 0..1
};

class SFXManager : public engine::Component, public engine::SoundCodePlayer {
 public:
  // The menu scene's manager (the battle's GameSFXManager does not take this slot).
  static SFXManager* Instance();

  engine::AudioSource* Music = nullptr;
  engine::AudioSource* Ambient = nullptr;
  std::vector<engine::AudioSource*> Sources;  // ring for 2D effects
  std::vector<SoundEffect> SoundEffects;
  std::vector<ClipRef> Tracks;                // music clips; nothing switches them
  int curAS = 0;                              // next ring source
  std::vector<std::function<void(bool)>> OnSFXToggled;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Plays the row of `code` on the next ring source; an unknown code plays nothing.
  void PlayClip(std::string_view code) override;
  void PlayClip(std::string_view code, float time);  // after `time` seconds
  void PlayClip(std::string_view code, bool loop);
  void PlayClipOneShot(std::string_view code);
  void PlayMusic();    // starts the music source (the battle, when "Music" is on)
  void FadeMusic();    // down by 1 per second to 0
  void FadeInMusic();  // up by 1 per second to 0.2
  virtual void Mute(bool value);
  void MuteMusic(bool musicOn);
  void ToggleSFX();
  void ToggleMusic();
  virtual void PauseAllAudio();
  virtual void UnPauseAllAudio();
  virtual void Stop();
  bool Muted() const;
  int SFXState() const;
  int MusicState() const;

  // The row of `code`, or null.
  const SoundEffect* FindEffect(std::string_view code) const;

 protected:
  // Sets the instance slot of the derived manager instead of this one.
  bool registersAsMenuManager_ = true;
  engine::Routine PlayAfter(std::string code, float time);
  engine::Routine FadeOutRoutine();
  engine::Routine FadeInRoutine();
  void ApplySettings();
  engine::RoutineId fadeRoutine_ = 0;
};

}  // namespace ironrace
