/*
 * Plays effects by code on a ring of sources and drives the music and ambient sources. PlayClip
 * finds the row, puts its clip and volume on the source at curAS and moves curAS on;
 * PlayClipOneShot leaves curAS where it is. Start applies the stored settings as mutes, and the
 * toggles later change setting and mute together. Both fades share fadeRoutine_, so starting one
 * ends the other.
 */
#include "audio/SFXManager.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/core/settings.h"

namespace ironrace {

namespace {
SFXManager* g_menu = nullptr;
constexpr float kMusicVolume = 0.2f;
}  // namespace

SFXManager* SFXManager::Instance() { return g_menu; }

void SFXManager::Awake() {
  if (registersAsMenuManager_) g_menu = this;
  // Engine widgets (popups) reach the scene's manager by scope: the battle's does not take the menu's.
  engine::AudioSystem::Of(engine()).SetCodePlayer(
      registersAsMenuManager_ ? engine::SoundScope::Menu : engine::SoundScope::Battle, this);
}

void SFXManager::OnDestroy() {
  // Another manager may have taken the slot in its own Awake, so this one clears it only while
  // still holding it.
  if (g_menu == this) g_menu = nullptr;
  if (auto* audio = engine().ServiceIfAny<engine::AudioSystem>()) audio->ClearCodePlayer(this);
}

int SFXManager::SFXState() const { return engine::Settings::Shared().GetInt("SFX", 1); }
int SFXManager::MusicState() const { return engine::Settings::Shared().GetInt("Music", 1); }
bool SFXManager::Muted() const { return SFXState() == 0; }

void SFXManager::ApplySettings() {
  const bool sfxOff = SFXState() == 0;
  for (auto* s : Sources)
    if (s) s->mute = sfxOff;
  if (Ambient) Ambient->mute = sfxOff;
  if (Music) Music->mute = MusicState() == 0;
}

void SFXManager::Start() { ApplySettings(); }

const SoundEffect* SFXManager::FindEffect(std::string_view code) const {
  for (auto& e : SoundEffects)
    if (e.Code == code) return &e;
  return nullptr;
}

void SFXManager::PlayClip(std::string_view code) {
  const SoundEffect* row = FindEffect(code);
  if (!row || Sources.empty()) return;
  // curAS and Sources are public, so the index is brought back into range before use.
  curAS = std::clamp(curAS, 0, static_cast<int>(Sources.size()) - 1);
  if (engine::AudioSource* s = Sources[static_cast<std::size_t>(curAS)]) {
    s->volume = row->Volume;
    s->clip = row->Clip;
    s->Play();
  }
  // With 6 sources, 5 wraps to 0. The step is taken even for a null source, so an empty entry
  // costs one sound and does not block the ring.
  curAS = (curAS + 1) % static_cast<int>(Sources.size());
}

void SFXManager::PlayClip(std::string_view code, float time) { StartRoutine(PlayAfter(std::string(code), time)); }

// Takes the code as an owned string, because the caller's view may be gone when the wait ends.
engine::Routine SFXManager::PlayAfter(std::string code, float time) {
  co_await engine::WaitSeconds(time);
  PlayClip(code);
}

void SFXManager::PlayClip(std::string_view code, bool loop) {
  if (!Sources.empty()) {
    curAS = std::clamp(curAS, 0, static_cast<int>(Sources.size()) - 1);
    // curAS does not move before the PlayClip below, so the flag lands on the source that will
    // play.
    if (auto* s = Sources[static_cast<std::size_t>(curAS)]) s->loop = loop;
  }
  PlayClip(code);
}

void SFXManager::PlayClipOneShot(std::string_view code) {
  const SoundEffect* row = FindEffect(code);
  if (!row || Sources.empty()) return;
  curAS = std::clamp(curAS, 0, static_cast<int>(Sources.size()) - 1);
  if (auto* s = Sources[static_cast<std::size_t>(curAS)]) {
    s->volume = row->Volume;
    s->PlayOneShot(row->Clip);
  }
}

void SFXManager::PlayMusic() {
  if (!Music) return;
  Music->volume = kMusicVolume;
  Music->Play();
}

void SFXManager::FadeMusic() {
  // Two running fades would pull the volume in opposite directions.
  if (fadeRoutine_) StopRoutine(fadeRoutine_);
  fadeRoutine_ = StartRoutine(FadeOutRoutine());
}

void SFXManager::FadeInMusic() {
  if (fadeRoutine_) StopRoutine(fadeRoutine_);
  fadeRoutine_ = StartRoutine(FadeInRoutine());
}

engine::Routine SFXManager::FadeOutRoutine() {
  while (Music && Music->volume > 0) {
    // Clamping at 0 ends the loop; from 0.2 the fade takes about 0.2 seconds.
    Music->volume = std::max(0.0f, Music->volume - engine::DeltaTime());
    co_await engine::WaitForPhysicsStep();
  }
}

engine::Routine SFXManager::FadeInRoutine() {
  while (Music && Music->volume < kMusicVolume) {
    Music->volume += engine::DeltaTime();
    co_await engine::WaitForPhysicsStep();
  }
}

void SFXManager::Mute(bool value) {
  for (auto* s : Sources)
    if (s) s->mute = value;
  if (Ambient) Ambient->mute = value;
}

// The argument is the "on" state: true clears the mute.
void SFXManager::MuteMusic(bool musicOn) {
  if (Music) Music->mute = !musicOn;
}

void SFXManager::ToggleSFX() {
  // A stored value other than 0 counts as on, so 5 becomes 0 and 0 becomes 1.
  const int state = 1 - (SFXState() == 0 ? 0 : 1);
  engine::Settings::Shared().SetInt("SFX", state);
  Mute(state == 0);
  for (auto& cb : OnSFXToggled)
    if (cb) cb(state == 1);
}

void SFXManager::ToggleMusic() {
  const int state = 1 - (MusicState() == 0 ? 0 : 1);
  engine::Settings::Shared().SetInt("Music", state);
  if (Music) Music->mute = state == 0;
}

void SFXManager::PauseAllAudio() {
  for (auto* s : Sources)
    if (s) s->Pause();
}

void SFXManager::UnPauseAllAudio() {
  for (auto* s : Sources)
    if (s) s->UnPause();
}

void SFXManager::Stop() {
  // Sounds that do not loop run to their end. Clearing the flag keeps the next effect on this
  // source from repeating.
  for (auto* s : Sources)
    if (s && s->loop) {
      s->Stop();
      s->loop = false;
    }
}

}  // namespace ironrace
