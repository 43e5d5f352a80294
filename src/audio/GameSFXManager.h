// The battle scene's sound manager: the menu manager's 2D ring plus positioned sounds and a table of
// random variants ("bullet", "bullet2", "missle").
#pragma once

#include "audio/SFXManager.h"
#include "platform/core/math.h"

namespace ironrace {

struct MultiSoundEffect {
  std::string Code;
  std::vector<ClipRef> Clips;
  float Volume = 1;
  // One of Clips uniformly at random; null when there is none.
  ClipRef GetClip() const;
};

class GameSFXManager : public SFXManager {
 public:
  GameSFXManager() { registersAsMenuManager_ = false; }
  static GameSFXManager* Instance();

  std::vector<engine::AudioSource*> Sources3D;
  int curAS3D = 0;
  std::vector<MultiSoundEffect> MultiSoundEffects;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Play3DClip(std::string_view code, const engine::Vec3& pos);
  void Play3DClip(std::string_view code, bool loop, const engine::Vec3& pos);
  void Play3DClipRandom(std::string_view code, const engine::Vec3& pos);
  void Mute(bool value) override;
  void PauseAllAudio() override;
  void UnPauseAllAudio() override;
  void Stop() override;

  const MultiSoundEffect* FindMultiEffect(std::string_view code) const;

 private:
  // The next positioned source of the ring, moved to `pos`; null without sources.
  engine::AudioSource* Next3D(const engine::Vec3& pos);
};

}  // namespace ironrace
