// The sound service of an engine: Engine::Service<AudioSystem>(). It owns the back end (silent until
// told otherwise: headless runs and tests stay silent; the windowed game calls UseSdl), caches clips by
// name and advances every playing source once per frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"

namespace engine {

class SdlAudioBackend;

// A scene's sound manager as engine widgets reach it (a popup plays "OpenPopup" through it): sounds by
// their code. The game's managers register themselves, the menu's and the battle's apart.
class SoundCodePlayer {
 public:
  virtual ~SoundCodePlayer() = default;
  // Plays the sound of `code`; an unknown code plays nothing.
  virtual void PlayClip(std::string_view code) = 0;
};
enum class SoundScope { Menu, Battle };
class AudioListener;
struct SoundBank;

class AudioSystem : public EngineSystem {
 public:
  explicit AudioSystem(Engine& engine);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;
  static AudioSystem& Of(Engine& e) { return e.Service<AudioSystem>(); }

  // Chooses the back end for sounds started from now on; null means a silent one.
  void SetBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend() { return *backend_; }
  SilentAudioBackend& UseSilent(std::size_t ringCapacity = 64);
  SdlAudioBackend& UseSdl();
  // The silent back end when it is the one in use, else null.
  SilentAudioBackend* silent() { return dynamic_cast<SilentAudioBackend*>(backend_.get()); }

  // A clip by name, loaded once per engine: the file sounds/<name>.wav when there is one (a recording
  // wins over a patch), else the bank's patch or song synthesised now, else silence (AudioClip::Load).
  std::shared_ptr<const AudioClip> LoadClip(std::string_view name, float silentSeconds = 1.0f);
  // The synthesised sounds LoadClip draws on (see synth.h); null for none. Clips loaded already stay.
  void SetBank(std::shared_ptr<const SoundBank> bank) { bank_ = std::move(bank); }
  const SoundBank* bank() const { return bank_.get(); }

  // The registered sound manager of a scope, or null.
  SoundCodePlayer* codePlayer(SoundScope scope) const { return players_[static_cast<int>(scope)]; }
  void SetCodePlayer(SoundScope scope, SoundCodePlayer* player) { players_[static_cast<int>(scope)] = player; }
  // Forgets `player` wherever it is registered.
  void ClearCodePlayer(SoundCodePlayer* player) {
    for (auto& p : players_)
      if (p == player) p = nullptr;
  }

  // The listener positioned sounds are heard from; null when none is enabled.
  AudioListener* listener() const { return listener_.get(); }
  void SetListener(AudioListener* l);
  // Forgets `l` if it is the listener.
  void ClearListener(AudioListener* l);

  void Draw() override;

 private:
  friend class AudioSource;
  VoiceId NextVoice() { return ++last_voice_; }
  void Track(AudioSource* s);
  void Untrack(AudioSource* s);
  bool Tracked(const AudioSource* s) const;

  Engine& engine_;
  std::unique_ptr<AudioBackend> backend_;
  // Sources with voices, kept sorted by source id so a replay drives the back end the same way; vectors
  // keep their capacity, so playing sounds allocates nothing per frame.
  static constexpr std::size_t kTrackedRoom = 64;
  std::vector<AudioSource*> playing_;
  std::vector<AudioSource*> advancing_;
  std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips_;
  std::shared_ptr<const SoundBank> bank_;
  Ref<AudioListener> listener_;
  SoundCodePlayer* players_[2] = {nullptr, nullptr};
  VoiceId last_voice_ = 0;
};

}  // namespace engine
