/*
 * Plays positioned battle sounds through a ring of 3D sources, on top of the base manager's own
 * sounds. A play call looks up its code, takes the next source from Next3D, then sets volume and
 * clip before starting it. Mute, pause, unpause and stop treat the 3D sources first and then pass
 * to the base class.
 */
#include "audio/GameSFXManager.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"

namespace ironrace {

namespace {
GameSFXManager* g_game = nullptr;
}

ClipRef MultiSoundEffect::GetClip() const {
  if (Clips.empty()) return nullptr;
  return Clips[static_cast<std::size_t>(engine::Rng().Range(0, static_cast<int>(Clips.size())))];
}

GameSFXManager* GameSFXManager::Instance() { return g_game; }

void GameSFXManager::Awake() {
  SFXManager::Awake();
  g_game = this;
}

void GameSFXManager::OnDestroy() {
  SFXManager::OnDestroy();
  // Another manager may have taken over in its Awake before this one is destroyed; its
  // registration must survive.
  if (g_game == this) g_game = nullptr;
}

void GameSFXManager::Start() {
  SFXManager::Start();
  const bool sfxOff = SFXState() == 0;
  for (auto* s : Sources3D)
    if (s) s->mute = sfxOff;
}

const MultiSoundEffect* GameSFXManager::FindMultiEffect(std::string_view code) const {
  for (auto& e : MultiSoundEffects)
    if (e.Code == code) return &e;
  return nullptr;
}

engine::AudioSource* GameSFXManager::Next3D(const engine::Vec3& pos) {
  if (Sources3D.empty()) return nullptr;
  // Both the index and the list are public, so the index may lie outside the list. With 4 sources,
  // 7 becomes 3, and the next turn wraps to 0.
  curAS3D = std::clamp(curAS3D, 0, static_cast<int>(Sources3D.size()) - 1);
  engine::AudioSource* s = Sources3D[static_cast<std::size_t>(curAS3D)];
  curAS3D = (curAS3D + 1) % static_cast<int>(Sources3D.size());
  if (s) s->object().SetPosition(pos);
  return s;
}

void GameSFXManager::Play3DClip(std::string_view code, const engine::Vec3& pos) {
  const SoundEffect* row = FindEffect(code);
  if (!row) return;
  if (auto* s = Next3D(pos)) {
    s->volume = row->Volume;
    s->clip = row->Clip;
    s->Play();
  }
}

void GameSFXManager::Play3DClip(std::string_view code, bool loop, const engine::Vec3& pos) {
  // An unknown code must leave before the loop flag of a source is touched.
  if (!FindEffect(code)) return;
  if (!Sources3D.empty()) {
    // The same clamp as in Next3D, without advancing, so the flag lands on the source the call
    // below will take.
    curAS3D = std::clamp(curAS3D, 0, static_cast<int>(Sources3D.size()) - 1);
    if (auto* s = Sources3D[static_cast<std::size_t>(curAS3D)]) s->loop = loop;
  }
  Play3DClip(code, pos);
}

void GameSFXManager::Play3DClipRandom(std::string_view code, const engine::Vec3& pos) {
  const MultiSoundEffect* row = FindMultiEffect(code);
  if (!row) return;
  ClipRef clip = row->GetClip();
  // Leaving here keeps an empty row from using up a turn of the ring.
  if (!clip) return;
  if (auto* s = Next3D(pos)) {
    s->volume = row->Volume;
    s->clip = std::move(clip);
    s->Play();
  }
}

void GameSFXManager::Mute(bool value) {
  for (auto* s : Sources3D)
    if (s) s->mute = value;
  SFXManager::Mute(value);
}

void GameSFXManager::PauseAllAudio() {
  for (auto* s : Sources3D)
    if (s) s->Pause();
  SFXManager::PauseAllAudio();
}

void GameSFXManager::UnPauseAllAudio() {
  for (auto* s : Sources3D)
    if (s) s->UnPause();
  SFXManager::UnPauseAllAudio();
}

void GameSFXManager::Stop() {
  for (auto* s : Sources3D)
    if (s && s->loop) {
      // One-shot sounds play out. Clearing loop keeps the next sound on this source from
      // repeating.
      s->Stop();
      s->loop = false;
    }
  SFXManager::Stop();
}

}  // namespace ironrace
