// Null-safe starts and stops of effects and sounds: every such reference is a tuning value of the scene
// and may be left out.
#pragma once

#include "platform/audio/audio_source.h"
#include "platform/render/particles.h"

namespace ironrace::fx {

inline void Play(engine::ParticleSystem* p) {
  if (p) p->Play();
}
// Moves the system to `position` and plays it.
inline void PlayAt(engine::ParticleSystem* p, const engine::Vec3& position) {
  if (!p) return;
  p->object().SetPosition(position);
  p->Play();
}
inline void Stop(engine::ParticleSystem* p) {
  if (p) p->Stop();
}
inline void Play(engine::AudioSource* s) {
  if (s) s->Play();
}
inline void Stop(engine::AudioSource* s) {
  if (s) s->Stop();
}
inline void Mute(engine::AudioSource* s, bool mute) {
  if (s) s->mute = mute;
}

}  // namespace ironrace::fx
